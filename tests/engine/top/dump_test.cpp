/*
 * Builds a house with an inactive room inside it, steps the world once and parses the dump back as
 * JSON, to check hierarchy, positions, prefs and log in one document.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/inspect.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/prefs.h"
#include "engine/top/dump.h"

using namespace engine;

namespace {

TEST(DumpTest, DescribesScenesObjectsPrefsAndLog) {
    World world;
    SceneObject& house = CreateObject("House");
    SceneObject& room = CreateObject("Room", &house.GetTransform());
    // The parent's 10 adds to the room's own x of 1, giving world (11, 2, 3); the hook below
    // multiplies by ten, giving screen (110, 20).
    house.GetTransform().SetLocalPosition({10, 0, 0});
    room.GetTransform().SetLocalPosition({1, 2, 3});
    room.SetActive(false);
    Prefs::SetInt("Downstairs", 1);
    Log("hello \xff dump"); // invalid UTF-8 must not break the document
    // This hook is shared by the whole process, so it is cleared right after the dump, before an
    // ASSERT could leave the test early.
    Inspect::SetWorldToScreen([](Vec3 w) { return std::optional<Vec2>(Vec2{w.x * 10, w.y * 10}); });
    world.Step(1.0f / 60);
    nlohmann::json d = nlohmann::json::parse(DumpWorld(world));
    Inspect::SetWorldToScreen(nullptr);
    EXPECT_EQ(d["frame"], 1);
    EXPECT_EQ(d["screen"]["size"].size(), 2u);
    EXPECT_EQ(d["scenes"][0]["active"], true);
    ASSERT_EQ(d["objects"].size(), 2u);
    const auto& r = d["objects"][1];
    EXPECT_EQ(r["path"], "House/Room");
    EXPECT_EQ(r["parent"], "House");
    EXPECT_EQ(r["active"], false);
    EXPECT_EQ(r["position"], nlohmann::json::array({1, 2, 3}));
    EXPECT_EQ(r["world"], nlohmann::json::array({11, 2, 3}));
    EXPECT_EQ(r["screen"], nlohmann::json::array({110, 20}));
    EXPECT_EQ(d["objects"][0]["parent"], nullptr);
    EXPECT_EQ(d["prefs"]["Downstairs"], 1);
    EXPECT_TRUE(d["log"].is_array());
    Prefs::DeleteKey("Downstairs");
}

} // namespace
