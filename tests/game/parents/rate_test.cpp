/*
 * Follows the rating flow from the stored "rated" value to its outcome. A RatePopUp decides during
 * the Step after its creation whether to show, so "rated" must be set before that Step. Its
 * buttons write the answer back, and Yes also starts AndroidRate, whose routines request and then
 * launch the review. If either stage fails, the store page waits in ExitGate as a pending address
 * until a birth year is accepted.
 */
#include "game/parents/android_rate.h"
#include "game/parents/exit_gate.h"
#include "game/parents/rate_pop_up.h"
#include "game/play/game_manager.h"
#include "tests/game/support/game_fixture.h"

#include "engine/core/log.h"

namespace {

class RateTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Both instances are static and outlive a test, so they are cleared before the new
        // GameManager is added.
        GameManager::Instance = nullptr;
        AndroidRate::Instance = nullptr;
        engine::CreateObject("GameManager").AddComponent<GameManager>();
        engine::SystemInfo::SetApplicationId("com.example.dollhouse");
    }
    RatePopUp& MakePrompt() {
        auto& popUp = engine::CreateObject("PopUp");
        auto& prompt = engine::CreateObject("Rate").AddComponent<RatePopUp>();
        prompt.PopUp = &popUp;
        return prompt;
    }
    AndroidRate& MakeRate(services::ReviewSettings settings) {
        auto& rate = engine::CreateObject("AndroidRate").AddComponent<AndroidRate>();
        Step();
        // Replaced only after the Step, so setup done in the component's first frame can't
        // overwrite the configured manager.
        rate._reviewManager = std::make_unique<services::ReviewManager>(settings);
        return rate;
    }
    void RunUntilIdle(AndroidRate& rate) {
        // The real sleep gives work outside the frame loop time to finish. The cap of 600 passes
        // stops a stuck routine from hanging the test, and the caller's assertions must then catch
        // it.
        for (int i = 0; i < 600 && world_.RunningRoutineCount() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step();
        }
        (void)rate;
    }
};

TEST_F(RateTest, PromptIsConsideredOncePerRun) {
    engine::Prefs::SetInt("rated", 1);
    auto& first = MakePrompt();
    Step();
    EXPECT_TRUE(first.PopUp->ActiveSelf());
    first.No();
    EXPECT_FALSE(first.PopUp->ActiveSelf());
    EXPECT_EQ(engine::Prefs::GetInt("rated"), 0);
    // Back in the house scene in the same run: no second prompt, no second store.
    auto& again = MakePrompt();
    Step();
    EXPECT_FALSE(again.PopUp->ActiveSelf());
    EXPECT_EQ(engine::Prefs::GetInt("rated"), 0);
}

TEST_F(RateTest, NeverAndYesEndTheCycle) {
    engine::Prefs::SetInt("rated", 1);
    auto& prompt = MakePrompt();
    Step();
    prompt.NoMore();
    EXPECT_EQ(engine::Prefs::GetInt("rated"), 2);
    // With the per-run flag cleared, only the stored 2 can keep the next prompt hidden.
    GameManager::Instance->RateAsked = false;
    auto& later = MakePrompt();
    Step();
    EXPECT_FALSE(later.PopUp->ActiveSelf());
    EXPECT_EQ(engine::Prefs::GetInt("rated"), 2);
}

TEST_F(RateTest, YesStartsTheReviewAndASuccessOpensNothing) {
    auto& rate = MakeRate({});
    engine::Prefs::SetInt("rated", 1);
    auto& prompt = MakePrompt();
    Step();
    prompt.Yes();
    EXPECT_EQ(engine::Prefs::GetInt("rated"), 2);
    EXPECT_TRUE(rate.androidRateRequested);
    RunUntilIdle(rate);
    EXPECT_FALSE(rate.androidRateRequested);
    EXPECT_EQ(rate._reviewManager->LaunchCount(), 1);
    EXPECT_TRUE(engine::Application::OpenedUrls().empty());
}

TEST_F(RateTest, ReviewErrorsOpenTheStorePageOnlyThroughTheParentsGate) {
    const std::string page = "https://play.google.com/store/apps/details?id=com.example.dollhouse";
    auto& gate = engine::CreateObject("Gate").AddComponent<ExitGate>();
    {
        engine::LogCapture log;
        auto& rate = MakeRate({.requestError = services::ReviewErrorCode::NetworkError});
        rate.RateAndroid();
        RunUntilIdle(rate);
        EXPECT_TRUE(log.Contains("Android Request flow operation error: NetworkError"));
        EXPECT_EQ(rate._reviewManager->LaunchCount(), 0);
        // A failed request leaves this flag set, whereas a successful review clears it.
        EXPECT_TRUE(rate.androidRateRequested);
        EXPECT_TRUE(engine::Application::OpenedUrls().empty());
        ASSERT_TRUE(gate.IsOpen());
        EXPECT_EQ(gate.Pending(), page);
        // The digits form 1980, and the fourth one opens the page without a separate confirmation.
        for (int digit : {1, 9, 8, 0})
            gate.PutChar(digit);
        EXPECT_EQ(engine::Application::OpenedUrls(), std::vector<std::string>{page});
    }
    engine::Application::ClearOpenedUrls();
    // The first AndroidRate still exists; without this reset the next one would remove itself as a
    // duplicate.
    AndroidRate::Instance = nullptr;
    engine::LogCapture log;
    auto& rate = MakeRate({.launchError = services::ReviewErrorCode::PlayStoreNotFound});
    rate.RateAndroid();
    RunUntilIdle(rate);
    EXPECT_TRUE(log.Contains("Android Request launch operation error: PlayStoreNotFound"));
    ASSERT_TRUE(gate.IsOpen());
    // Closing the gate without an entry must drop the page unopened.
    gate.Close();
    EXPECT_TRUE(engine::Application::OpenedUrls().empty());
}

TEST_F(RateTest, SecondAndroidRateRemovesItself) {
    auto& first = engine::CreateObject("A").AddComponent<AndroidRate>();
    auto& secondObject = engine::CreateObject("B");
    secondObject.AddComponent<AndroidRate>();
    Step();
    EXPECT_EQ(AndroidRate::Instance.Get(), &first);
    // Only the duplicate component goes; the object that held it stays alive.
    EXPECT_EQ(secondObject.GetComponent<AndroidRate>(), nullptr);
    EXPECT_TRUE(secondObject.Alive());
}

} // namespace
