/*
 * Drives switches, triggers, openable props and picture collections with real pointer input and
 * direct calls, then checks their state, events and sounds. Props are built inactive, given their
 * components, listeners and starting values, and only then activated, because enabling already
 * runs a switch's state and the first frame already settles others. Switch events are logged in
 * the shared calls list, which tests clear before the step they measure. Sounds are judged by the
 * play count and last clip of the world's one audio source.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "game/play/image_collection.h"
#include "game/play/opneable.h"
#include "game/play/switch.h"
#include "game/play/trigger.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

// The name is what Last() reads back, so clips compared in one test need different names.
engine::AssetRef<engine::AudioClip> Clip(const std::string& name) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->silent = true;
    return {name, c};
}

// The path doubles as the sprite's identity: the picture collection test reads the number back out
// of it.
engine::AssetRef<engine::Sprite> Picture(const std::string& name) {
    auto s = std::make_shared<engine::Sprite>();
    s->path = name;
    s->rectW = s->rectH = 100;
    return {name, s};
}

struct PropsTest : ::testing::Test {
    std::unique_ptr<PlayWorld> world = std::make_unique<PlayWorld>();
    PlayWorld& w() { return *world; }
    std::vector<std::string> calls;

    // The default click belongs to the audio manager of the current world, so a test that replaces
    // the world must call this again.
    void SetUp() override { w().audio->defaultClickClip = Clip("click.wav"); }

    // An inactive prop with a 2x2 collider at (x, 0); the caller adds components and activates it.
    engine::SceneObject& Prop(const std::string& name, float x) {
        engine::SceneObject& o = w().Inactive(name, Vec3(x, 0, 0));
        o.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(2, 2));
        return o;
    }
    // Press and release each step one frame at the same point, with no move between them, so no
    // drag can start.
    void Tap(float x) {
        w().Press(Vec2(x, 0));
        w().Release(Vec2(x, 0));
    }
    // The audio source may not exist before the first sound, and that counts as zero plays.
    int Plays() { return w().audio->_audioSource ? w().audio->_audioSource->PlayCount() : 0; }
    std::string Last() {
        auto* src = w().audio->_audioSource.Get();
        return src && src->LastClip() ? src->LastClip()->name : "";
    }
    // The switch comes back inactive with its listeners attached, so the run of its state on
    // enable is logged too. The State2 listener reads lockState while the event runs, which shows
    // whether the lock is set before or after the event.
    Switch& MakeSwitch(float x, bool draggable = false) {
        engine::SceneObject& o = Prop("Lamp", x);
        if (draggable) {
            o.AddComponent<engine::SpriteRenderer>();
            o.AddComponent<Draggable>().Surfaces = engine::LayerMask::Of({"Floor", "Shelf"});
        }
        Switch& s = o.AddComponent<Switch>();
        s.State1.AddListener([this] { calls.push_back("State1"); });
        s.State2.AddListener([this, &s] { calls.push_back(s.lockState ? "State2 locked" : "State2"); });
        return s;
    }
};

TEST_F(PropsTest, SwitchTapFlipsPlaysTheStateClickAndLocks) {
    struct Case {
        bool ownClip;
        std::string heard;
    };
    for (const Case& c : std::vector<Case>{{true, "on.wav"}, {false, "click.wav"}}) {
        // The old world goes first. A plain assignment would build the new one while the old still
        // lived, and the old destructor would then clear the input queue after the new world was
        // set up.
        world.reset();
        world = std::make_unique<PlayWorld>();
        SetUp();
        calls.clear();
        Switch& s = MakeSwitch(0);
        if (c.ownClip)
            s.click2Clip = Clip("on.wav");
        // Set in both cases, so the second tap is heard as off.wav whichever clip the first tap
        // used.
        s.click1Clip = Clip("off.wav");
        s.Object().SetActive(true);
        EXPECT_EQ(calls, std::vector<std::string>{"State1"}); // shown silently on enable
        EXPECT_EQ(Plays(), 0);

        Tap(0);
        EXPECT_TRUE(s.currentState);
        EXPECT_TRUE(s.lockState);
        EXPECT_EQ(calls, (std::vector<std::string>{"State1", "State2"})); // unlocked while the state runs
        EXPECT_EQ(Last(), c.heard);
        // The lock left by the first tap does not stop this one: it flips the switch back and
        // clears the lock.
        Tap(0);
        EXPECT_FALSE(s.currentState);
        EXPECT_FALSE(s.lockState);
        EXPECT_EQ(Last(), "off.wav");
        EXPECT_EQ(Plays(), 2);
    }
}

TEST_F(PropsTest, DraggingASwitchNeverFlipsIt) {
    w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
    w().Surface("Shelf", "Shelf", Vec3(0, -1, 0), Vec2(6, 0.5f));
    Switch& s = MakeSwitch(0, true);
    s.Object().SetActive(true);
    w().Settle();
    const Vec2 at = s.GetTransform().Position().XY();
    // Six moves carry it one unit right and the release ends on the switch itself, so only the
    // drag keeps this from counting as a tap.
    w().Drag(at, at + Vec2(1, 0.2f));
    w().Settle();
    EXPECT_FALSE(s.currentState);
    EXPECT_FALSE(s.isDragging);
    const Vec2 now = s.GetTransform().Position().XY();
    // An ordinary tap at the new place must still flip it, which proves the drag did not leave the
    // switch dead.
    w().Press(now);
    w().Release(now);
    EXPECT_TRUE(s.currentState);
}

TEST_F(PropsTest, SwitchStateSelectsFlipsOrResets) {
    Switch& s = MakeSwitch(0);
    s.Object().SetActive(true);
    calls.clear();
    struct Step {
        int arg;
        bool state;
        const char* event;
    };
    // 1 selects the second state and 0 the first, even when already there; other values such as -1
    // and 5 flip. From false the steps give true, true, false, true, false, false.
    const std::vector<Step> steps = {{1, true, "State2"},  {1, true, "State2"},  {-1, false, "State1"},
                                     {-1, true, "State2"}, {5, false, "State1"}, {0, false, "State1"}};
    int plays = Plays();
    for (const Step& st : steps) {
        calls.clear();
        s.SwitchState(st.arg);
        EXPECT_EQ(s.currentState, st.state) << st.arg;
        // The list was cleared for this step, so exactly one event ran, also when the state did
        // not change.
        EXPECT_EQ(calls, std::vector<std::string>{st.event}) << st.arg;
        EXPECT_EQ(Plays(), ++plays) << st.arg; // with sound every time
    }
    s.LockState(true);
    EXPECT_TRUE(s.lockState);
}

TEST_F(PropsTest, ReEnablingReRunsTheStateSilently) {
    Switch& s = MakeSwitch(0);
    s.currentState = true;
    s.Object().SetActive(true);
    w().Frame();
    s.Object().SetActive(false);
    // Cleared after the first enable and the disable, so only the second enable is measured.
    calls.clear();
    const int plays = Plays();
    s.Object().SetActive(true);
    EXPECT_EQ(calls, std::vector<std::string>{"State2"});
    EXPECT_EQ(Plays(), plays);
}

TEST_F(PropsTest, TriggerFiresOnEveryTapAndSetTriggerEvenWhenNotClickable) {
    engine::SceneObject& o = Prop("Bell", 0);
    Trigger& t = o.AddComponent<Trigger>();
    int fired = 0;
    t.OnTrigger.AddListener([&] { ++fired; });
    o.SetActive(true);
    Tap(0);
    Tap(0);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(Plays(), 2);
    EXPECT_EQ(Last(), "click.wav");

    t._clickable = false;
    Tap(0);
    EXPECT_EQ(fired, 2);
    // The direct call passes the _clickable check that just stopped the tap.
    t.SetTrigger();
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(Plays(), 2); // silent
}

TEST_F(PropsTest, OpenableStartsClosedAndTapsToggle) {
    engine::SceneObject& o = Prop("Cupboard", 0);
    auto& sprite = o.AddComponent<engine::SpriteRenderer>();
    engine::SceneObject& inside = engine::CreateObject("Jars");
    engine::SceneObject& outside = engine::CreateObject("Doors");
    outside.SetActive(false); // the scene shows it open
    Opneable& op = o.AddComponent<Opneable>();
    op.OpenSprite = Picture("open.svg");
    op.CloseSprite = Picture("closed.svg");
    op.Inside = &inside;
    op.Outside = &outside;
    // Flag, sprite and Outside all start as open, so the checks after one frame can pass only if
    // the prop really closes itself.
    op._open = true;
    sprite.sprite = op.OpenSprite;
    o.SetActive(true);
    w().Frame();
    EXPECT_FALSE(op._open);
    EXPECT_EQ(sprite.GetSprite(), op.CloseSprite.Get());
    EXPECT_FALSE(inside.ActiveSelf());
    EXPECT_TRUE(outside.ActiveSelf());

    Tap(0);
    EXPECT_TRUE(op._open);
    EXPECT_EQ(sprite.GetSprite(), op.OpenSprite.Get());
    EXPECT_TRUE(inside.ActiveSelf());
    EXPECT_FALSE(outside.ActiveSelf());
    Tap(0);
    EXPECT_FALSE(op._open);
    EXPECT_FALSE(inside.ActiveSelf());
    EXPECT_EQ(Plays(), 0); // no sound
}

TEST_F(PropsTest, ImageCollectionWrapsAndSurvivesBadIndexes) {
    struct Case {
        int count, current, shownAtStart, afterNext; // -1: nothing shown
    };
    // Out of range starts wrap both ways: with three sprites 7 shows 7 - 2 * 3 = 1 and then 2,
    // while -1 shows 2 and then 0. An empty list must survive NextSprite and show nothing.
    const std::vector<Case> cases = {{3, 0, 0, 1},  {3, 2, 2, 0}, {3, 7, 1, 2},
                                     {3, -1, 2, 0}, {1, 0, 0, 0}, {0, 0, -1, -1}};
    for (const Case& c : cases) {
        engine::SceneObject& o = engine::CreateObject("Frame");
        o.SetActive(false);
        auto& r = o.AddComponent<engine::SpriteRenderer>();
        auto& ic = o.AddComponent<ImageCollection>();
        ic._spriteRenderer = &r;
        for (int i = 0; i < c.count; ++i)
            ic._sprites.push_back(Picture(std::string("p").append(std::to_string(i))));
        ic.currentSprite = c.current;
        o.SetActive(true);
        w().Frame();
        // Turns the path "p2" back into 2; a missing sprite gives -1, as in the table.
        auto shown = [&] { return r.GetSprite() ? std::stoi(r.GetSprite()->path.substr(1)) : -1; };
        EXPECT_EQ(shown(), c.shownAtStart) << c.count << " " << c.current;
        ic.NextSprite();
        EXPECT_EQ(shown(), c.afterNext) << c.count << " " << c.current;
        // The world is shared by the cases, so each frame object is destroyed and a frame stepped
        // before the next is made.
        engine::Destroy(o);
        w().Frame();
    }
}

// A switch that keeps its collider while carried: another finger tapping it meanwhile does not flip it.
TEST_F(PropsTest, ASecondFingerTappingACarriedSwitchNeverFlipsIt) {
    w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
    w().Surface("Shelf", "Shelf", Vec3(0, -1, 0), Vec2(6, 0.5f));
    Switch& s = MakeSwitch(0, true);
    s.GetComponent<Draggable>()->AutoCollider = false;
    s.Object().SetActive(true);
    w().Settle();
    const Vec2 at = s.GetTransform().Position().XY();
    w().Press(at, 0);
    w().Move(at + Vec2(0.5f, 0.3f), 0);
    w().Settle();
    // Without a drag under way the second finger would make an ordinary tap, and the test would
    // prove nothing.
    ASSERT_TRUE(s.isDragging);
    // Read after settling, since the switch follows the finger by a tween and the second finger
    // must land on it where it is now.
    const Vec2 carried = s.GetTransform().Position().XY();
    w().Press(carried, 1);
    w().Release(carried, 1);
    EXPECT_FALSE(s.currentState);
    // Letting go with the carrying finger must not count as a tap either.
    w().Release(carried, 0);
    w().Settle();
    EXPECT_FALSE(s.currentState);
}

} // namespace
