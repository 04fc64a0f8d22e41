/*
 * Tests the CSV reader of the text table in two ways. The first compares it with a slow reference
 * built from the format's regular expressions, on chosen awkward inputs and on thousands of random
 * ones. The second states expected results outright for splitting, cleaning, number typing, line
 * breaks, the byte order mark and row equality. When the two readers disagree, the traced input
 * shows which text caused it.
 */
#include "game/texts/csv_reader.h"
#include "tests/game/texts/csv_regex_reference.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The reader returns views into its input, while the reference returns strings; copying the views
// lets both be compared as the same type.
std::vector<std::string> Strings(const std::vector<std::string_view>& v) {
    return {v.begin(), v.end()};
}

// A comma splits when an even number of quotes follows it on the line. In the line that ends in
// "d,e,f", the comma after c has two quotes after it and splits, while the two inside have one and
// stay.
const char* const kTrickyLines[] = {
    "",
    "a",
    "a,b,c",
    ",a",
    "a,",
    ",,",
    R"("a,b",c)",
    R"("a ""quoted"" word",x)",
    R"(a"b,c)",  // odd quote count: the comma has no quote after it, so it splits
    R"("a,b)",   // odd: the comma still splits, unlike a left-to-right in-quotes toggle
    R"(a,"b,c)", // odd: first comma has one quote after it, so it stays
    R"(x,"",y)",
    R"(""",""")",
    R"(back\slash,\"q\")",
    R"("","")",
    R"("a""b",c,"d,e,f")",
    R"(a,b"c"d,e)",
    R"(","",")",
    "\"\"\"\"\"",
    R"(\,\",\\)",
};

// These cover mixed line breaks, blank lines, rows shorter or longer than the header, a repeated
// column name, a byte order mark and zero-padded numbers. The last number is 2147483648 behind its
// zeros, one more than a 32-bit int holds, so it must become a float.
const char* const kTrickyTexts[] = {
    "Code,EN,ES\r\nHELLO,Hello,Hola\r\n",
    "Code,EN,ES\nHELLO,Hello,Hola\n\nBYE,Bye,Adiós",
    "Code,EN,ES\rHELLO,Hello,Hola\rBYE,Bye,Adiós\r",
    "Code,EN,ES\n\rHELLO,Hello,Hola\n\r\n\rBYE,\"Bye, then\",Adiós",
    "Code,EN,ES\r\n\r\nA,1,2\n\r\nB,1.5,-3\r\r\nC,,",
    "Code,EN\n,skipped\nA,\"x\"\"y\"\"\"",
    "Code,EN",
    "",
    "Code,EN\nA",
    "Code,EN\nA,b,c,d",
    "Code,EN,EN\nA,first,second",
    "\xEF\xBB\xBF"
    "Code,EN\nA,b",
    "Code,EN\nA,a\"b,c\nB,\"odd,x",
    "Code,EN\nA,00000000000000000000000000000000005\nB,-0000000000000000000000042\nC,000000000000000000000002147483648",
};

TEST(CSVReaderTest, AgreesWithRegexReferenceOnTrickyLines) {
    for (const char* line : kTrickyLines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(Strings(CSVReader::SplitCells(line)), csv_reference::SplitCells(line));
        for (auto cell : CSVReader::SplitCells(line))
            EXPECT_EQ(CSVReader::CleanCell(cell), csv_reference::CleanCell(std::string(cell)));
    }
    for (const char* text : kTrickyTexts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Strings(CSVReader::SplitLines(text)), csv_reference::SplitLines(text));
        EXPECT_EQ(CSVReader::Read(text), csv_reference::Read(text));
    }
}

TEST(CSVReaderTest, AgreesWithRegexReferenceOnRandomLines) {
    // The fixed seed draws the same texts on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 rng(20261223);
    // Comma and quote are listed twice to be drawn more often, since their interplay decides where
    // cells end.
    const std::string alphabet = "ab,,\"\"\\ 1.\r\n-";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int n = 0; n < 3000; ++n) {
        // The header is fixed, so the random characters land in the data rows, where cleaning and
        // typing apply.
        std::string text = "Code,EN,ES\n";
        for (int i = length(rng); i > 0; --i)
            text.push_back(alphabet[pick(rng)]);
        SCOPED_TRACE(text);
        // Stops at the first mismatch, so the log shows one failing text and not thousands.
        ASSERT_EQ(Strings(CSVReader::SplitLines(text)), csv_reference::SplitLines(text));
        for (auto line : CSVReader::SplitLines(text))
            ASSERT_EQ(Strings(CSVReader::SplitCells(line)), csv_reference::SplitCells(std::string(line)));
        ASSERT_EQ(CSVReader::Read(text), csv_reference::Read(text));
    }
}

TEST(CSVReaderTest, SplitsAndCleansAsTheFormatSays) {
    EXPECT_EQ(Strings(CSVReader::SplitCells(R"("a,b",c)")), (std::vector<std::string>{R"("a,b")", "c"}));
    // No quote follows the comma, and zero is even, so the line splits although a quote before it
    // is still open.
    EXPECT_EQ(Strings(CSVReader::SplitCells(R"(a"b,c)")), (std::vector<std::string>{R"(a"b)", "c"}));
    EXPECT_EQ(Strings(CSVReader::SplitCells(R"("a,b)")), (std::vector<std::string>{R"("a)", "b"}));
    // Carriage return and line feed in either order count as one break, and the break at the end
    // leaves an empty last piece.
    EXPECT_EQ(Strings(CSVReader::SplitLines("a\r\nb\n\rc\nd\re\n")),
              (std::vector<std::string>{"a", "b", "c", "d", "e", ""}));
    // Whole runs of quotes are stripped at both ends, three on each side here, and the backslash
    // is dropped, but the doubled quotes around hi stay doubled.
    EXPECT_EQ(CSVReader::CleanCell(R"("""say ""hi"" \now""")"), R"(say ""hi"" now)");
}

TEST(CSVReaderTest, LineBreakFormsGiveTheSameRows) {
    const std::string lf = "Code,EN,ES\nHELLO,\"Hi, you\",Hola\n\nBYE,Bye,Adiós\n";
    const auto expected = CSVReader::Read(lf);
    // Two rows from four lines after the header break: the blank line and the empty end piece give
    // none.
    ASSERT_EQ(expected.size(), 2u);
    for (const char* brk : {"\r\n", "\r", "\n\r"}) {
        std::string text;
        for (char c : lf)
            text += c == '\n' ? std::string(brk) : std::string(1, c);
        EXPECT_EQ(CSVReader::Read(text), expected) << testing::PrintToString(std::string(brk));
    }
}

TEST(CSVReaderTest, ReadTypesValuesAndSkipsLines) {
    // The blank line and the line with an empty first cell are both skipped, so rows[0] is A.
    const auto rows = CSVReader::Read("Code,EN,ES\r\n\r\n,lost,row\r\nA,12,1.5\r\nB,\"x, y\",-7\r\nC,1e3,+4\r\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(*rows[0].Find("Code"), CSVValue(std::string("A")));
    EXPECT_EQ(*rows[0].Find("EN"), CSVValue(std::int32_t{12}));
    EXPECT_EQ(*rows[0].Find("ES"), CSVValue(1.5f));
    EXPECT_EQ(*rows[1].Find("EN"), CSVValue(std::string("x, y")));
    EXPECT_EQ(*rows[1].Find("ES"), CSVValue(std::int32_t{-7}));
    // An exponent makes the value a float even though 1000 is whole.
    EXPECT_EQ(*rows[2].Find("EN"), CSVValue(1000.0f));
    EXPECT_EQ(*rows[2].Find("ES"), CSVValue(std::int32_t{4}));
    EXPECT_TRUE(CSVReader::Read("Code,EN,ES").empty());
    EXPECT_TRUE(CSVReader::Read("").empty());
}

// An int must fit in 32 bits: 2147483647 passes and 2147483648 is a float only. Spaces, hex, a
// decimal comma, inf and nan are rejected, as is 1e999, which is beyond the float range.
TEST(CSVReaderTest, NumberSyntaxIsStrictAndLocaleFree) {
    struct Case {
        const char* text;
        bool isInt;
        bool isFloat;
    };
    const Case cases[] = {
        {"12", true, true},
        {"-12", true, true},
        {"+12", true, true},
        {"2147483647", true, true},
        {"2147483648", false, true},
        {"1.5", false, true},
        {".5", false, true},
        {"5.", false, true},
        {"1e3", false, true},
        {"inf", false, false},
        {"nan", false, false},
        {"INF", false, false},
        {"0x1A", false, false},
        {"1,5", false, false},
        {" 12", false, false},
        {"12 ", false, false},
        {"", false, false},
        {"-", false, false},
        {"+-1", false, false},
        {"1e", false, false},
        {"1e999", false, false},
        {".", false, false},
        {"e5", false, false},
        {"12a", false, false},
        {"000000000000000000000000007", true, true},
        {"-00000000000000000000000002147483649", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Just acceptance is compared here; the parsed values are checked in the tests of Read.
        EXPECT_EQ(CSVReader::ParseInt(c.text).has_value(), c.isInt);
        EXPECT_EQ(CSVReader::ParseFloat(c.text).has_value(), c.isFloat);
    }
}

TEST(CSVReaderTest, ByteOrderMarkDoesNotHideTheFirstColumn) {
    // The literal is split after the mark because C is a hex digit and would otherwise be read as
    // part of the last escape. If the mark were kept, the first column would not be found as
    // "Code".
    const auto rows = CSVReader::Read("\xEF\xBB\xBF"
                                      "Code,EN\nHELLO,Hello");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].Find("Code").has_value());
    EXPECT_EQ(*rows[0].Find("Code"), CSVValue(std::string("HELLO")));
}

// A row keeps its names and texts in one string: equality and lookups must see the values, not the bytes behind
// them (a replaced text stays in the string), and every kind of difference must count.
TEST(CSVReaderTest, RowsCompareByColumnsAndValues) {
    CSVRow base;
    base.AppendText("Code", "HELLO");
    base.Append("EN", CSVValue(std::int32_t{12}));
    base.Append("ES", CSVValue(1.5f));

    CSVRow rebuilt; // the same reached another way: a text set, then replaced by a longer one and the final one
    rebuilt.Set("Code", CSVValue(std::string("a much longer text first")));
    rebuilt.Set("EN", CSVValue(std::int32_t{12}));
    rebuilt.Set("ES", CSVValue(std::string("x")));
    // Setting a column that exists replaces its value in place: Code stays first although it is
    // set again after ES, otherwise the row would differ from base.
    rebuilt.Set("Code", CSVValue(std::string("HELLO")));
    rebuilt.Set("ES", CSVValue(1.5f));
    EXPECT_EQ(rebuilt, base);
    EXPECT_EQ(*rebuilt.Find("Code"), CSVValue(std::string("HELLO")));
    EXPECT_FALSE(rebuilt.Find("FR").has_value());

    struct Case {
        const char* what;
        void (*change)(CSVRow&);
    };
    // Type counts as well as value: 12 as an int differs from 12.0 as a float, and 1.5 differs
    // from the text "1.5". An extra column counts even when its text is empty.
    const Case cases[] = {
        {"text", [](CSVRow& r) { r.Set("Code", CSVValue(std::string("HELLO!"))); }},
        {"int", [](CSVRow& r) { r.Set("EN", CSVValue(std::int32_t{13})); }},
        {"int as float", [](CSVRow& r) { r.Set("EN", CSVValue(12.0f)); }},
        {"float as text", [](CSVRow& r) { r.Set("ES", CSVValue(std::string("1.5"))); }},
        {"one more column", [](CSVRow& r) { r.AppendText("FR", ""); }},
    };
    for (const Case& c : cases) {
        CSVRow changed = base;
        c.change(changed);
        EXPECT_NE(changed, base) << c.what;
    }
    CSVRow renamed;
    renamed.AppendText("Cod", "HELLO");
    renamed.Append("EN", CSVValue(std::int32_t{12}));
    renamed.Append("ES", CSVValue(1.5f));
    EXPECT_NE(renamed, base) << "column name";
    CSVRow reordered;
    reordered.Append("EN", CSVValue(std::int32_t{12}));
    reordered.AppendText("Code", "HELLO");
    reordered.Append("ES", CSVValue(1.5f));
    EXPECT_NE(reordered, base) << "column order";
}

TEST(CSVReaderTest, LongLineIsScannedWithoutRecursion) {
    std::string line = "Code,EN\nA,\"";
    for (int i = 0; i < 200000; ++i)
        line += "word, ";
    // The closing quote is the one quote after all 200000 commas, an odd count, so none of them
    // splits and the row keeps a single long cell.
    line += "\"";
    const auto rows = CSVReader::Read(line);
    ASSERT_EQ(rows.size(), 1u);
    // Six characters per "word, " make 1,200,000, with the two outer quotes stripped.
    EXPECT_EQ(std::get<std::string>(*rows[0].Find("EN")).size(), 200000u * 6);
}

} // namespace
