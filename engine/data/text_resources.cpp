/*
 * Tries a bare name under texts/ with one extension after another and returns the first file that
 * reads; a failure is logged before it is returned.
 */
#include "engine/data/text_resources.h"

#include "engine/core/log.h"
#include "engine/data/content.h"

namespace engine {

Result<std::string> TextResources::Load(std::string_view name) {
    const auto failed = [](ErrorCode code, std::string message) {
        LogError(message);
        return Error{code, std::move(message)};
    };
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find("..") != std::string_view::npos)
        return failed(ErrorCode::ContentBadName, "TextResources: refused name '" + std::string(name) + "'");
    // The order is the precedence: when a.csv and a.json can both be read, "a" gives the .csv
    // text.
    for (const char* ext : {".csv", ".txt", ".json"}) {
        if (auto text = ReadFile(ContentPath("texts/" + std::string(name) + ext)))
            return text;
    }
    return failed(ErrorCode::FileMissing, "TextResources: no text resource '" + std::string(name) + "'");
}

} // namespace engine
