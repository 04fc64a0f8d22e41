// Text resources by name: "TextsParental" reads content/texts/TextsParental.csv (or .txt / .json).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class TextResources {
public:
    // nullopt (and a log line) when no such resource exists. Names with path separators or ".." are refused.
    static std::optional<std::string> Load(std::string_view name);
};

} // namespace engine
