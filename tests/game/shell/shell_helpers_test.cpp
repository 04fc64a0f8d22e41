// The scene-wiring helpers: ActivateObject shows and hides its target (or its own object, even while that object
// is inactive), and BackKey runs its event once per press of Escape.
#include "engine/core/scene_object.h"
#include "game/shell/activate_object.h"
#include "game/shell/back_key.h"
#include "tests/game/support/game_fixture.h"

namespace {

class ShellHelpers : public GameFixture {};

TEST_F(ShellHelpers, ActivateObjectActsOnItsTargetOrItself) {
    auto& panel = engine::CreateObject("Panel");
    auto& button = engine::CreateObject("Button");
    auto& opener = button.AddComponent<ActivateObject>();
    opener.target = &panel;
    panel.SetActive(false);
    opener.Activate();
    EXPECT_TRUE(panel.ActiveSelf());
    opener.Toggle();
    EXPECT_FALSE(panel.ActiveSelf());
    EXPECT_TRUE(button.ActiveSelf());

    // A closed panel carrying its own opener.
    auto& self = panel.AddComponent<ActivateObject>();
    self.Activate();
    EXPECT_TRUE(panel.ActiveSelf());
    self.Deactivate();
    EXPECT_FALSE(panel.ActiveSelf());
}

TEST_F(ShellHelpers, BackKeyRunsOncePerEscape) {
    auto& o = engine::CreateObject("Back");
    auto& back = o.AddComponent<BackKey>();
    int calls = 0;
    back.OnBack.AddListener([&] { ++calls; });
    Step();
    EXPECT_EQ(calls, 0);
    PressKey("Escape");
    Step(3);
    EXPECT_EQ(calls, 1);
    PressKey("5");
    Step();
    EXPECT_EQ(calls, 1);
}

TEST_F(ShellHelpers, OneBackPressGoesToTheTopMostOpenLayerWhoeverAsksFirst) {
    BackLayer scene, panel, prompt;
    scene.Open(BackLayer::Scene);
    panel.Open(BackLayer::ParentsPanel);
    Step();
    PressKey("Escape");
    Step();
    // The lower layer asks first; the panel takes the press and closes as it acts; the scene still gets nothing.
    EXPECT_FALSE(scene.TakesBackPress());
    EXPECT_TRUE(panel.TakesBackPress());
    panel.Close();
    EXPECT_FALSE(scene.TakesBackPress());
    EXPECT_FALSE(panel.TakesBackPress());
    Step();
    EXPECT_FALSE(scene.TakesBackPress()) << "no press this frame";
    // A prompt opened over the scene; a cover above all takes the press without acting on it.
    prompt.Open(BackLayer::RatePrompt);
    PressKey("Escape");
    Step();
    EXPECT_TRUE(prompt.TakesBackPress());
    EXPECT_FALSE(prompt.TakesBackPress()) << "one press is taken once";
    BackLayer cover;
    cover.Open(BackLayer::Cover);
    PressKey("Escape");
    Step();
    EXPECT_FALSE(prompt.TakesBackPress());
    EXPECT_FALSE(scene.TakesBackPress());
    EXPECT_EQ(BackLayer::TopHeight(), BackLayer::Cover);
}

} // namespace
