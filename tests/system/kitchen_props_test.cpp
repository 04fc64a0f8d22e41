/*
 * Plays one scripted session of the game in a small generated scene and checks the props from two
 * sides: the object dump and a screenshot. The fixture writes the scene JSON and flat-coloured SVG
 * sprites, then launches the scene with a script of taps, a drag and waits. The dump gives
 * parents, active flags and renderer colours, while the screenshot shows that the same states
 * reach the screen. The scene text, sprite file names, script coordinates and expected colours
 * depend on one another, so moving or recolouring a prop means changing its checks too.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;

namespace {

using system_support::PixelAt;

// 1000x500 pixels over a camera of size 5 at the origin: 50 pixels per unit, screen (500, 250) is world (0, 0).
// A light switch drives a lamp (an openable without a collider), a cupboard opens on a tap, and an egg dropped
// into the pan fires its drop event (filter "container"), which asks the pan to cook.
const char* kScene = R"({"objects": [
  {"name": "Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
  {"name": "Managers", "components": [{"type": "EventManager"}, {"type": "AudioManager"}, {"type": "GameManager"}]},
  {"name": "Floor", "layer": "Floor", "transform": {"position": [0, -4.5]},
   "components": [{"type": "BoxCollider2D", "size": [40, 1]}]},
  {"name": "LightSwitch", "transform": {"position": [-7, 3]},
   "components": [{"type": "BoxCollider2D", "size": [1, 1]},
                  {"type": "SpriteRenderer", "sprite": "sprites/switch.svg", "sortingLayerName": "Furniture"},
                  {"type": "Switch",
                   "State1": [{"target": "Lamp", "component": "Opneable", "operation": "Close"}],
                   "State2": [{"target": "Lamp", "component": "Opneable", "operation": "Open"}]}]},
  {"name": "Lamp", "transform": {"position": [-5, 3]},
   "components": [{"type": "SpriteRenderer", "sprite": "sprites/lamp_off.svg", "sortingLayerName": "Furniture"},
                  {"type": "Opneable", "OpenSprite": "sprites/lamp_on.svg", "CloseSprite": "sprites/lamp_off.svg",
                   "Inside": "Lamp/Light", "Outside": "Lamp/Dark"}],
   "children": [{"name": "Light"}, {"name": "Dark"}]},
  {"name": "Cupboard", "transform": {"position": [-3, 1]},
   "components": [{"type": "BoxCollider2D", "size": [2, 3]},
                  {"type": "SpriteRenderer", "sprite": "sprites/cupboard_open.svg", "sortingLayerName": "Furniture"},
                  {"type": "Opneable", "OpenSprite": "sprites/cupboard_open.svg",
                   "CloseSprite": "sprites/cupboard_closed.svg", "Inside": "Cupboard/Jars",
                   "Outside": "Cupboard/Doors"}],
   "children": [{"name": "Jars"}, {"name": "Doors", "active": false}]},
  {"name": "Pan", "transform": {"position": [5, -3.7]},
   "components": [{"type": "BoxCollider2D", "size": [3, 0.6]},
                  {"type": "SpriteRenderer", "sprite": "sprites/pan.svg", "sortingLayerName": "Furniture"},
                  {"type": "InteractionsTags", "_InteractionsTags": ["container"]},
                  {"type": "CookChilds", "cookTime": 0.3, "cookSpeed": 0.2}]},
  {"name": "Egg", "transform": {"position": [0, -3]},
   "components": [{"type": "BoxCollider2D", "size": [1, 1]},
                  {"type": "SpriteRenderer", "sprite": "sprites/egg.svg", "sortingLayerName": "Items"},
                  {"type": "InteractionsTags", "_InteractionsTags": ["Cookable"]},
                  {"type": "Draggable", "Surfaces": ["Floor", "Default"],
                   "dropEvents": [{"_filterTags": ["container"],
                                   "onDrop": [{"target": "Pan", "component": "CookChilds", "operation": "Cook"}]}]}]}
]})";

// The rectangle fills the whole image, so a screenshot pixel taken well inside a prop shows its
// plain fill colour, away from blended edges. The fill text goes into the attribute as it is, so
// it has to be a valid SVG colour.
std::string Box(int w, int h, const char* fill) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"" + fill + "\"/></svg>";
}

class KitchenPropsTest : public system_support::ScratchGameTest {
protected:
    KitchenPropsTest() : ScratchGameTest("kitchen") {}

    void SetUp() override {
        ScratchGameTest::SetUp();
        // The file's stem has to match the scene name that Run passes to RunScene.
        WriteContent("scenes/11_Kitchen.json", kScene);
        // Sizes are 100 image pixels per collider unit: the cupboard's 200x300 goes with its 2 by
        // 3 collider, the pan's 300x60 with 3 by 0.6. Each name is the stem of a sprite path used
        // in the scene JSON.
        const std::pair<const char*, std::string> sprites[] = {{"switch", Box(100, 100, "#444444")},
                                                               {"lamp_off", Box(100, 100, "#555555")},
                                                               {"lamp_on", Box(100, 100, "#ffdd00")},
                                                               {"cupboard_open", Box(200, 300, "#2060c0")},
                                                               {"cupboard_closed", Box(200, 300, "#8b5a2b")},
                                                               {"pan", Box(300, 60, "#202020")},
                                                               {"egg", Box(100, 100, "#ffffff")}};
        for (const auto& [name, svg] : sprites)
            WriteContent("sprites/" + std::string(name) + ".svg", svg);
    }

    // The script's screen points hold only for this 1000x500 window, which gives the scene's 50
    // pixels per unit.
    int Run(const std::string& script, const fs::path& dump, const fs::path& shots) {
        return RunScene("11_Kitchen", script, "--size 1000x500 --dump " + dump.string() + " --shots " + shots.string());
    }

    // Compares the full path, so an object that changed parent is found only under its new one.
    // The result points into `dump`, which has to outlive it, and is null when no path matches.
    static const nlohmann::json* Find(const nlohmann::json& dump, const std::string& path) {
        for (const auto& o : dump["objects"])
            if (o["path"].get<std::string>() == path)
                return &o;
        return nullptr;
    }
};

TEST_F(KitchenPropsTest, SwitchCupboardAndACookedEgg) {
    // Light switch at world (-7, 3) = screen (150, 400); cupboard at (-3, 1) = (350, 300). The egg falls onto the
    // floor at (0, -4) = (500, 50) and is carried into the pan at (5, -3.7) = (750, 65); cooking 0.3 lasts 3 s and
    // lowers each channel by 0.2 * 3 = 0.6.
    const fs::path dump = dir_ / "out" / "final.json", shots = dir_ / "shots";
    fs::create_directories(dump.parent_path());
    // The drag starts at y 55, inside the resting egg's collider, which spans 25 to 75 around its
    // centre at 50. The final wait of 4 s outlasts the 3 s of cooking, so the colour has settled
    // before the shot.
    ASSERT_EQ(Run("wait 0.5\n"
                  "tap 150 400\nwait 0.2\n"
                  "tap 350 300\nwait 0.2\n"
                  "drag 500 55 750 65 1\n"
                  "wait 4\n"
                  "shot kitchen\n",
                  dump, shots),
              0);
    std::ifstream in(dump);
    const nlohmann::json d = nlohmann::json::parse(in);
    const auto* light = Find(d, "Lamp/Light");
    const auto* dark = Find(d, "Lamp/Dark");
    const auto* jars = Find(d, "Cupboard/Jars");
    const auto* doors = Find(d, "Cupboard/Doors");
    // Finding the egg under this path is itself the proof that the drop made it a child of the
    // pan.
    const auto* egg = Find(d, "Pan/Egg");
    // Stops here if an object is absent, since the checks below dereference these pointers; the
    // game's log is printed to help find the cause.
    ASSERT_TRUE(light && dark && jars && doors) << d["log"].dump(1);
    EXPECT_TRUE((*light)["active"].get<bool>()); // the lamp is on
    EXPECT_FALSE((*dark)["active"].get<bool>());
    EXPECT_TRUE((*jars)["active"].get<bool>()); // the cupboard is open
    EXPECT_FALSE((*doors)["active"].get<bool>());
    ASSERT_NE(egg, nullptr) << "the egg should rest in the pan\n" << d["log"].dump(1);
    ASSERT_EQ((*egg)["renderers"].size(), 1u);
    const auto& color = (*egg)["renderers"][0]["color"];
    // White starts at 1.0 and loses 0.6, leaving 0.4. The tolerance of 0.02 equals 0.1 s of
    // cooking at 0.2 per second.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(color[ch].get<double>(), 0.4, 0.02) << "channel " << ch;
    // Cooking darkens red, green and blue only; alpha has to stay at full opacity.
    EXPECT_NEAR(color[3].get<double>(), 1.0, 1e-6);

    // The screenshot shows the cooked egg grey, the lamp yellow and the open cupboard blue.
    const fs::path png = shots / "kitchen.png";
    ASSERT_TRUE(fs::exists(png));
    // The egg's position is read from the dump because it depends on where the drop left it, while
    // the lamp and cupboard are sampled at fixed points.
    const std::vector<double> at = (*egg)["screen"].get<std::vector<double>>();
    const SDL_Color e = PixelAt(png, static_cast<int>(at[0]), static_cast<int>(at[1]));
    // 0.4 * 255 = 102 on each channel; the margin of 8 is a little wider than the dump's 0.02,
    // which is about 5 of 255.
    EXPECT_NEAR(e.r, 102, 8);
    EXPECT_NEAR(e.g, 102, 8);
    EXPECT_NEAR(e.b, 102, 8);
    // World (-5, 3) is screen (250, 400), counted from the bottom as in the script. The lit sprite
    // is (255, 221, 0) and the unlit one 85 on each channel, so the bounds tell them apart.
    const SDL_Color lamp = PixelAt(png, 250, 400);
    EXPECT_GT(lamp.r, 230);
    EXPECT_GT(lamp.g, 200);
    EXPECT_LT(lamp.b, 40);
    // The open sprite is (32, 96, 192) and the closed one (139, 90, 43), so red and blue separate
    // them; green is too close to help.
    const SDL_Color cupboard = PixelAt(png, 350, 300);
    EXPECT_LT(cupboard.r, 50);
    EXPECT_GT(cupboard.b, 170);
}

} // namespace
