/*
 * Plays a small scene with a scripted drag and judges the result from the JSON dump the run leaves
 * behind. The fixture writes the scene as content before the test body starts. Run then plays it
 * at 1000x500, and Find picks the cup out of the parsed dump, whose parent, position and renderer
 * show where it ended up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;

namespace {

// A 1000x500 screen over a camera of size 5 at the origin: 50 pixels per unit, screen (500, 250) is world (0, 0).
const char* kScene = R"({"objects": [
  {"name": "Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
  {"name": "Managers", "components": [{"type": "EventManager"}, {"type": "AudioManager"}, {"type": "GameManager"}]},
  {"name": "House", "children": [
    {"name": "Floor", "layer": "Floor", "transform": {"position": [0, -4.5]},
     "components": [{"type": "BoxCollider2D", "size": [40, 1]},
                    {"type": "SpriteRenderer", "sortingLayerName": "Background"}]},
    {"name": "Shelf", "transform": {"position": [4, 1]},
     "components": [{"type": "BoxCollider2D", "size": [3, 0.5]}, {"type": "Surface"},
                    {"type": "SpriteRenderer", "sortingLayerName": "Furniture", "sortingOrder": 5}]}]},
  {"name": "Cup", "transform": {"position": [-4, -3]},
   "components": [{"type": "BoxCollider2D", "size": [1, 1]},
                  {"type": "SpriteRenderer", "sortingLayerName": "Items"},
                  {"type": "Draggable", "Surfaces": ["Floor", "Default"]}]}
]})";

class DragOntoShelfTest : public system_support::ScratchGameTest {
protected:
    DragOntoShelfTest() : ScratchGameTest("drag") {}

    void SetUp() override {
        ScratchGameTest::SetUp();
        // RunScene gets this file's name without the folder and the extension, so the two must
        // change together.
        WriteContent("scenes/10_Drag.json", kScene);
    }

    int Run(const std::string& script, const fs::path& dump) {
        return RunScene("10_Drag", script, "--size 1000x500 --dump " + dump.string());
    }

    // Matches the end of the path, so "Cup" is found both at the root and as "House/Shelf/Cup";
    // the first match wins. The pointer goes into `dump`, which must outlive it, and is null when
    // nothing matches.
    static const nlohmann::json* Find(const nlohmann::json& dump, const std::string& name) {
        for (const auto& o : dump["objects"])
            if (o["path"].get<std::string>().ends_with(name))
                return &o;
        return nullptr;
    }
};

TEST_F(DragOntoShelfTest, CupDraggedOntoTheShelfBecomesItsChildAboveIt) {
    // The cup falls onto the floor (world (-4, -4), screen (300, 50)); a one-second drag carries it to world
    // (4.5, 1.1), inside the shelf, and releases it there.
    const fs::path dump = dir_ / "out" / "final.json";
    fs::create_directories(dump.parent_path());
    // The release point is 500 + 4.5 * 50 = 725 across and 250 + 1.1 * 50 = 305 up. The shelf's
    // box, 3 by 0.5 around (4, 1), spans x 2.5 to 5.5 and y 0.75 to 1.25, so the point lies within
    // it.
    ASSERT_EQ(Run("wait 0.5\ndrag 300 50 725 305 1\nwait 0.5\n", dump), 0);
    std::ifstream in(dump);
    const nlohmann::json d = nlohmann::json::parse(in);
    const nlohmann::json* cup = Find(d, "Cup");
    // Stops the test here, since the checks below dereference the pointer.
    ASSERT_NE(cup, nullptr) << d["log"].dump(1);
    EXPECT_EQ((*cup)["parent"], "House/Shelf") << d["log"].dump(1);
    EXPECT_NEAR((*cup)["world"][0].get<double>(), 4.5, 1e-3);
    EXPECT_NEAR((*cup)["world"][1].get<double>(), 1.1, 1e-3);
    ASSERT_EQ((*cup)["renderers"].size(), 1u);
    EXPECT_EQ((*cup)["renderers"][0]["sortingLayer"], "Furniture");
    // One above the shelf's own order of 5, in the shelf's layer instead of the cup's "Items", so
    // the cup is drawn in front of it.
    EXPECT_EQ((*cup)["renderers"][0]["order"], 6);
    EXPECT_EQ((*cup)["renderers"][0]["mask"], "None");
}

} // namespace
