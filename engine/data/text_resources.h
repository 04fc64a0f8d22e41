// Text resources by name: "TextsParental" reads content/texts/TextsParental.csv (or .txt / .json).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/error.h"

namespace engine {

class TextResources {
public:
    // The text, or the error (and a log line): FileMissing when no such resource exists; names with path
    // separators or ".." are refused (ContentBadName).
    static Result<std::string> Load(std::string_view name);
};

} // namespace engine
