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

} // namespace
