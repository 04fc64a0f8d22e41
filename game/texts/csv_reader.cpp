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

void CSVRow::Append(std::string column, CSVValue value) {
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
    std::vector<std::string_view> cells;
    SplitCellsInto(line, cells);
    return cells;
}

void CSVReader::SplitCellsInto(std::string_view line, std::vector<std::string_view>& cells) {
    // A comma splits when the quotes after it, to the end of the line, are even in number: one pass from the end
    // counts them as it goes, and the cells come out last first.
    cells.clear();
    std::size_t quotesAfter = 0;
    std::size_t end = line.size();
    for (std::size_t i = line.size(); i-- > 0;) {
        const char c = line[i];
        if (c == '"') {
            ++quotesAfter;
        } else if (c == ',' && (quotesAfter & 1) == 0) {
            cells.push_back(line.substr(i + 1, end - i - 1));
            end = i;
        }
    }
    cells.push_back(line.substr(0, end));
    std::reverse(cells.begin(), cells.end());
}

namespace {

std::string_view TrimQuotes(std::string_view cell) {
    const char quote = CSVReader::TRIM_CHARS[0];
    while (!cell.empty() && cell.front() == quote)
        cell.remove_prefix(1);
    while (!cell.empty() && cell.back() == quote)
        cell.remove_suffix(1);
    return cell;
}

} // namespace

std::string CSVReader::CleanCell(std::string_view cell) {
    cell = TrimQuotes(cell);
    std::size_t slash = cell.find('\\');
    if (slash == std::string_view::npos)
        return std::string(cell);
    std::string out;
    out.reserve(cell.size());
    for (std::size_t from = 0; from < cell.size(); slash = cell.find('\\', from)) {
        if (slash == std::string_view::npos)
            slash = cell.size();
        out.append(cell.data() + from, slash - from);
        from = slash + 1;
    }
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
    if (auto v = TypeNumber(cleaned))
        return *v;
    return cleaned;
}

std::optional<CSVValue> CSVReader::TypeNumber(std::string_view s) {
    // Every number starts with a sign, a digit or a point; most text cells are out at the first character.
    if (s.empty())
        return std::nullopt;
    const char c = s.front();
    if (!IsDigit(c) && c != '-' && c != '+' && c != '.')
        return std::nullopt;
    if (auto i = ParseInt(s))
        return CSVValue(*i);
    if (auto f = ParseFloat(s))
        return CSVValue(*f);
    return std::nullopt;
}

namespace {

// Walks the lines of a text as SplitLines cuts them, without making the list.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}
    // The next line; false after the last one (which may be empty: text after the last break).
    bool Next(std::string_view& line) {
        if (done_)
            return false;
        std::size_t i = pos_;
        while (i < text_.size() && text_[i] != '\n' && text_[i] != '\r')
            ++i;
        if (i == text_.size()) {
            line = text_.substr(pos_);
            done_ = true;
            return true;
        }
        line = text_.substr(pos_, i - pos_);
        const char c = text_[i];
        const bool pair = i + 1 < text_.size() && (text_[i + 1] == '\r' || text_[i + 1] == '\n') && text_[i + 1] != c;
        pos_ = i + (pair ? 2 : 1);
        return true;
    }
    // Whether a break ended the first line (fewer than two lines make no table).
    bool MoreThanOne() const { return !done_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool done_ = false;
};

} // namespace

CSVReader::StringTable CSVReader::ReadStrings(std::string_view data) {
    StringTable table;
    LineCursor lines(StripByteOrderMark(data));
    std::string_view line;
    lines.Next(line);
    if (!lines.MoreThanOne())
        return table;
    std::vector<std::string_view> cells;
    SplitCellsInto(line, cells);
    for (auto name : cells)
        table.header.emplace_back(name);
    while (lines.Next(line)) {
        SplitCellsInto(line, cells);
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
    data = StripByteOrderMark(data);
    LineCursor lines(data);
    std::string_view line;
    lines.Next(line);
    if (!lines.MoreThanOne())
        return rows;
    std::vector<std::string_view> header;
    SplitCellsInto(line, header);
    // A column named like an earlier one replaces that one's value in the row (Set); the others are appended.
    std::vector<std::string> names;
    std::vector<bool> repeated;
    for (std::size_t c = 0; c < header.size(); ++c) {
        names.emplace_back(header[c]);
        repeated.push_back(std::find(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(c), header[c]) !=
                           header.begin() + static_cast<std::ptrdiff_t>(c));
    }
    rows.reserve(static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')) + 1);
    std::vector<std::string_view> cells;
    while (lines.Next(line)) {
        SplitCellsInto(line, cells);
        if (cells.front().empty())
            continue;
        auto& row = rows.emplace_back();
        const std::size_t n = std::min(cells.size(), names.size());
        row.Reserve(n);
        for (std::size_t c = 0; c < n; ++c) {
            const std::string_view trimmed = TrimQuotes(cells[c]);
            CSVValue value;
            if (trimmed.find('\\') != std::string_view::npos)
                value = TypeValue(CleanCell(trimmed));
            else if (auto number = TypeNumber(trimmed))
                value = *number;
            else
                value.emplace<std::string>(trimmed);
            if (repeated[c])
                row.Set(names[c], std::move(value));
            else
                row.Append(names[c], std::move(value));
        }
    }
    return rows;
}
