// Every asset a scene file names (sprites, skeletons, sounds, controllers) exists in content/, so no scene draws a
// placeholder or plays silence because of a typo or a renamed file.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace fs = std::filesystem;

TEST(SceneAssets, EveryReferencedAssetExists) {
    const fs::path content = fs::path(DOLLHOUSE_SOURCE_DIR) / "content";
    if (!fs::exists(content / "scenes")) {
        GTEST_SKIP() << "no scenes yet";
    }
    const std::regex asset(R"re("((sprites|skeletons|sounds|controllers)/[^"]+)")re");
    int checked = 0;
    for (const auto& e : fs::directory_iterator(content / "scenes")) {
        if (e.path().extension() != ".json") {
            continue;
        }
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream f(e.path());
        const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(nlohmann::json::parse(text, nullptr, false).is_discarded()) << "not valid JSON";
        for (std::sregex_iterator it(text.begin(), text.end(), asset), end; it != end; ++it) {
            EXPECT_TRUE(fs::exists(content / (*it)[1].str())) << (*it)[1].str();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}
