// The rating prompt across real restarts of the dollhouse executable: each run loads the shipped RatePrompt
// scene headless with its own preference store on disk, optionally taps an answer, and dumps its state.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/system/system_support.h"

// Starts the game as a child process, several times over one data directory, so that the only
// thing carried from run to run is what was saved on disk. Launch writes a small input script,
// waits for the child to end and turns its two state dumps into a Launched record. The tests then
// compare the visible prompt, the stored number and the log lines of successive runs. Because of
// this the order of launches within a test is part of what it checks.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Screen points (origin bottom left) of the prompt's answers on the default 1280x720 screen.
constexpr const char* kTapYes = "tap 360 260";
// Launch passes no size, so these points fit only the default screen and the present layout of the
// scene.
constexpr const char* kTapNo = "tap 640 260";
// The parents' gate that the store fallback opens: a wait for the failed review, then keys of its year pad.
constexpr const char* kGateAdult = "wait 0.3\ntap 440 290\ntap 740 190\ntap 640 190\ntap 840 190";    // 1980
// The tap at 100 600 lands outside the pad with only two digits entered. The last tap is at the
// place of the 8 and comes after the gate should have closed.
constexpr const char* kGateBackdrop = "wait 0.3\ntap 540 290\ntap 840 190\ntap 100 600\ntap 640 190"; // 2, 0, out
// Read with the keys of 1980 above: 540 290 is the 2, 840 190 the 0 and 740 190 the 9.
constexpr const char* kGateWrong = "wait 0.3\ntap 540 290\ntap 840 190\ntap 540 290\ntap 740 190";    // 2029
constexpr const char* kGateBack = "wait 0.3\nkey Escape";

// What one run left behind. A rated of -1 means that no number was stored or the run gave no dump,
// which keeps it apart from a real 0.
struct Launched {
    bool shownBeforeAnswer = false;
    int rated = -1;
    std::vector<std::string> log;
};

// The directory is named after the process id, so test processes running side by side do not share
// saved data. It is emptied before and after each test.
class RateRestartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dollhouse-rate-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One launch of the game; `answer` is a script line or empty.
    Launched Launch(const std::string& answer, const std::vector<std::string>& extraEnv = {}) {
        const fs::path script = dir_ / "script.txt";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the child starts. The first dump comes before the answer, and the final
        // wait leaves a second for its effects.
        std::ofstream(script) << "wait 0.1\ndump before\n" << answer << "\nwait 1\n";
        const std::string exe = system_support::DollhouseBinary().string();
        std::vector<std::string> args = {exe,          "--headless",
                                         "--scene",    "RatePrompt",
                                         "--content",  DOLLHOUSE_SOURCE_DIR "/content",
                                         "--data-dir", (dir_ / "data").string(),
                                         "--script",   script.string(),
                                         "--frames",   "2",
                                         "--dump",     (dir_ / "after.json").string()};
        const pid_t pid =
            system_support::SpawnQuiet(args, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, extraEnv);
        Launched run;
        if (pid < 0) {
            ADD_FAILURE() << "cannot start " << exe;
            return run;
        }
        // Waiting for the end of the child comes before reading, since the last dump is complete
        // only then.
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_EQ(system_support::ExitStatus(status), 0);
        // Parsing without exceptions turns a missing or broken dump into a discarded value, which
        // is reported below as a test failure.
        const auto before = nlohmann::json::parse(std::ifstream(dir_ / "before.json"), nullptr, false);
        const auto after = nlohmann::json::parse(std::ifstream(dir_ / "after.json"), nullptr, false);
        if (before.is_discarded() || after.is_discarded()) {
            ADD_FAILURE() << "no dump";
            return run;
        }
        // A dump without the prompt's object leaves the flag false, the same as a hidden prompt.
        for (const auto& o : before["objects"])
            if (o["path"] == "RateCanvas/Rate/PopUp")
                run.shownBeforeAnswer = o["active"].get<bool>();
        run.rated = after["prefs"].value("rated", -1);
        run.log = after["log"].get<std::vector<std::string>>();
        return run;
    }

    // Counts only lines that begin with the store address; rfind from position 0 is a test for a
    // prefix.
    static int OpenedLines(const Launched& run) {
        int n = 0;
        for (const auto& l : run.log)
            n += l.rfind("OpenURL: https://play.google.com/store/apps/details?id=", 0) == 0 ? 1 : 0;
        return n;
    }

    static bool Logged(const Launched& run, const std::string& line) {
        for (const auto& l : run.log)
            if (l == line)
                return true;
        return false;
    }

    fs::path dir_;
};

