/*
 * Starts the built dollhouse executable as a separate process and judges it from outside, by exit
 * status, error text and the files it writes. The fixture provides a scene of two objects and the
 * arguments shared by the runs. Most tests go through RunApp, which blocks until the program ends;
 * the signal test forks by itself because it needs the process id while the program runs. Status 2
 * stands for bad usage, and status 1 for a run that fails on its scene or its dump.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;

namespace {

using system_support::DollhouseBinary;
using system_support::ExitStatus;

// The arguments pass through a shell unquoted, so a caller must quote what the shell would drop,
// as '' for an empty value. Error output goes to a file named after this process's id, which is
// read back only when `err` is given and removed either way.
int RunApp(const std::string& args, std::string* err = nullptr) {
    const fs::path errFile = fs::temp_directory_path() / ("dollhouse-err-" + std::to_string(getpid()));
    const std::string cmd = DollhouseBinary().string() + " " + args + " 2>" + errFile.string() + " >/dev/null";
    const int rc = std::system(cmd.c_str());
    if (err) {
        std::ifstream in(errFile);
        err->assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(errFile);
    // std::system returns a wait status, not the exit code itself, hence the conversion.
    return ExitStatus(rc);
}

class HeadlessAppTest : public system_support::ScratchGameTest {
protected:
    HeadlessAppTest() : ScratchGameTest("app") {}

    void SetUp() override {
        ScratchGameTest::SetUp();
        WriteContent("scenes/01_Test.json", R"({"objects": [{"name": "Root", "transform": {"position": [1, 2, 0]},
                  "children": [{"name": "Child", "active": false}]}]})");
        base_ = HeadlessArgs();
    }
    std::string base_;
};

TEST_F(HeadlessAppTest, RunsAScriptAndWritesADump) {
    std::ofstream(dir_ / "s.txt") << "# a tap then a second\ntap 100 100\nwait 1\ndump mid\n";
    const fs::path dump = dir_ / "out" / "final.json";
    fs::create_directories(dump.parent_path());
    ASSERT_EQ(RunApp(base_ + " --scene 01_Test --script " + (dir_ / "s.txt").string() + " --frames 3 --size 800x600" +
                     " --safe-area 10,0,780,600 --dump " + dump.string()),
              0);
    std::ifstream in(dump);
    nlohmann::json d = nlohmann::json::parse(in);
    // The tap takes 2 frames, the one-second wait 60 and --frames adds 3, which makes 65; the
    // script's comment and its dump take none. At 60 frames a second that is a time of about 1.083
    // s.
    EXPECT_EQ(d["frame"], 2 + 60 + 3);
    EXPECT_NEAR(d["time"].get<double>(), 65.0 / 60, 1e-3);
    EXPECT_EQ(d["screen"]["size"], nlohmann::json::array({800, 600}));
    EXPECT_EQ(d["screen"]["safeArea"], nlohmann::json::array({10, 0, 780, 600}));
    EXPECT_EQ(d["scenes"][0]["name"], "01_Test");
    // The child is inactive in the scene, so this also shows that inactive objects are dumped,
    // after their parent.
    EXPECT_EQ(d["objects"][1]["path"], "Root/Child");
    for (const char* key : {"frame", "time", "screen", "scenes", "objects", "prefs", "log"})
        EXPECT_TRUE(d.contains(key));
    // A dump named in the script lands beside the file given with --dump.
    EXPECT_TRUE(fs::exists(dump.parent_path() / "mid.json"));
}

TEST_F(HeadlessAppTest, MalformedScriptStopsWithItsLineNumberAndStatusTwo) {
    std::ofstream(dir_ / "bad.txt") << "wait 1\n\nfly 1 2\n";
    std::string err;
    EXPECT_EQ(RunApp(base_ + " --scene 01_Test --script " + (dir_ / "bad.txt").string(), &err), 2);
    EXPECT_NE(err.find("line 3"), std::string::npos) << err;
    EXPECT_EQ(RunApp(base_ + " --frames many"), 2);
    // A missing scene is a failure of the run, not of the command line, hence 1 instead of 2.
    EXPECT_EQ(RunApp(base_ + " --scene NoSuchScene --frames 1"), 1);
}

// Every number a flag gives is range-checked before it becomes an int; every path flag needs a value; an output
// folder that cannot be made and a script that is not a file are usage errors.
TEST_F(HeadlessAppTest, BadFlagsAreUsageErrorsWithStatusTwo) {
    std::ofstream(dir_ / "plain") << "x";
    fs::create_directories(dir_ / "folder");
    // The numbers fail in different ways: inf and nan are valid text for a floating-point parser,
    // 1e10 is beyond a 32-bit int, 1e39 is beyond a float, and the long digit strings overflow 64
    // bits. In the last two rows "plain" is an ordinary file, so it can neither serve as a folder
    // nor contain one.
    const std::string bad[] = {
        "--size nanxnan",
        "--size infx720",
        "--size 1e10x720",
        "--size 0x720",
        "--window infx720",
        "--window 1280x-5",
        "--seconds inf",
        "--seconds nan",
        "--seconds 1e300",
        "--frames 99999999999999999999",
        "--frames -3",
        "--seed 99999999999999999999999",
        "--safe-area nan,0,10,10",
        "--safe-area 0,0,1e39,10",
        "--data-dir ''",
        "--content ''",
        "--dump ''",
        "--script " + (dir_ / "folder").string(),
        "--shots " + (dir_ / "plain" / "shots").string(),
        "--shots " + (dir_ / "plain").string(),
    };
    for (const std::string& flags : bad) {
        std::string err;
        EXPECT_EQ(RunApp(base_ + " --scene 01_Test " + flags, &err), 2) << flags;
        EXPECT_NE(err.find("dollhouse: "), std::string::npos) << flags << ": " << err;
    }
    // The same kinds of flags with good values must pass, which shows that the refusals above come
    // from the values.
    EXPECT_EQ(RunApp(base_ + " --scene 01_Test --size 640x480 --window 320x240 --seconds 0.05"), 0);
}

TEST_F(HeadlessAppTest, ADumpThatCannotBeWrittenFailsTheRun) {
    std::ofstream(dir_ / "plain") << "x";
    std::string err;
    // "plain" is a file, so no path below it can be opened, whatever the user's permissions.
    EXPECT_EQ(RunApp(base_ + " --scene 01_Test --dump " + (dir_ / "plain" / "out.json").string(), &err), 1);
    EXPECT_NE(err.find("dump"), std::string::npos) << err;
    // The script's own dump also goes beside the --dump path, so here it cannot be written either.
    std::ofstream(dir_ / "s.txt") << "dump fine\n";
    EXPECT_EQ(RunApp(base_ + " --scene 01_Test --script " + (dir_ / "s.txt").string() + " --dump " +
                     (dir_ / "plain" / "out.json").string()),
              1);
}

// Under `timeout` or `kill` a headless run stops at once and saves the preferences, as a closed window does.
TEST_F(HeadlessAppTest, TermAndInterruptStopAHeadlessRunCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // Files left by the SIGTERM round would otherwise satisfy the checks of the SIGINT round,
        // or signal too early that the script is running.
        fs::remove_all(dir_ / "data");
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        std::ofstream(dir_ / "long.txt") << "dump started\nwait 3000\n";
        // With exec the game replaces the shell and keeps its process id, so the signal sent to
        // `pid` reaches the game and not a shell waiting for it.
        const std::string cmd = "exec " + DollhouseBinary().string() + " " + base_ + " --scene 01_Test --script " +
                                (dir_ / "long.txt").string() + " --seconds 3000 --dump " +
                                (dir_ / "out" / "final.json").string() + " >/dev/null 2>&1";
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must never return into the test program. If execl fails, _exit ends it without
        // running the exit handlers copied from the parent.
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The first dump shows the script is running; stop it then.
        for (int i = 0; i < 1200 && !fs::exists(dir_ / "out" / "started.json"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The loop above gives up after 1200 polls of 50 ms, which is 60 s.
        ASSERT_TRUE(fs::exists(dir_ / "out" / "started.json"));
        ::kill(pid, sig);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 600 && !ended; ++i) { // at most 60 s
            // With WNOHANG, waitpid returns 0 while the game still runs and its id once it has
            // ended and `status` is filled in.
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Kills and reaps a game that ignored the signal before the assertion below leaves the
        // test, so that it does not run on.
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(ended) << "the run went on after the signal";
        // The game must exit by itself with 0; a process ended by the signal's default action
        // fails WIFEXITED.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(fs::exists(dir_ / "data" / "prefs.json")) << "prefs were not saved on the way out";
        EXPECT_TRUE(fs::exists(dir_ / "out" / "final.json")) << "the closing dump was not written";
    }
}

} // namespace
