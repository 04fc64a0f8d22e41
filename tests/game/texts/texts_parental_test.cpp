/*
 * Tests looking up texts, coping with malformed CSV, turning break markers into line ends and
 * mapping language names to codes. The tables are string literals, so an expected text can be read
 * off the row it comes from. Where warnings matter, the log capture is created before the table,
 * because the table is parsed and reported on in its constructor.
 */
#include "engine/core/log.h"
#include "game/texts/texts_parental.h"

#include <gtest/gtest.h>

namespace {

// EMPTY has a text in Spanish alone, COMMA holds separators inside quoted cells, and the last row
// looks numeric from its code onwards.
constexpr const char* kTable = "Code,EN,ES,FR,PT,IT\r\n"
                               "HELLO,Hello,Hola,Bonjour,Olá,Ciao\r\n"
                               "EMPTY,,Vacío,,,\r\n"
                               "COMMA,\"One, two\",\"Uno, dos\",\"Un, deux\",\"Um, dois\",\"Uno, due\"\r\n"
                               "2025,12,1.5,-3,7,8\r\n";

TEST(TextsParentalTest, LooksUpTextsWithTwoVisibleFallbacks) {
    const TextsParental texts(kTable);
    EXPECT_EQ(texts.GetText(LanguageCode::EN, "HELLO"), "Hello");
    EXPECT_EQ(texts.GetText(LanguageCode::PT, "HELLO"), "Olá");
    EXPECT_EQ(texts.GetText(LanguageCode::FR, "COMMA"), "Un, deux");
    // The code exists but its English cell is empty, which gives a different answer from an
    // unknown code.
    EXPECT_EQ(texts.GetText(LanguageCode::EN, "EMPTY"), "NoTextFound");
    EXPECT_EQ(texts.GetText(LanguageCode::ES, "EMPTY"), "Vacío");
    EXPECT_EQ(texts.GetText(LanguageCode::IT, "NOPE"), "NOPE Key Not Found");
    // An empty code counts as unknown: nothing goes in front of the fixed suffix, so the text
    // starts with a space.
    EXPECT_EQ(texts.GetText(LanguageCode::IT, ""), " Key Not Found");
}

TEST(TextsParentalTest, CodesAndTextsThatLookLikeNumbersStayStrings) {
    const TextsParental texts(kTable);
    // Cells come back exactly as spelled, and the code is matched as text too.
    EXPECT_EQ(texts.GetText(LanguageCode::EN, "2025"), "12");
    EXPECT_EQ(texts.GetText(LanguageCode::ES, "2025"), "1.5");
    EXPECT_EQ(texts.GetText(LanguageCode::FR, "2025"), "-3");
}

TEST(TextsParentalTest, ToleratesBrokenTables) {
    // Byte-order mark, a short row, a column that is no language, a duplicate code.
    engine::LogCapture log;
    // The literal is split after the mark because a hex escape swallows every hex digit that
    // follows, and the C of "Code" is one.
    const TextsParental texts("\xEF\xBB\xBF"
                              "Code,EN,XX,ES\n"
                              "A,first,zzz,primero\n"
                              "SHORT,only\n"
                              "A,second,yyy,segundo\n");
    EXPECT_EQ(texts.GetText(LanguageCode::EN, "A"), "first");
    EXPECT_EQ(texts.GetText(LanguageCode::ES, "A"), "primero");
    EXPECT_EQ(texts.GetText(LanguageCode::EN, "SHORT"), "only");
    // The row stops after its English cell, and the cell it lacks answers like an empty one.
    EXPECT_EQ(texts.GetText(LanguageCode::ES, "SHORT"), "NoTextFound");
    // This table has no French column, so even a code it does hold is reported as not found.
    EXPECT_EQ(texts.GetText(LanguageCode::FR, "A"), "A Key Not Found");
    // The entries are A and SHORT: a repeated code keeps its first texts and adds no entry.
    EXPECT_EQ(texts.texts_.size(), 2u);
    EXPECT_EQ(texts.Problems().size(), 2u);
    EXPECT_TRUE(log.Contains("duplicate code \"A\""));
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
}

TEST(TextsParentalTest, EmptyResourceAnswersWithFallbacksAndSaysSo) {
    engine::LogCapture log;
    const TextsParental texts("");
    EXPECT_EQ(texts.GetText(LanguageCode::EN, "HELLO"), "HELLO Key Not Found");
    EXPECT_TRUE(log.Contains("the text table is empty"));
}

// Thousands of repeated codes give a few named lines and one count, not a line each.
TEST(TextsParentalTest, ManyDuplicateCodesAreCountedNotListed) {
    std::string table = "Code,EN\n";
    for (int i = 0; i < 20000; ++i)
        table += "A,x\n";
    engine::LogCapture log;
    const TextsParental texts(table);
    // The first of the 20000 rows is kept, leaving 19999 duplicates. Ten are named and the rest
    // are counted in one more line: 19999 - 10 = 19989, and 10 + 1 = 11 warnings.
    EXPECT_LE(log.Count(engine::LogLevel::Warning), 11u);
    EXPECT_TRUE(log.Contains("19989 more duplicate codes"));
}

TEST(TextsParentalTest, FormatTextTurnsBreakMarkersIntoCrLf) {
    EXPECT_EQ(TextsParental::FormatText("a<br>b<br><br>"), "a\r\nb\r\n\r\n");
    // Only the break marker is replaced; other tags pass through unchanged.
    EXPECT_EQ(TextsParental::FormatText("<b>plain</b>"), "<b>plain</b>");
}

TEST(TextsParentalTest, MapsSystemLanguageNames) {
    // Names without a language of their own, the empty one included, fall back to English.
    // "Brazilian Portuguese" shows that a name need not be equal to "Portuguese" to map to it.
    const std::pair<const char*, LanguageCode> cases[] = {
        {"Spanish", LanguageCode::ES},    {"French", LanguageCode::FR},
        {"Portuguese", LanguageCode::PT}, {"Italian", LanguageCode::IT},
        {"English", LanguageCode::EN},    {"German", LanguageCode::EN},
        {"", LanguageCode::EN},           {"Brazilian Portuguese", LanguageCode::PT},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(TextsParental::LanguageFromSystemName(name), code) << name;
}

TEST(LanguageCodeTest, ParsesExactlyTheFiveNames) {
    for (LanguageCode code : kAllLanguageCodes)
        EXPECT_EQ(ParseLanguageCode(LanguageCodeName(code)), code);
    // Parsing is case-sensitive and takes the short names only, with no fallback to English here.
    EXPECT_EQ(ParseLanguageCode("it"), std::nullopt);
    EXPECT_EQ(ParseLanguageCode("Italian"), std::nullopt);
    EXPECT_EQ(ParseLanguageCode(""), std::nullopt);
}

} // namespace
