#include "engine/data/text_resources.h"

#include "engine/core/log.h"
#include "engine/data/content.h"

namespace engine {

std::optional<std::string> TextResources::Load(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
        LogError("TextResources: refused name '" + std::string(name) + "'");
        return std::nullopt;
    }
    for (const char* ext : {".csv", ".txt", ".json"}) {
        if (auto text = ReadFile(ContentPath("texts/" + std::string(name) + ext)))
            return text;
    }
    LogError("TextResources: no text resource '" + std::string(name) + "'");
    return std::nullopt;
}

} // namespace engine
