#include "game/texts/csv_reader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

void CSVRow::Set(std::string column, CSVValue value) {
    for (auto& [name, v] : entries_) {
        if (name == column) {
            v = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(column), std::move(value));
}

const CSVValue* CSVRow::Find(std::string_view column) const {
    for (const auto& [name, v] : entries_)
        if (name == column)
            return &v;
    return nullptr;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view StripByteOrderMark(std::string_view data) {
    if (data.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        data.remove_prefix(kByteOrderMark.size());
    return data;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::vector<std::string_view> CSVReader::SplitLines(std::string_view text) {
    // The first CR or LF starts a break; it takes the next character too when the pair is CR LF or LF CR.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        const bool pair = i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c;
        i += pair ? 2 : 1;
        start = i;
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string_view> CSVReader::SplitCells(std::string_view line) {
    // A comma splits when the quotes after it, to the end of the line, are even in number.
    std::size_t quotesAfter = 0;
    for (char c : line)
        if (c == '"')
            ++quotesAfter;
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            --quotesAfter;
        } else if (line[i] == ',' && quotesAfter % 2 == 0) {
            cells.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    cells.push_back(line.substr(start));
    return cells;
}

std::string CSVReader::CleanCell(std::string_view cell) {
    const char quote = TRIM_CHARS[0];
    while (!cell.empty() && cell.front() == quote)
        cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == quote)
        cell.remove_suffix(1);
    std::string out;
    out.reserve(cell.size());
    for (char c : cell)
        if (c != '\\')
            out.push_back(c);
    return out;
}

std::optional<std::int32_t> CSVReader::ParseInt(std::string_view s) {
    // from_chars takes a minus but not a plus; the digits must be all there is.
    const bool plus = !s.empty() && s.front() == '+';
    const std::string_view number = plus ? s.substr(1) : s;
    const std::string_view digits = (!plus && !number.empty() && number.front() == '-') ? number.substr(1) : number;
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (!IsDigit(c))
            return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

std::optional<float> CSVReader::ParseFloat(std::string_view s) {
    // Check the syntax first: from_chars alone would take inf, nan and hex-looking forms.
    std::string_view body = s;
    if (!body.empty() && (body.front() == '+' || body.front() == '-'))
        body.remove_prefix(1);
    std::size_t i = 0;
    std::size_t intDigits = 0;
    std::size_t fracDigits = 0;
    while (i < body.size() && IsDigit(body[i]))
        ++i, ++intDigits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && IsDigit(body[i]))
            ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < body.size() && IsDigit(body[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != body.size())
        return std::nullopt;
    // from_chars does not accept a leading plus.
    std::string_view number = (!s.empty() && s.front() == '+') ? s.substr(1) : s;
    float value = 0.0f;
#ifdef __EMSCRIPTEN__
    // The browser build's C++ library has no floating-point from_chars; the text is checked above, and the C
    // locale is the only one there.
    const std::string copy(number);
    char* stop = nullptr;
    errno = 0;
    value = std::strtof(copy.c_str(), &stop);
    if (stop != copy.c_str() + copy.size() || errno == ERANGE)
        return std::nullopt;
#else
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != number.data() + number.size())
        return std::nullopt;
#endif
    return value;
}

CSVValue CSVReader::TypeValue(std::string cleaned) {
    if (auto i = ParseInt(cleaned))
        return *i;
    if (auto f = ParseFloat(cleaned))
        return *f;
    return cleaned;
}

CSVReader::StringTable CSVReader::ReadStrings(std::string_view data) {
    StringTable table;
    const auto lines = SplitLines(StripByteOrderMark(data));
    if (lines.size() < 2)
        return table;
    for (auto name : SplitCells(lines[0]))
        table.header.emplace_back(name);
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const auto cells = SplitCells(lines[l]);
        if (cells.front().empty())
            continue;
        auto& row = table.rows.emplace_back();
        row.reserve(cells.size());
        for (auto cell : cells)
            row.push_back(CleanCell(cell));
    }
    return table;
}

std::vector<CSVRow> CSVReader::Read(std::string_view data) {
    std::vector<CSVRow> rows;
    const auto lines = SplitLines(StripByteOrderMark(data));
    if (lines.size() < 2)
        return rows;
    const auto header = SplitCells(lines[0]);
    rows.reserve(lines.size() - 1);
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const auto cells = SplitCells(lines[l]);
        if (cells.front().empty())
            continue;
        auto& row = rows.emplace_back();
        const std::size_t n = std::min(cells.size(), header.size());
        row.Reserve(n);
        for (std::size_t c = 0; c < n; ++c)
            row.Set(std::string(header[c]), TypeValue(CleanCell(cells[c])));
    }
    return rows;
}
