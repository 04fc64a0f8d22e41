// LanguageCode: the five interface languages. Their names ("EN", "ES", "FR", "PT", "IT") are the column names of
// the text table and the values stored under the "idioma" preference; ParseLanguageCode accepts exactly those.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class LanguageCode : std::int32_t { EN = 0, ES = 1, FR = 2, PT = 3, IT = 4 };

inline constexpr std::array<LanguageCode, 5> kAllLanguageCodes = {LanguageCode::EN, LanguageCode::ES, LanguageCode::FR,
                                                                  LanguageCode::PT, LanguageCode::IT};

constexpr std::string_view LanguageCodeName(LanguageCode code) {
    switch (code) {
    case LanguageCode::EN:
        return "EN";
    case LanguageCode::ES:
        return "ES";
    case LanguageCode::FR:
        return "FR";
    case LanguageCode::PT:
        return "PT";
    case LanguageCode::IT:
        return "IT";
    }
    return "EN";
}

constexpr std::optional<LanguageCode> ParseLanguageCode(std::string_view name) {
    for (LanguageCode code : kAllLanguageCodes)
        if (LanguageCodeName(code) == name)
            return code;
    return std::nullopt;
}
