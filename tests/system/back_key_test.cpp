// The back key in the shipped game: one press, one effect, taken by the top-most open layer (a cover, the rating
// prompt, the parents' panel, then the scene's own way back).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/system/headless_run.h"

namespace {

struct BackCase {
    const char* name;
    const char* scene;
    const char* prefs;
    const char* before;     // script lines that open what the case needs, before the press
    const char* openBefore; // the layer those lines open (null: none)
    // What must hold a second and a half after the press.
    const char* sceneAfter;
    int transitions;
    bool panelOpen, promptOpen;
    int rated; // -1: not looked at
};

void PrintTo(const BackCase& c, std::ostream* os) {
    *os << c.name;
}

class BackKeyTable : public system_support::HeadlessRun, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKeyTable, OnePressOneEffect) {
    const BackCase& c = GetParam();
    WritePrefs(c.prefs);
    const nlohmann::json before =
        Run(std::string(c.before) + "dump before\nkey Escape\nwait 1.5\n", std::string("--scene ") + c.scene);
    ASSERT_FALSE(before.is_null());
    const nlohmann::json opened = Read("before");
    const nlohmann::json& after = before;
    EXPECT_EQ(LogCount(opened, "Transition"), 0) << "nothing changes scene before the press";
    if (c.openBefore) {
        EXPECT_TRUE(Active(opened, c.openBefore)) << c.openBefore << " is open before the press";
    }
    EXPECT_EQ(ActiveScene(after), c.sceneAfter);
    EXPECT_EQ(LogCount(after, "Transition"), c.transitions) << after["log"].dump(1);
    EXPECT_EQ(Active(after, "ParentsCanvas/Parents"), c.panelOpen);
    EXPECT_EQ(Active(after, "RateCanvas/Rate/PopUp"), c.promptOpen);
    if (c.rated >= 0) {
        EXPECT_EQ(Pref(after, "rated"), c.rated);
    }
}

// The parents' button sits 70 px in from the top-left corner of a 1280x720 screen; the house's start-up cover
// lasts up to 2 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackKeyTable,
    ::testing::Values(BackCase{"PanelOpenInARoomClosesOnlyThePanel", "05_Room", R"({"currentRoom": 0})",
                               "wait 0.5\ntap 70 650\nwait 0.5\n", "ParentsCanvas/Parents", "05_Room", 0, false, false,
                               -1},
                      BackCase{"RatingPromptInTheHouseAnswersNotNow", "02_Main", R"({"rated": 1})", "wait 2.5\n",
                               "RateCanvas/Rate/PopUp", "02_Main", 0, false, false, 0},
                      BackCase{"NothingOpenInARoomGoesBackToTheHouse", "05_Room", R"({"currentRoom": 0})", "wait 0.5\n",
                               nullptr, "02_Main", 1, false, false, -1},
                      BackCase{"NothingOpenInTheHouseDoesNothing", "02_Main", R"({"rated": 2})", "wait 2.5\n", nullptr,
                               "02_Main", 0, false, false, 2}),
    [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

class BackKeyUnderCover : public system_support::HeadlessRun {};

TEST_F(BackKeyUnderCover, PressesWhileTheCoverIsUpDoNothing) {
    // The room's exit door starts the change; a press while the cover is down must not start another.
    WritePrefs(R"({"currentRoom": 0})");
    const nlohmann::json d =
        Run("wait 0.5\nkey Escape\nwait 0.2\nkey Escape\nwait 0.3\nkey Escape\nwait 2\n", "--scene 05_Room");
    ASSERT_FALSE(d.is_null());
    EXPECT_EQ(ActiveScene(d), "02_Main");
    EXPECT_EQ(LogCount(d, "Transition"), 1) << d["log"].dump(1);
    EXPECT_FALSE(Active(d, "ParentsCanvas/Parents"));
}

} // namespace
