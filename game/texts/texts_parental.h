// TextsParental: the localised text table, one code-to-text map per language column of the CSV resource.
// GetText answers a missing code with "<code> Key Not Found" and an empty text with "NoTextFound". Texts stay the
// cleaned cell strings even when they look like numbers; a short row reads as empty cells, a column that is not
// a language is skipped and a duplicate code keeps its first text (logged). Built once, then read-only.
#pragma once

#include "game/texts/language_code.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TextsParental {
public:
    TextsParental() = default;
    explicit TextsParental(std::string_view csvFile);

    std::string GetText(LanguageCode language, std::string_view textCode) const;
    static std::string FormatText(std::string_view text);

    // The engine's system language mapped to a supported one; English when none matches.
    static LanguageCode GetSystemLanguage();
    // A system language name ("Spanish") mapped to a supported language; English when none matches.
    static LanguageCode LanguageFromSystemName(std::string_view systemLanguage);

    // Problems met while building (duplicate codes, unknown columns), one line each, also written to the log.
    const std::vector<std::string>& Problems() const { return problems_; }

    std::map<LanguageCode, std::unordered_map<std::string, std::string>> texts_;

private:
    std::vector<std::string> problems_;
};
