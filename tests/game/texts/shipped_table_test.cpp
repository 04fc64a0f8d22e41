/*
 * Checks the shipped parental texts both on their own and against the shipped scenes. One test
 * reads the CSV raw and then through TextsParental, which covers the shape of the file as well as
 * the lookups. The other walks the scene JSON, gathers the text codes it refers to into a set, and
 * looks up each code in every language. Both read from the source tree, so an edit to the content
 * can fail them with no change to the code.
 */
#include "game/texts/csv_reader.h"
#include "game/texts/texts_parental.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::filesystem::path kContent = std::filesystem::path(DOLLHOUSE_SOURCE_DIR) / "content";

// Matching objects can sit at any depth, so the search goes on inside an object even after it has
// matched. Scalars end the descent.
void CollectTextCodes(const nlohmann::json& node, std::set<std::string>& codes) {
    if (node.is_object()) {
        if (node.value("type", "") == "SetTextParental" && node.contains("textCode") && node["textCode"].is_string())
            codes.insert(node["textCode"].get<std::string>());
        for (const auto& [key, value] : node.items())
            CollectTextCodes(value, codes);
    } else if (node.is_array()) {
        for (const auto& value : node)
            CollectTextCodes(value, codes);
    }
}

TEST(ShippedTextTableTest, EveryRowHasAllFiveLanguagesAndNoProblems) {
    const std::string csv = ReadFile(kContent / "texts" / "TextsParental.csv");
    const auto table = CSVReader::ReadStrings(csv);
    ASSERT_EQ(table.header, (std::vector<std::string>{"Code", "EN", "ES", "FR", "PT", "IT"}));
    ASSERT_FALSE(table.rows.empty());
    for (const auto& row : table.rows) {
        EXPECT_EQ(row.size(), table.header.size()) << row.front();
        for (const auto& cell : row)
            EXPECT_FALSE(cell.empty()) << row.front();
    }
    const TextsParental texts(csv);
    EXPECT_TRUE(texts.Problems().empty());
    EXPECT_EQ(texts.GetText(LanguageCode::ES, "PRIVACY_POLICY"), "Política de privacidad");
    EXPECT_EQ(texts.GetText(LanguageCode::FR, "PRIVACY_POLICY"), "Politique de confidentialité");
}

TEST(ShippedTextTableTest, HoldsEveryCodeTheScenesUse) {
    const TextsParental texts(ReadFile(kContent / "texts" / "TextsParental.csv"));
    std::set<std::string> codes;
    const auto scenes = kContent / "scenes";
    // Exceptions are off in the parse call: a file that is not valid JSON gives a discarded value,
    // neither object nor array, and adds no codes.
    if (std::filesystem::exists(scenes))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scenes))
            if (entry.path().extension() == ".json")
                CollectTextCodes(nlohmann::json::parse(ReadFile(entry.path()), nullptr, false), codes);
    // Without these two known codes an empty set would pass, since the loop below would have
    // nothing to check.
    EXPECT_TRUE(codes.count("PARENTS_GATE") && codes.count("RATE_NEVER")) << "the shipped scenes were not scanned";
    for (const auto& code : codes)
        for (LanguageCode language : kAllLanguageCodes) {
            const auto text = texts.GetText(language, code);
            // A missing code and an empty cell give different fallback strings, so both have to be
            // ruled out.
            EXPECT_NE(text, code + " Key Not Found") << LanguageCodeName(language);
            EXPECT_NE(text, "NoTextFound") << code << " " << LanguageCodeName(language);
        }
}

} // namespace