// The stored number runs 1, 0, 1, 1. A run that finds none or 0 stores 1 and shows nothing, a run
// that finds 1 shows the prompt, and the refusal sets it back to 0. Leaving the prompt unanswered,
// as the last run does, keeps the 1.
TEST_F(RateRestartsTest, NotNowStartsTheCycleAgain) {
    const Launched run1 = Launch("");
    EXPECT_FALSE(run1.shownBeforeAnswer);
    EXPECT_EQ(run1.rated, 1);
    const Launched run2 = Launch(kTapNo);
    EXPECT_TRUE(run2.shownBeforeAnswer);
    EXPECT_EQ(run2.rated, 0);
    const Launched run3 = Launch("");
    EXPECT_FALSE(run3.shownBeforeAnswer);
    EXPECT_EQ(run3.rated, 1);
    const Launched run4 = Launch("");
    EXPECT_TRUE(run4.shownBeforeAnswer);
    EXPECT_EQ(run4.rated, 1);
}

TEST_F(RateRestartsTest, YesEndsTheCycleAndAReviewErrorOpensTheStorePageThroughTheParentsGate) {
    // An unanswered first run brings the number to 1, so that the next run has a prompt to tap.
    Launch("");
    const Launched yes =
        Launch(std::string(kTapYes) + "\n" + kGateAdult, {"DOLLHOUSE_REVIEW_REQUEST_ERROR=NetworkError"});
    EXPECT_TRUE(yes.shownBeforeAnswer);
    EXPECT_EQ(yes.rated, 2);
    EXPECT_TRUE(Logged(yes, "Android Request flow operation error: NetworkError")) << testing::PrintToString(yes.log);
    EXPECT_EQ(OpenedLines(yes), 1) << testing::PrintToString(yes.log);
    // A 2 is final: a further run neither shows the prompt nor changes the number.
    const Launched later = Launch("");
    EXPECT_FALSE(later.shownBeforeAnswer);
    EXPECT_EQ(later.rated, 2);
}

TEST_F(RateRestartsTest, TheStoreFallbackStaysShutOnAWrongYearTheBackdropOrTheBackKey) {
    for (const char* gate : {kGateWrong, kGateBackdrop, kGateBack}) {
        // Each way of leaving the gate starts from an empty store; otherwise the 2 saved by the
        // previous Yes would keep the prompt hidden.
        fs::remove_all(dir_ / "data");
        Launch("");
        // Here the launch of the review fails, while the test above makes the request fail, so
        // both failures are seen to lead to the gate.
        const Launched yes = Launch(std::string(kTapYes) + "\n" + gate, {"DOLLHOUSE_REVIEW_LAUNCH_ERROR=NetworkError"});
        EXPECT_TRUE(yes.shownBeforeAnswer) << gate;
        EXPECT_TRUE(Logged(yes, "Android Request launch operation error: NetworkError")) << gate;
        EXPECT_EQ(OpenedLines(yes), 0) << gate << testing::PrintToString(yes.log);
    }
}

TEST_F(RateRestartsTest, ReviewSuccessOpensNothing) {
    Launch("");
    const Launched yes = Launch(kTapYes);
    EXPECT_EQ(yes.rated, 2);
    // Looks for any opened address, not just the store page that OpenedLines counts.
    for (const auto& l : yes.log)
        EXPECT_EQ(l.rfind("OpenURL", 0), std::string::npos) << l;
}

} // namespace
