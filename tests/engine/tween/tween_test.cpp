/*
 * Plays tweens on one object by stepping a world in fixed slices and compares the values with
 * figures worked out by hand. Tweens advance inside the world step, so making one changes nothing
 * until then, except where From or Restart sets the start value at once. The tests go from single
 * tweens and their easing to several on one target, then to callbacks, the life of handles,
 * timelines and loops.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

class TweenTest : public ::testing::Test {
protected:
    // Ten default steps make one second, so a tween of 0.3 is done after three; summed floats are
    // why most checks allow a tolerance.
    void Steps(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            world.Step(dt);
    }
    float X() const { return t.LocalPosition().x; }
    // Members are built in the order declared: the world has to exist before CreateObject runs,
    // and obj before t can refer to its transform.
    World world;
    SceneObject& obj = CreateObject("T");
    Transform& t = obj.GetTransform();
};

TEST_F(TweenTest, DefaultEaseIsOutQuadAndCompletionFiresOnce) {
    int completed = 0;
    TweenHandle h = TweenLocalPositionX(t, 10, 1.0f).OnComplete([&] { ++completed; });
    Steps(5);
    EXPECT_NEAR(X(), 7.5f, 1e-3); // 1 - (1 - 0.5)^2
    Steps(5);
    EXPECT_FLOAT_EQ(X(), 10);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.IsActive()); // auto-killed
    // Stepping on past the end shows that a finished tween does not complete a second time.
    Steps(3);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, EasesAtTheirKnownPoints) {
    // Worked points: OutQuint at 0.5 is 1 - 0.5^5 = 0.96875, InOutQuad at 0.25 is 2 * 0.25^2 =
    // 0.125, and OutBounce at 0.2 is still in its first arc, 7.5625 * 0.2^2 = 0.3025.
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {{Ease::Linear, 0.25f, 0.25f},     {Ease::InQuad, 0.5f, 0.25f}, {Ease::OutQuint, 0.5f, 0.96875f},
                 {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::OutBounce, 1.f, 1.f}, {Ease::OutBounce, 0.2f, 0.3025f},
                 {Ease::OutBack, 0.f, 0.f}};
    for (const Case& c : cases)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-3) << EaseName(c.ease);
    EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.0f); // overshoots
    EXPECT_EQ(EaseFromName("outBounce"), Ease::OutBounce);
    EXPECT_EQ(EaseFromName("nonsense"), std::nullopt);
}

TEST_F(TweenTest, DelayAndRestartIncludingDelay) {
    // Without auto-kill the handle stays live after the end, which Restart below depends on. The
    // delay takes three steps and the move two.
    TweenHandle h = TweenLocalPositionX(t, 1, 0.2f).SetEase(Ease::Linear).SetDelay(0.3f).SetAutoKill(false);
    Steps(3);
    EXPECT_FLOAT_EQ(X(), 0);
    Steps(2);
    EXPECT_NEAR(X(), 1, 1e-5);
    h.Restart();
    EXPECT_NEAR(X(), 0, 1e-5); // back at the start at once
    Steps(3);
    EXPECT_NEAR(X(), 0, 1e-5); // the delay runs again
    // The fourth step after the restart is the first of the move: 0.1 of 0.2 gives a half.
    Steps(1);
    EXPECT_NEAR(X(), 0.5f, 1e-4);
}

TEST_F(TweenTest, RelativeMovesStartFromTheStartValueAndBlendablesAdd) {
    t.SetLocalPosition({5, 0, 0});
    TweenLocalPositionX(t, 2, 0.5f).SetRelative();
    Steps(5);
    EXPECT_NEAR(X(), 7, 1e-4);

    t.SetLocalPosition({0, 0, 0});
    // The three add up instead of overwriting each other: x ends at 3 + 1 = 4 and y at 2. Half way
    // the linear y stands at 1.
    TweenBlendableLocalPosition(t, {3, 0, 0}, 0.4f);
    TweenBlendableLocalPosition(t, {0, 2, 0}, 0.4f).SetEase(Ease::Linear);
    TweenBlendableLocalPosition(t, {1, 0, 0}, 0.4f).SetEase(Ease::Linear);
    Steps(2);
    EXPECT_NEAR(t.LocalPosition().y, 1, 1e-4);
    Steps(2);
    EXPECT_NEAR(X(), 4, 1e-4);
    EXPECT_NEAR(t.LocalPosition().y, 2, 1e-4);
}

TEST_F(TweenTest, RelativeMoveTakesItsBaseWhenMadeNotAtItsFirstUpdate) {
    // A move made while an earlier one runs adds to where the target stands when it is made: the earlier move's
    // next step must not be counted in as well.
    TweenLocalPositionX(t, 2, 1).SetRelative().SetEase(Ease::Linear);
    Steps(3);
    const float made = X();
    // The first move has reached 0.6 by now, so this one must end at 2.6. Taking its base at its
    // first update, after the other had moved on to 0.8, would end at 2.8.
    TweenLocalPositionX(t, 2, 1).SetRelative().SetEase(Ease::Linear);
    Steps(1);
    EXPECT_GT(X(), made) << "both moves still run";
    Steps(20);
    EXPECT_NEAR(X(), made + 2, 1e-4);
}

TEST_F(TweenTest, LaterTweenOnTheSameTargetWinsAndSingleAxisLeavesOthers) {
    TweenLocalPosition(t, {10, 10, 0}, 1).SetEase(Ease::Linear);
    // Both tweens write x in each step and the one made later has the last word; y is left to the
    // first tween.
    TweenLocalPositionX(t, -10, 1).SetEase(Ease::Linear);
    Steps(10);
    EXPECT_NEAR(X(), -10, 1e-4);
    EXPECT_NEAR(t.LocalPosition().y, 10, 1e-4);
}

TEST_F(TweenTest, RotationTurnsTheShortestWay) {
    // From 350 to 10 is 20 degrees forward through 0, so half way is 0; the long way round would
    // pass 180. The fmod below makes 360 and 0 count as the same angle.
    t.SetLocalRotation(350);
    TweenLocalRotation(t, 10, 1).SetEase(Ease::Linear);
    Steps(5);
    EXPECT_NEAR(std::fmod(t.LocalRotation() + 360, 360), 0, 1e-3);
    Steps(5);
    EXPECT_NEAR(std::fmod(t.LocalRotation() + 360, 360), 10, 1e-3);
}

TEST_F(TweenTest, FromAppliesTheStartValueAtOnce) {
    t.SetLocalScale({1, 1, 1});
    // From swaps the ends: the given 0 becomes the start and the present scale of 1 the goal. It
    // shows before any step has run.
    TweenScale(t, 0.f, 0.5f).From();
    EXPECT_EQ(t.LocalScale(), Vec3(0, 0, 0));
    Steps(5);
    EXPECT_NEAR(t.LocalScale().x, 1, 1e-5);
    // With a value, From sets the start itself and the goal stays 4.
    TweenLocalPositionX(t, 4, 0.5f).From(Vec3{-4, 0, 0});
    EXPECT_FLOAT_EQ(X(), -4);
}

TEST_F(TweenTest, BackwardsPlayRewindsAndRestartFiresNeither) {
    int completes = 0, rewinds = 0;
    TweenHandle h = TweenLocalPositionX(t, 1, 0.3f).SetAutoKill(false).OnComplete([&] { ++completes; }).OnRewind([&] {
        ++rewinds;
    });
    Steps(3);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(h.IsActive());
    h.PlayBackwards();
    Steps(1);
    EXPECT_NEAR(X(), 1 - 1.0f / 9, 1e-4); // same curve backwards: OutQuad at 2/3
    Steps(2);
    EXPECT_NEAR(X(), 0, 1e-5);
    EXPECT_EQ(rewinds, 1);
    // Rewind fires on arriving at the start, not again while the tween rests there.
    Steps(2);
    EXPECT_EQ(rewinds, 1);
    // Jumping back to the start by Restart is not a rewind, even when done twice, and it completes
    // nothing.
    h.Restart();
    h.Restart();
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(rewinds, 1);
    Steps(3);
    EXPECT_EQ(completes, 2);
}

TEST_F(TweenTest, KillWithOrWithoutCompletion) {
    int a = 0, b = 0;
    TweenHandle h1 = TweenLocalPositionX(t, 5, 1).OnComplete([&] { ++a; });
    TweenHandle h2 = TweenLocalPositionY(t, 5, 1).OnComplete([&] { ++b; });
    world.Step(0.1f);
    // Kill(true) jumps to the end value and fires the completion; a plain Kill leaves y where one
    // step took it, 5 * (1 - 0.9^2) = 0.95.
    h1.Kill(true);
    h2.Kill();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_FLOAT_EQ(X(), 5);
    EXPECT_LT(t.LocalPosition().y, 5);
    EXPECT_FALSE(h1.IsActive());
    h1.Kill(true); // dead handle: nothing
    EXPECT_EQ(a, 1);
}

TEST_F(TweenTest, DestroyedTargetEndsSilently) {
    int completes = 0;
    TweenLocalPositionX(t, 5, 0.3f).OnComplete([&] { ++completes; });
    float value = 0;
    SceneObject& other = CreateObject("O");
    // This tween works through a getter and a setter, so the object passed first is what ties its
    // life to a target.
    TweenFloat(
        &other, [&] { return value; }, [&](float v) { value = v; }, 1, 0.3f)
        .OnComplete([&] { ++completes; });
    // One step of three puts both tweens in mid-run before their targets go.
    world.Step(0.1f);
    Destroy(obj);
    Destroy(other);
    Steps(5);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(ActiveTweenCount(), 0);
}

TEST_F(TweenTest, HandlesStaySafeWhenSlotsAreReused) {
    TweenHandle old = TweenLocalPositionX(t, 1, 0.1f);
    Steps(2);
    EXPECT_FALSE(old.IsActive());
    TweenHandle fresh = TweenLocalPositionY(t, 1, 1.0f);
    // The rest proves something only if the slot really was reused, so that is checked first.
    EXPECT_EQ(fresh.Slot(), old.Slot());
    // Both calls go through a stale handle and must not reach the new tenant: the kill would end
    // it, and the delay would hold y at 0 in the step below.
    old.Kill();
    old.SetDelay(10);
    EXPECT_TRUE(fresh.IsActive());
    world.Step(0.1f);
    EXPECT_GT(t.LocalPosition().y, 0);
}

TEST_F(TweenTest, TimelineRunsLinearlyAndInnerTweensKeepTheirEase) {
    std::vector<std::string> seen;
    Timeline tl;
    // Append puts a part at the end and Join starts it with the part before, so x runs from 0 to 1
    // s, y from 0 to 0.5 s, the callback sits at 1 s and x returns by 2 s. The start callback is
    // added last but placed at 0, so it fires first.
    tl.Append(TweenLocalPositionX(t, 10, 1.0f)) // OutQuad inside
        .Join(TweenLocalPositionY(t, 4, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { seen.push_back("after-first"); })
        .Append(TweenLocalPositionX(t, 0, 1.0f).SetEase(Ease::Linear))
        .InsertCallback(0.0f, [&] { seen.push_back("start"); });
    tl.Handle().OnComplete([&] { seen.push_back("done"); });
    EXPECT_FLOAT_EQ(tl.Duration(), 2.0f);
    Steps(5);
    EXPECT_NEAR(X(), 7.5f, 1e-3); // OutQuad at 0.5, not eased twice
    EXPECT_NEAR(t.LocalPosition().y, 4, 1e-4);
    Steps(10);
    EXPECT_NEAR(X(), 5, 1e-3); // second move, linear, from where the first ended
    Steps(5);
    EXPECT_NEAR(X(), 0, 1e-4);
    EXPECT_EQ(seen, (std::vector<std::string>{"start", "after-first", "done"}));
    EXPECT_EQ(ActiveTweenCount(), 0);
}

// Starts its tween from inside a frame's update. The done flag matters, since without it each
// frame would start another.
struct Starter : Component {
    Transform* target = nullptr;
    bool done = false;
    void Update() override {
        if (done)
            return;
        done = true;
        TweenLocalPositionX(*target, 1, 0.2f).SetEase(Ease::Linear);
    }
};

TEST_F(TweenTest, ATweenStartedDuringAFrameAdvancesFromTheNextFrame) {
    obj.AddComponent<Starter>().target = &t;
    world.Step(0.1f);
    // The new tween takes no part in the step that made it; the next one covers 0.1 of 0.2, hence
    // a half.
    EXPECT_FLOAT_EQ(X(), 0);
    world.Step(0.1f);
    EXPECT_NEAR(X(), 0.5f, 1e-5);
}

TEST_F(TweenTest, YoyoLoopsGoThereAndBackThenComplete) {
    int completes = 0;
    // Each loop takes 0.2, so the pair lasts 0.4: up to 1, back through 0.5 at 0.3, and one
    // completion at the end of the second loop.
    TweenLocalPositionX(t, 1, 0.2f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++completes; });
    Steps(2);
    EXPECT_NEAR(X(), 1, 1e-4);
    Steps(1);
    EXPECT_NEAR(X(), 0.5f, 1e-4);
    Steps(1);
    EXPECT_NEAR(X(), 0, 1e-4);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, ColourStepsAccumulateUnclamped) {
    Color c{0, 0, 0, 1};
    // Red has to pass 1 to reach its goal of 2; a clamp at any step would stop it short.
    TweenColor(
        &obj, [&] { return c; }, [&](Color v) { c = v; }, Color{2, 0, 0, 1}, 1)
        .SetEase(Ease::Linear);
    Steps(10);
    EXPECT_NEAR(c.r, 2, 1e-4);
}

} // namespace
