#include "game/parents/android_rate.h"
#include "game/parents/rate_pop_up.h"
#include "game/play/game_manager.h"
#include "tests/game/support/game_fixture.h"

#include "engine/data/log.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

class RateTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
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
        rate._reviewManager = std::make_unique<services::ReviewManager>(settings);
        return rate;
    }
    void RunUntilIdle(AndroidRate& rate) {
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

TEST_F(RateTest, ReviewErrorsOpenTheStorePage) {
    const std::string page = "https://play.google.com/store/apps/details?id=com.example.dollhouse";
    {
        engine::LogCapture log;
        auto& rate = MakeRate({.requestError = services::ReviewErrorCode::NetworkError});
        rate.RateAndroid();
        RunUntilIdle(rate);
        EXPECT_TRUE(log.Contains("Android Request flow operation error: NetworkError"));
        EXPECT_EQ(rate._reviewManager->LaunchCount(), 0);
        EXPECT_TRUE(rate.androidRateRequested);
        EXPECT_EQ(engine::Application::OpenedUrls(), std::vector<std::string>{page});
    }
    engine::Application::ClearOpenedUrls();
    AndroidRate::Instance = nullptr;
    engine::LogCapture log;
    auto& rate = MakeRate({.launchError = services::ReviewErrorCode::PlayStoreNotFound});
    rate.RateAndroid();
    RunUntilIdle(rate);
    EXPECT_TRUE(log.Contains("Android Request launch operation error: PlayStoreNotFound"));
    EXPECT_EQ(engine::Application::OpenedUrls(), std::vector<std::string>{page});
}

TEST_F(RateTest, SecondAndroidRateRemovesItself) {
    auto& first = engine::CreateObject("A").AddComponent<AndroidRate>();
    auto& secondObject = engine::CreateObject("B");
    secondObject.AddComponent<AndroidRate>();
    Step();
    EXPECT_EQ(AndroidRate::Instance.Get(), &first);
    EXPECT_EQ(secondObject.GetComponent<AndroidRate>(), nullptr);
    EXPECT_TRUE(secondObject.Alive());
}

// One run of the application for the restart test below: the prompt decides, the scripted answer is given,
// and what happened is written beside the preference file.
TEST_F(RateTest, ChildRun) {
    const char* answer = std::getenv("DOLLHOUSE_RATE_CHILD");
    if (!answer)
        GTEST_SKIP() << "runs only as a child of RatedCycleAcrossRestarts";
    engine::SetDataDir(std::getenv("DOLLHOUSE_DATA_DIR"));
    engine::Prefs::Reload();
    auto& prompt = MakePrompt();
    Step();
    const bool shown = prompt.PopUp->ActiveSelf();
    if (shown && std::string(answer) == "no")
        prompt.No();
    std::ofstream(std::string(std::getenv("DOLLHOUSE_DATA_DIR")) + "/shown") << (shown ? "shown" : "hidden");
    // No explicit save here: the prompt stores what it changes.
}

std::string RunChild(const std::filesystem::path& dataDir, const std::string& answer) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("DOLLHOUSE_DATA_DIR=" + dataDir.string());
    env.push_back("DOLLHOUSE_RATE_CHILD=" + answer);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=RateTest.ChildRun";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &quiet, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return "spawn failed";
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    std::ifstream in(dataDir / "shown");
    std::string result;
    in >> result;
    return result;
}

TEST_F(RateTest, RatedCycleAcrossRestarts) {
    if (std::getenv("DOLLHOUSE_RATE_CHILD"))
        GTEST_SKIP();
    const auto dir = dataDir_ / "runs";
    std::filesystem::create_directories(dir);
    EXPECT_EQ(RunChild(dir, "none"), "hidden"); // run 1 stores 1
    EXPECT_EQ(RunChild(dir, "no"), "shown");    // run 2 asks; not now stores 0
    EXPECT_EQ(RunChild(dir, "none"), "hidden"); // run 3 stores 1 again
    EXPECT_EQ(RunChild(dir, "none"), "shown");  // run 4 asks again
}

} // namespace
