// Reference parse of the CSV text table written directly with std::regex and the two expressions of the format.
// Test and benchmark use only: the look-ahead is quadratic per line and libstdc++ recurses per character, so long
// lines would exhaust the stack. Splitting keeps empty pieces, trailing ones included.
#pragma once

#include "game/texts/csv_reader.h"

#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace csv_reference {

inline std::vector<std::string> RegexSplit(const std::string& text, const std::regex& re) {
    std::vector<std::string> pieces;
    auto begin = text.cbegin();
    auto pos = begin;
    std::smatch m;
    while (std::regex_search(pos, text.cend(), m, re,
                             pos == begin ? std::regex_constants::match_default
                                          : std::regex_constants::match_prev_avail)) {
        pieces.emplace_back(pos, m[0].first);
        pos = m[0].second;
    }
    pieces.emplace_back(pos, text.cend());
    return pieces;
}

inline const std::regex& SplitRegex() {
    static const std::regex re{std::string(CSVReader::SPLIT_RE), std::regex::ECMAScript | std::regex::optimize};
    return re;
}

inline const std::regex& LineRegex() {
    static const std::regex re{std::string(CSVReader::LINE_SPLIT_RE), std::regex::ECMAScript | std::regex::optimize};
    return re;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
    return RegexSplit(text, LineRegex());
}
inline std::vector<std::string> SplitCells(const std::string& line) {
    return RegexSplit(line, SplitRegex());
}

inline std::string CleanCell(std::string cell) {
    static const std::regex leading{"^\"+"}, trailing{"\"+$"}, backslash{R"(\\)"};
    cell = std::regex_replace(cell, leading, "");
    cell = std::regex_replace(cell, trailing, "");
    return std::regex_replace(cell, backslash, "");
}

inline CSVValue TypeValue(const std::string& s) {
    static const std::regex integer{R"([+-]?[0-9]+)"};
    static const std::regex decimal{R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)"};
    if (std::regex_match(s, integer)) {
        // Leading zeros do not make a number large; only its significant digits can overflow.
        const auto first = s.find_first_not_of("+-0");
        const size_t digits = first == std::string::npos ? 0 : s.size() - first;
        const long long v = digits > 18 ? 99999999999LL : std::stoll(s);
        if (v >= INT32_MIN && v <= INT32_MAX)
            return static_cast<std::int32_t>(v);
    }
    if (std::regex_match(s, decimal)) {
        try {
            std::size_t used = 0;
            const float f = std::stof(s, &used);
            if (used == s.size())
                return f;
        } catch (const std::out_of_range&) {
        }
    }
    return s;
}

inline std::vector<CSVRow> Read(std::string_view data) {
    std::string text(data);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::vector<CSVRow> rows;
    const auto lines = SplitLines(text);
    if (lines.size() < 2)
        return rows;
    const auto header = SplitCells(lines[0]);
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const auto cells = SplitCells(lines[l]);
        if (cells[0].empty())
            continue;
        CSVRow row;
        for (std::size_t c = 0; c < header.size() && c < cells.size(); ++c)
            row.Set(header[c], TypeValue(CleanCell(cells[c])));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace csv_reference
