// CSVReader: parses a comma-separated text resource into rows keyed by header name.
// Lines break at CR LF, LF CR, LF or CR; a comma splits cells when an even number of double quotes follows it
// up to the end of its line. Cells lose their outer quotes and every backslash; lines whose first cell is empty
// are skipped. Read types each value (strict, locale-free integer, then float, else string); ReadStrings keeps
// the cleaned strings for callers that need text only. Runs in time linear in the input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

using CSVValue = std::variant<std::int32_t, float, std::string>;

// One parsed row: columns in first-seen order; setting an existing column replaces its value in place. The
// names and text values live back to back in one string, the cells in one list: two allocations a row, whatever
// its width (a table of thousands of rows was bound by one string per text cell).
class CSVRow {
public:
    void Set(std::string_view column, const CSVValue& value);
    // Adds a column known not to be in the row yet.
    void Append(std::string_view column, const CSVValue& value);
    void AppendText(std::string_view column, std::string_view text);
    // Room for `columns` cells and `textBytes` bytes of names and text.
    void Reserve(std::size_t columns, std::size_t textBytes = 0);
    // A copy of the column's value; nullopt when the row has no such column.
    std::optional<CSVValue> Find(std::string_view column) const;
    std::size_t Size() const { return cells_.size(); }
    std::string_view Column(std::size_t i) const;
    CSVValue Value(std::size_t i) const;
    // Same columns in the same order with the same values (of the same types).
    bool operator==(const CSVRow& other) const;

private:
    enum class Kind : std::uint8_t { Int, Float, Text };
    struct Cell {
        std::size_t name = 0, nameSize = 0; // in text_
        std::size_t text = 0, textSize = 0; // in text_, for a text value
        Kind kind = Kind::Text;
        std::int32_t i = 0;
        float f = 0.0f;
    };
    static bool SameValue(const CSVRow& a, const Cell& x, const CSVRow& b, const Cell& y);
    std::size_t Store(std::string_view bytes);
    void Put(Cell& cell, const CSVValue& value);
    int IndexOf(std::string_view column) const;

    std::string text_;
    std::vector<Cell> cells_;
};

class CSVReader {
public:
    static constexpr std::string_view SPLIT_RE = R"(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))";
    static constexpr std::string_view LINE_SPLIT_RE = R"(\r\n|\n\r|\n|\r)";
    static constexpr char TRIM_CHARS[] = {'"'};

    // The header and the kept rows as cleaned strings; rows keep every cell they have, short or long.
    struct StringTable {
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;
    };

    // Rows in file order; empty when the data has fewer than two lines. A leading UTF-8 byte-order mark is ignored.
    static std::vector<CSVRow> Read(std::string_view data);
    static StringTable ReadStrings(std::string_view data);

    // The pieces, exposed so the rules can be checked one by one.
    static std::vector<std::string_view> SplitLines(std::string_view text);
    static std::vector<std::string_view> SplitCells(std::string_view line);
    // The same into a caller's list (cleared first), so a table's lines share one.
    static void SplitCellsInto(std::string_view line, std::vector<std::string_view>& cells);
    static std::string CleanCell(std::string_view cell);
    static CSVValue TypeValue(std::string cleaned);
    // The number a cleaned cell spells (TypeValue's first two choices), or nullopt for text.
    static std::optional<CSVValue> TypeNumber(std::string_view cleaned);

    // Strict number syntax: optional sign, decimal digits; floats may add a fraction and an exponent.
    // No white space, no hex, no inf or nan; out-of-range values do not count as numbers.
    static std::optional<std::int32_t> ParseInt(std::string_view s);
    static std::optional<float> ParseFloat(std::string_view s);
};
