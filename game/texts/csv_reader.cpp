#include "game/texts/csv_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <system_error>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::size_t CSVRow::Store(std::string_view bytes) {
    const std::size_t at = text_.size();
    text_.append(bytes);
    return at;
}

void CSVRow::Put(Cell& cell, const CSVValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        cell.kind = Kind::Int;
        cell.i = *i;
    } else if (const auto* f = std::get_if<float>(&value)) {
        cell.kind = Kind::Float;
        cell.f = *f;
    } else {
        const std::string& t = std::get<std::string>(value);
        cell.kind = Kind::Text;
        cell.text = Store(t); // a replaced text stays behind in the string, unread
        cell.textSize = t.size();
    }
}

int CSVRow::IndexOf(std::string_view column) const {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (Column(i) == column)
            return static_cast<int>(i);
    return -1;
}

void CSVRow::Set(std::string_view column, const CSVValue& value) {
    if (const int i = IndexOf(column); i >= 0) {
        Put(cells_[static_cast<std::size_t>(i)], value);
        return;
    }
    Append(column, value);
}

void CSVRow::Append(std::string_view column, const CSVValue& value) {
    Cell& cell = cells_.emplace_back();
    cell.name = Store(column);
    cell.nameSize = column.size();
    Put(cell, value);
}

void CSVRow::AppendText(std::string_view column, std::string_view text) {
    Cell& cell = cells_.emplace_back();
    cell.name = Store(column);
    cell.nameSize = column.size();
    cell.text = Store(text);
    cell.textSize = text.size();
}

void CSVRow::Reserve(std::size_t columns, std::size_t textBytes) {
    cells_.reserve(columns);
    text_.reserve(textBytes);
}

std::string_view CSVRow::Column(std::size_t i) const {
    const Cell& c = cells_[i];
    return std::string_view(text_).substr(c.name, c.nameSize);
}

CSVValue CSVRow::Value(std::size_t i) const {
    const Cell& c = cells_[i];
    switch (c.kind) {
    case Kind::Int:
        return c.i;
    case Kind::Float:
        return c.f;
    case Kind::Text:
        break;
    }
    return std::string(std::string_view(text_).substr(c.text, c.textSize));
}

std::optional<CSVValue> CSVRow::Find(std::string_view column) const {
    const int i = IndexOf(column);
    if (i < 0)
        return std::nullopt;
    return Value(static_cast<std::size_t>(i));
}

bool CSVRow::SameValue(const CSVRow& a, const Cell& x, const CSVRow& b, const Cell& y) {
    if (x.kind != y.kind)
        return false;
    switch (x.kind) {
    case Kind::Int:
        return x.i == y.i;
    case Kind::Float:
        return x.f == y.f;
    case Kind::Text:
        break;
    }
    return std::string_view(a.text_).substr(x.text, x.textSize) == std::string_view(b.text_).substr(y.text, y.textSize);
}

bool CSVRow::operator==(const CSVRow& other) const {
    if (cells_.size() != other.cells_.size())
        return false;
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (Column(i) != other.Column(i) || !SameValue(*this, cells_[i], other, other.cells_[i]))
            return false;
    return true;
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

namespace {

// Eight bytes at a time: a word whose bytes equal `c` have their high bit set in the result, and no other byte.
constexpr std::uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7f7f7f7f7f7f7f7full;
std::uint64_t BytesEqual(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

std::uint64_t Word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

// Calls `at(i, isQuote)` for every comma and double quote of `text`, in order: sixteen bytes at a time where the
// processor has SSE2, else eight.
template <class F> void ForEachCommaOrQuote(std::string_view text, F&& at) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        auto hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote))));
        for (; hits; hits &= hits - 1) {
            const std::size_t k = i + static_cast<std::size_t>(std::countr_zero(hits));
            at(k, p[k] == '"');
        }
    }
#endif
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t w = Word(p + i);
        for (std::uint64_t hits = BytesEqual(w, ',') | BytesEqual(w, '"'); hits; hits &= hits - 1) {
            const std::size_t k = i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
            at(k, p[k] == '"');
        }
    }
    for (; i < n; ++i)
        if (p[i] == ',' || p[i] == '"')
            at(i, p[i] == '"');
}

} // namespace

