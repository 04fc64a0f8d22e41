// Two children at once in the shipped house: each finger carries its own item, a resting hand scrolls nothing, a
// storey chosen by another finger takes the carried item along, and of two items put down on one spot the later
// one shows in front. The house starts at the kitchen on a 1280x720 screen (camera x 6.5, about 98.5 px a unit).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/system/headless_run.h"
#include "tests/system/system_support.h"

namespace fs = std::filesystem;

namespace {

using system_support::PixelAt;

using system_support::HeadlessRun;

std::vector<double> Vec(const nlohmann::json& o, const char* key) {
    return o[key].get<std::vector<double>>();
}

// Keeps a shot for people to look at, beside the other tests' shots.
void Keep(const fs::path& shot, const std::string& name) {
    std::error_code ec;
    fs::copy_file(shot, system_support::ShotsDir() / name, fs::copy_options::overwrite_existing, ec);
}

class TwoChildren : public HeadlessRun {
protected:
    static constexpr const char* kHouse = "--scene 02_Main";
    static constexpr const char* kCamera = "Main Camera";
    static constexpr const char* kApple = "House/DownStairs/Counter/Apple";
    static constexpr const char* kGlass = "House/DownStairs/Floor/Glass";
};

// Finger 1 lifts the apple from the counter; finger 2 lifts the glass from the floor while the apple is in the air;
// a third finger slides over the wall while both are carried; each item is put down on its own surface.
TEST_F(TwoChildren, EachFingerCarriesItsOwnItemAndAThirdScrollsNothing) {
    const nlohmann::json final = Run("wait 2.5\n"
                                     "down 216 290 1\nmove 260 330 1\nmove 380 420 1\n"
                                     "down 679 160 2\nmove 700 200 2\nmove 800 330 2\n"
                                     "move 540 470 1\nmove 960 440 2\n"
                                     "wait 0.3\nshot air\ndump air\n"
                                     "down 700 600 3\nmove 660 600 3\nmove 620 600 3\nmove 580 600 3\nmove 540 600 3\n"
                                     "wait 0.5\ndump slid\nup 540 600 3\n"
                                     "move 250 490 1\nmove 1000 310 2\nwait 0.3\n"
                                     "up 250 490 1\nwait 0.2\nup 1000 310 2\nwait 1\nshot placed\n",
                                     kHouse);
    ASSERT_FALSE(final.is_null());
    const nlohmann::json air = Read("air");
    const nlohmann::json slid = Read("slid");
    const nlohmann::json* cam = Find(final, kCamera);
    ASSERT_NE(cam, nullptr);
    const double cameraX = Vec(*cam, "world")[0];
    EXPECT_NEAR(cameraX, 6.5, 1e-3);
    EXPECT_NEAR(Vec(*Find(air, kCamera), "world")[0], cameraX, 1e-3);
    EXPECT_NEAR(Vec(*Find(slid, kCamera), "world")[0], cameraX, 1e-3) << "the resting hand scrolled the house";

    // In the air at once, each under its own finger, the point each finger pressed still under it: the apple was
    // pressed 12 px above its foot, the glass 22 px above its foot.
    const nlohmann::json* apple = Find(air, "Apple");
    const nlohmann::json* glass = Find(air, "Glass");
    ASSERT_NE(apple, nullptr) << air["log"].dump(1);
    ASSERT_NE(glass, nullptr);
    EXPECT_NEAR(Vec(*apple, "screen")[0], 540, 1);
    EXPECT_NEAR(Vec(*apple, "screen")[1], 470 - 11.7, 1);
    EXPECT_NEAR(Vec(*glass, "screen")[0], 960, 1);
    EXPECT_NEAR(Vec(*glass, "screen")[1], 440 - 21.5, 1);
    EXPECT_EQ((*apple)["renderers"][0]["sortingLayer"], "Dragging");
    EXPECT_EQ((*glass)["renderers"][0]["sortingLayer"], "Dragging");

    // Each put down where its finger let go: the apple on the kitchen shelf, the glass on the table.
    const nlohmann::json* shelved = Find(final, "House/DownStairs/KitchenShelf/Apple");
    const nlohmann::json* onTable = Find(final, "House/DownStairs/Table/Glass");
    ASSERT_NE(shelved, nullptr) << final["log"].dump(1);
    ASSERT_NE(onTable, nullptr) << final["log"].dump(1);
    EXPECT_NEAR(Vec(*shelved, "screen")[0], 250, 1);
    EXPECT_NEAR(Vec(*onTable, "screen")[0], 1000, 1);
    // No collider stays switched off.
    for (const auto& o : final["objects"]) {
        if (!o.contains("disabled"))
            continue;
        for (const auto& type : o["disabled"])
            EXPECT_EQ(type.get<std::string>().find("Collider"), std::string::npos) << o["path"];
    }
    Keep(Shot("air"), "two_children_in_the_air.png");
    Keep(Shot("placed"), "two_children_placed.png");
}

// Mum is carried while another finger presses the storey button: she goes up with the view and lands upstairs,
// inside the house, never above it.
TEST_F(TwoChildren, AStoreyChosenByAnotherFingerTakesTheCarriedCharacterAlong) {
    const nlohmann::json final = Run("wait 2.5\ndown 965 200 1\nmove 950 260 1\nmove 900 300 1\n"
                                     "tap 1212 652 2\nwait 0.5\ndump carried\nup 900 300 1\nwait 1\n",
                                     kHouse);
    ASSERT_FALSE(final.is_null());
    EXPECT_NEAR(Vec(*Find(final, kCamera), "world")[1], 9.75, 1e-3) << "the upper storey is shown";
    const nlohmann::json* mum = nullptr;
    for (const auto& o : final["objects"])
        if (o["path"].get<std::string>().ends_with("/Mum") || o["path"] == "Mum")
            mum = &o;
    ASSERT_NE(mum, nullptr);
    // Still carried, she went up with the view under the still finger, held where it pressed her (62 px above her
    // feet).
    const nlohmann::json carried = Read("carried");
    const nlohmann::json* held = Find(carried, "Mum");
    ASSERT_NE(held, nullptr) << "carried, she is a root object";
    EXPECT_NEAR(Vec(*held, "screen")[0], 900, 2);
    EXPECT_NEAR(Vec(*held, "screen")[1], 300 - 61.5, 2);
    ASSERT_TRUE((*mum)["parent"].is_string()) << "let go with nothing under her";
    EXPECT_TRUE((*mum)["parent"].get<std::string>().starts_with("House/UpStairs")) << (*mum)["parent"];
    EXPECT_TRUE((*mum)["activeInHierarchy"].get<bool>());
    const double y = Vec(*mum, "world")[1];
    EXPECT_GT(y, 6.4);
    EXPECT_LT(y, 13.6);
}

// The banana is put down on the counter, then the apple on the same spot: both tie on sorting layer and order, and
// the apple, put down last, shows in front.
TEST_F(TwoChildren, OfTwoItemsPutDownOnOneSpotTheLaterShowsInFront) {
    const nlohmann::json final = Run("wait 2.5\n"
                                     "down 295 290 1\nmove 300 340 1\nmove 330 380 1\nmove 300 300 1\nup 300 300 1\n"
                                     "wait 0.5\nshot banana\n"
                                     "down 216 290 1\nmove 240 340 1\nmove 280 380 1\nmove 300 300 1\nup 300 300 1\n"
                                     "wait 0.5\nshot tie\n",
                                     kHouse);
    ASSERT_FALSE(final.is_null());
    const nlohmann::json* apple = Find(final, "House/DownStairs/Counter/Apple/Sprite");
    const nlohmann::json* banana = Find(final, "House/DownStairs/Counter/Banana/Sprite");
    ASSERT_NE(apple, nullptr) << final["log"].dump(1);
    ASSERT_NE(banana, nullptr);
    EXPECT_EQ((*apple)["renderers"][0]["sortingLayer"], (*banana)["renderers"][0]["sortingLayer"]);
    EXPECT_EQ((*apple)["renderers"][0]["order"], (*banana)["renderers"][0]["order"]);
    // A spot of the banana's body that the apple covers once it lies on top.
    const std::vector<double> at = Vec(*banana, "screen");
    const int x = static_cast<int>(at[0]), y = static_cast<int>(at[1]) - 16;
    const SDL_Color before = PixelAt(Shot("banana"), x, y);
    EXPECT_GT(before.r, 200);
    EXPECT_GT(before.g, 170) << "the banana's yellow";
    const SDL_Color after = PixelAt(Shot("tie"), x, y);
    EXPECT_GT(after.r, 180);
    EXPECT_LT(after.g, 120) << "the apple's red, not the banana's yellow: g " << int(after.g);
    Keep(Shot("tie"), "two_children_tie.png");
}

} // namespace
