// The characters' skeleton files are well-formed, name the same bones (one animation controller drives them all),
// point at sprites that exist, and stand their figures on the skeleton's origin.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kContent = fs::path(DOLLHOUSE_SOURCE_DIR) / "content";

// Parsing runs with exceptions off, so a missing or malformed file gives a discarded value that
// the caller's is_object() check turns into a plain test failure.
json ReadJson(const fs::path& p) {
    std::ifstream f(p);
    return json::parse(f, nullptr, false);
}

// World-unit height of an SVG sprite at 100 pixels per unit, from its viewBox.
double SpriteHeight(const fs::path& svg) {
    std::ifstream f(svg);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::smatch m;
    // Only a viewBox starting at exactly "0 0" with single spaces matches. The fourth number is
    // captured, so "0 0 120 250" gives 2.5 units. The -1 for no match fails the caller's check
    // that the height is above zero.
    if (!std::regex_search(text, m, std::regex(R"re(viewBox="0 0 [0-9.]+ ([0-9.]+)")re"))) {
        return -1.0;
    }
    return std::stod(m[1].str()) / 100.0;
}

} // namespace

TEST(Skeletons, CharactersAreWellFormedAndShareTheirBones) {
    std::set<std::string> firstBones;
    int count = 0;
    for (const char* who : {"girl", "boy", "mum", "grandpa"}) {
        SCOPED_TRACE(who);
        const json doc = ReadJson(kContent / "skeletons" / (std::string(who) + ".json"));
        ASSERT_TRUE(doc.is_object());
        ++count;

        // Positions are summed offsets only; a bone's rotation or scale is not applied.
        std::map<std::string, std::pair<double, double>> world; // bone -> position relative to the root
        std::set<std::string> names;
        for (const json& b : doc.at("bones")) {
            const std::string name = b.at("name");
            EXPECT_TRUE(names.insert(name).second) << "duplicate bone " << name;
            double x = b.value("x", 0.0), y = b.value("y", 0.0);
            if (b.contains("parent")) {
                const auto parent = world.find(b.at("parent").get<std::string>());
                // Each position is built on its parent's finished one, so a single pass works only
                // when parents are listed before children.
                ASSERT_NE(parent, world.end()) << name << ": parent must come first";
                x += parent->second.first;
                y += parent->second.second;
            } else {
                EXPECT_TRUE(world.empty()) << name << ": only the first bone has no parent";
            }
            world[name] = {x, y};
        }
        for (const char* needed : {"root", "head", "mouth", "mouth_open", "eyes", "eyes_closed", "hand_l", "hand_r"}) {
            EXPECT_TRUE(names.count(needed)) << needed;
        }
        // The first character sets the reference for the rest. Sets are compared, so the order of
        // bones may differ.
        if (firstBones.empty()) {
            firstBones = names;
        }
        EXPECT_EQ(names, firstBones);

        // Starts far above any figure, so a skeleton without slots fails the check below.
        double lowest = 1e9;
        for (const json& s : doc.at("slots")) {
            const std::string bone = s.at("bone"), sprite = s.at("sprite");
            ASSERT_TRUE(world.count(bone)) << "slot on unknown bone " << bone;
            ASSERT_TRUE(fs::exists(kContent / sprite)) << sprite;
            const double h = SpriteHeight(kContent / sprite);
            ASSERT_GT(h, 0.0) << sprite;
            // The pivot is a fraction of the height measured from the sprite's bottom edge: a bone
            // at y 0.5 with pivot 0.25 and height 2 puts that edge at 0.
            lowest = std::min(lowest, world[bone].second - s.at("pivot").at(1).get<double>() * h);
        }
        EXPECT_NEAR(lowest, 0.0, 0.05) << "the feet should rest on the skeleton's origin";
    }
    EXPECT_EQ(count, 4);
}