void CSVReader::SplitCellsInto(std::string_view line, std::vector<std::string_view>& cells) {
    // A comma splits when the quotes after it, to the end of the line, are even in number, that is when the quotes
    // before it match the line's count in parity: one pass notes each comma with the parity before it, then the
    // count decides which of them split.
    cells.clear();
    // Each comma's position * 2 + the parity of the quotes before it, written without a branch (a slot is taken
    // at every hit and kept only for a comma); kept between calls.
    thread_local std::vector<std::size_t> commas;
    if (commas.size() < line.size() + 1)
        commas.resize(line.size() + 1);
    std::size_t* slot = commas.data();
    std::size_t count = 0, quotes = 0;
    ForEachCommaOrQuote(line, [&](std::size_t i, bool quote) {
        slot[count] = i * 2 + (quotes & 1);
        count += !quote;
        quotes += quote;
    });
    std::size_t start = 0;
    for (std::size_t c : std::span(slot, count)) {
        if ((c & 1) != (quotes & 1))
            continue;
        const std::size_t i = c / 2;
        cells.push_back(line.substr(start, i - start));
        start = i + 1;
    }
    cells.push_back(line.substr(start));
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

namespace {

// Appends `text` to `out` without its backslashes, copying the stretches between them.
void AppendWithoutBackslashes(std::string_view text, std::string& out) {
    for (std::size_t from = 0, slash; from < text.size(); from = slash + 1) {
        slash = std::min(text.find('\\', from), text.size());
        out.append(text.data() + from, slash - from);
    }
}

} // namespace

std::string CSVReader::CleanCell(std::string_view cell) {
    cell = TrimQuotes(cell);
    if (cell.find('\\') == std::string_view::npos)
        return std::string(cell);
    std::string out;
    out.reserve(cell.size());
    AppendWithoutBackslashes(cell, out);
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
    explicit LineCursor(std::string_view text) : text_(text), nextLf_(Find('\n')), nextCr_(Find('\r')) {}
    // The next line; false after the last one (which may be empty: text after the last break).
    bool Next(std::string_view& line) {
        if (done_)
            return false;
        // The next CR and the next LF, each searched for again only once passed: linear in the text even when
        // only one of the two ever occurs.
        if (nextLf_ < pos_)
            nextLf_ = Find('\n');
        if (nextCr_ < pos_)
            nextCr_ = Find('\r');
        const std::size_t i = std::min(nextLf_, nextCr_);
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
    // The first `c` at or after pos_, or the text's size.
    std::size_t Find(char c) const {
        const void* hit = pos_ < text_.size() ? std::memchr(text_.data() + pos_, c, text_.size() - pos_) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) : text_.size();
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t nextLf_, nextCr_;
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
    std::size_t namesBytes = 0;
    for (const auto& name : names)
        namesBytes += name.size();
    rows.reserve(static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')) + 1);
    std::vector<std::string_view> cells;
    std::string cleaned; // kept: a cell with backslashes is cleaned here, not into a string of its own
    while (lines.Next(line)) {
        SplitCellsInto(line, cells);
        if (cells.front().empty())
            continue;
        auto& row = rows.emplace_back();
        const std::size_t n = std::min(cells.size(), names.size());
        row.Reserve(n, line.size() + namesBytes);
        for (std::size_t c = 0; c < n; ++c) {
            std::string_view text = TrimQuotes(cells[c]);
            if (text.find('\\') != std::string_view::npos) {
                cleaned.clear();
                AppendWithoutBackslashes(text, cleaned);
                text = cleaned;
            }
            const std::optional<CSVValue> number = TypeNumber(text);
            if (repeated[c])
                row.Set(names[c], number ? *number : CSVValue(std::string(text)));
            else if (number)
                row.Append(names[c], *number);
            else
                row.AppendText(names[c], text);
        }
    }
    return rows;
}
