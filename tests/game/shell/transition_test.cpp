/*
 * Tests the covered scene change: a cover drops over the screen, the new scene loads behind it,
 * the cover rises and one interstitial is requested. The fixture loads scene A with the persistent
 * root, writes B, C and D as targets, and listens to the ad log to count requests and note the
 * state in which they arrive. The tests start transitions, step frames until a given phase, and
 * check cover height, active scene, log lines and ad count. Overlapping requests are tried in the
 * different phases and must end on the scene asked for last.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/rect_transform.h"
#include "game/shell/transition.h"
#include "tests/game/house/house_world.h"

namespace {

using housetest::HouseWorld;
using housetest::PersistentRoot;
using Phase = Transition::Phase;

class TransitionTest : public HouseWorld {
protected:
    void SetUp() override {
        HouseWorld::SetUp();
        // The 0.5 passed to the root is the transition speed the tests count on: half a second, or
        // 30 frames, in each direction.
        SceneFile("A", R"({"objects": [)" + PersistentRoot(0.5f) + R"(, {"name": "InA"}]})");
        for (const char* s : {"B", "C", "D"})
            SceneFile(s, std::string(R"({"objects": [{"name": "In)") + s + R"("}]})");
        Load("A");
        Frames(2);
        token_ = AdmobAdsManager::OnLogSent.Subscribe([this](const std::string&, AdmobAdsManager::AdLogContext c) {
            if (c != AdmobAdsManager::AdLogContext::INTERSTITIAL)
                return;
            ++adRequests_;
            // The request comes after the new scene is active, as the cover starts to rise.
            completedBeforeAd_ = completedBeforeAd_ && log_.Contains("Completed");
            // Both flags are combined with their old value, so one request at a wrong moment
            // leaves them false for the rest of the test.
            risingAtAd_ = risingAtAd_ && T().CurrentPhase() == Phase::Uncovering;
        });
    }
    void TearDown() override {
        // The handler captures this fixture while the event is static, so it must be removed
        // before the fixture goes away.
        AdmobAdsManager::OnLogSent.Unsubscribe(token_);
        HouseWorld::TearDown();
    }
    Transition& T() { return *Transition::Instance; }
    engine::SceneObject& Cover() { return *T().background; }
    // Height of the cover: 1000 is its start above the screen and 0 is fully down.
    float CoverY() { return Cover().GetTransform().LocalPosition().y; }
    int Count(const std::string& line) {
        const auto lines = log_.Texts();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // False when the frame limit of FramesUntil runs out before the phase returns to Idle.
    bool UntilIdle() {
        return FramesUntil([&] { return T().CurrentPhase() == Phase::Idle; }) >= 0;
    }

    engine::LogCapture log_;
    engine::ListenerToken token_ = 0;
    int adRequests_ = 0;
    // They start out true and would stay true without any request, so they mean something only
    // next to a check of adRequests_.
    bool completedBeforeAd_ = true, risingAtAd_ = true;
};

TEST_F(TransitionTest, CoverDropsEasingOutAndRisesEasingIn) {
    // Half a second each way from 1000: a quarter second in, ease-out has come 750 down, ease-in 250 up.
    T().TransitionScene("B");
    Frames(15);
    // Fifteen frames are half of the way: ease-out gives 1 - 0.5 * 0.5 = 0.75, so 1000 - 750 =
    // 250. The cover moves about 33 units per frame at this point, so a tolerance of 40 allows for
    // roughly one frame of offset.
    EXPECT_NEAR(CoverY(), 250, 40) << "the drop";
    ASSERT_GE(FramesUntil([&] { return T().CurrentPhase() == Phase::Uncovering; }), 0);
    Frames(15);
    EXPECT_NEAR(CoverY(), 250, 40) << "the rise";
    EXPECT_TRUE(UntilIdle());
}

TEST_F(TransitionTest, CoverDropsLoadsRisesAndAsksForOneInterstitial) {
    EXPECT_FALSE(Cover().ActiveSelf()) << "hidden from the first frame";
    T().TransitionScene("B");
    EXPECT_TRUE(Cover().ActiveSelf());
    EXPECT_FLOAT_EQ(CoverY(), 1000);
    EXPECT_EQ(Count("Transition"), 1);
    Frames(15);
    EXPECT_GT(CoverY(), 0);
    EXPECT_LT(CoverY(), 1000);
    EXPECT_EQ(ActiveName(), "A") << "nothing loads while the cover drops";
    const int down = FramesUntil([&] { return T().CurrentPhase() != Phase::Covering; });
    // The 15 frames already stepped count towards the drop, so the sum is compared with 30 frames,
    // give or take two.
    EXPECT_NEAR(15 + down, 30, 2) << "half a second at transitionSpeed 0.5";
    EXPECT_FLOAT_EQ(CoverY(), 0);
    const int loaded = FramesUntil([&] { return T().CurrentPhase() == Phase::Uncovering; });
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(ActiveName(), "B");
    EXPECT_EQ(Count("Completed"), 1);
    EXPECT_EQ(adRequests_, 1);
    const int rise = FramesUntil([&] { return T().CurrentPhase() == Phase::Idle; });
    EXPECT_NEAR(rise, 30, 2);
    EXPECT_FALSE(Cover().ActiveSelf());
    EXPECT_EQ(adRequests_, 1) << "one request per transition";
    EXPECT_TRUE(completedBeforeAd_);
    EXPECT_TRUE(risingAtAd_);

    // A later change starts from the top again.
    T().TransitionScene("C");
    // Checked with no frame in between, so TransitionScene itself must put the cover back at the
    // top.
    EXPECT_FLOAT_EQ(CoverY(), 1000);
    ASSERT_TRUE(UntilIdle());
    EXPECT_EQ(ActiveName(), "C");
    EXPECT_EQ(adRequests_, 2);
}

// One overlap: the phase in which the second request arrives, the scene it names, and how many
// completions and ad requests the two calls give together.
struct Overlap {
    Phase secondDuring;
    const char* second;
    int completed, ads;
};

class Overlapping : public TransitionTest, public ::testing::WithParamInterface<Overlap> {};

TEST_P(Overlapping, EndsOnTheLastRequestedScene) {
    const Overlap c = GetParam();
    T().TransitionScene("B");
    ASSERT_GE(FramesUntil([&] { return T().CurrentPhase() == c.secondDuring; }), 0);
    if (c.secondDuring == Phase::Covering)
        Frames(10);
    T().TransitionScene(c.second);
    bool roseEarly = false;
    for (int i = 0; i < 600 && T().CurrentPhase() != Phase::Idle; ++i) {
        Frames(1);
        // The Uncovering case is left out because there the cover is already rising over B when
        // the request for C arrives.
        if (T().CurrentPhase() == Phase::Uncovering && ActiveName() != c.second && c.secondDuring != Phase::Uncovering)
            roseEarly = true;
    }
    EXPECT_EQ(T().CurrentPhase(), Phase::Idle);
    EXPECT_EQ(ActiveName(), c.second);
    EXPECT_FALSE(roseEarly) << "the cover stays down until the latest scene is active";
    EXPECT_FALSE(Cover().ActiveSelf());
    EXPECT_EQ(Count("Completed"), c.completed);
    EXPECT_EQ(adRequests_, c.ads);
    // Both calls log their start, even when the second one replaces or repeats the first.
    EXPECT_EQ(Count("Transition"), 2);
    Frames(5);
    EXPECT_EQ(ActiveName(), c.second) << "no earlier load lands afterwards";
}

// A request during the drop or the load takes over the running transition, so one completion and
// one ad remain. During the rise, B has already completed and asked for its ad, so C adds a second
// of each.
INSTANTIATE_TEST_SUITE_P(Cases, Overlapping,
                         ::testing::Values(Overlap{Phase::Covering, "C", 1, 1}, Overlap{Phase::Loading, "C", 1, 1},
                                           Overlap{Phase::Loading, "B", 1, 1}, Overlap{Phase::Uncovering, "C", 2, 2}));

TEST_F(TransitionTest, ManyRequestsInARowEndOnTheLast) {
    for (const char* s : {"B", "C", "D", "B", "C"}) {
        T().TransitionScene(s);
        // Five requests seven frames apart span 35 frames, longer than the 30-frame drop. The
        // later ones can therefore meet another phase, which is why the ad count is checked as a
        // range.
        Frames(7);
    }
    ASSERT_TRUE(UntilIdle());
    EXPECT_EQ(ActiveName(), "C");
    EXPECT_LE(adRequests_, 2);
    EXPECT_GE(adRequests_, 1);
}

TEST_F(TransitionTest, UnknownSceneUncoversTheSceneOnShowWithoutAnAd) {
    T().TransitionScene("Nowhere");
    // Reaching Idle matters here: a load that fails must still lift the cover, or the player would
    // be left behind it.
    ASSERT_TRUE(UntilIdle());
    EXPECT_EQ(ActiveName(), "A");
    EXPECT_EQ(Count("Completed"), 0);
    EXPECT_EQ(adRequests_, 0);
    EXPECT_FALSE(Cover().ActiveSelf());
}

TEST_F(TransitionTest, SceneButtonUsesTheSameTransition) {
    engine::SceneObject& button = engine::CreateObject("Button");
    LoadScene& load = button.AddComponent<LoadScene>();
    load.sceneToLoad = "D";
    // Goes through the component's own entry point; the log and ad counts below match those of a
    // direct TransitionScene call.
    load.ChangeScene();
    ASSERT_TRUE(UntilIdle());
    EXPECT_EQ(ActiveName(), "D");
    EXPECT_EQ(Count("Transition"), 1);
    EXPECT_EQ(Count("Completed"), 1);
    EXPECT_EQ(adRequests_, 1);
}

} // namespace
