/*
 * Parses the CSV into one map per language column and answers lookups from those maps. The
 * constructor first checks for an empty table and repeated codes, then fills the maps, and logs
 * the collected problems last. The language helpers are static and need no table.
 */
#include "game/texts/texts_parental.h"

#include "engine/core/log.h"
#include "engine/platform/system_info.h"
#include "game/texts/csv_reader.h"

#include <unordered_set>

TextsParental::TextsParental(std::string_view csvFile) {
    const auto table = CSVReader::ReadStrings(csvFile);
    if (table.header.empty() && table.rows.empty())
        problems_.push_back("TextsParental: the text table is empty; every text shows its code");
    // The views point into the strings of the table's rows, so the table must stay unchanged while
    // this set is in use.
    std::unordered_set<std::string_view> seen;
    std::size_t duplicates = 0;
    constexpr std::size_t kNamedDuplicates = 10; // a broken export can repeat codes by the thousand
    // With 12 repeats, the first 10 get a line each and the other 2 are summed up in one line.
    for (const auto& row : table.rows)
        if (!seen.insert(row.front()).second && ++duplicates <= kNamedDuplicates)
            problems_.push_back("TextsParental: duplicate code \"" + row.front() + "\", the first is kept");
    if (duplicates > kNamedDuplicates)
        problems_.push_back("TextsParental: " + std::to_string(duplicates - kNamedDuplicates) +
                            " more duplicate codes, the first of each is kept");
    static const std::string kEmpty;
    // Column 0 holds the codes, so the languages start at 1.
    for (std::size_t column = 1; column < table.header.size(); ++column) {
        const auto language = ParseLanguageCode(table.header[column]);
        if (!language) {
            problems_.push_back("TextsParental: column \"" + table.header[column] + "\" is not a language, skipped");
            continue;
        }
        auto& map = texts_[*language];
        // emplace leaves an existing key alone, which is how the first text of a repeated code
        // wins.
        for (const auto& row : table.rows)
            map.emplace(row.front(), column < row.size() ? row[column] : kEmpty);
    }
    for (const auto& line : problems_)
        engine::LogWarning(line);
}

std::string TextsParental::GetText(LanguageCode language, std::string_view textCode) const {
    const std::string code(textCode);
    std::string result = code + " Key Not Found";
    if (const auto texts = texts_.find(language); texts != texts_.end()) {
        if (const auto it = texts->second.find(code); it != texts->second.end())
            result = it->second;
    }
    // Only a cell that exists but is empty arrives here empty, since the not-found text has words
    // of its own.
    return result.empty() ? "NoTextFound" : result;
}

std::string TextsParental::FormatText(std::string_view text) {
    constexpr std::string_view kBreak = "<br>";
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const auto next = text.find(kBreak, pos);
        if (next == std::string_view::npos)
            break;
        out.append(text.substr(pos, next - pos));
        out.append("\r\n");
        // For "a<br>b" the break is found at 1, "a" and a line end are written, and the search
        // goes on at 5.
        pos = next + kBreak.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Matches part of the name and respects case, so a longer name that contains "Spanish" also gives
// ES.
LanguageCode TextsParental::LanguageFromSystemName(std::string_view name) {
    if (name.find("Spanish") != std::string_view::npos)
        return LanguageCode::ES;
    if (name.find("French") != std::string_view::npos)
        return LanguageCode::FR;
    if (name.find("Portuguese") != std::string_view::npos)
        return LanguageCode::PT;
    if (name.find("Italian") != std::string_view::npos)
        return LanguageCode::IT;
    return LanguageCode::EN;
}

LanguageCode TextsParental::GetSystemLanguage() {
    return LanguageFromSystemName(engine::SystemInfo::Language());
}
