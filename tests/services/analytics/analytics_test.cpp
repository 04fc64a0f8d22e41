/*
 * Tests the analytics service: its asynchronous dependency check, its settings and the file of
 * JSON lines it appends events to. The file tests write through a service, in several cases then
 * through a second one on the same path, and read the result back line by line. Two of them fork,
 * so that a child can be killed or run into a file-size limit while the parent inspects what it
 * left behind.
 */
#include "services/analytics/analytics.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "tests/bounded_wait.h"

namespace fs = std::filesystem;
using services::AnalyticsService;
using services::DependencyStatus;

namespace {

// The process id keeps parallel runs apart. Whatever an earlier call with the same name left is
// deleted, so ask for a directory once per test if its files are to last.
fs::path FreshDir(const std::string& name) {
    const auto dir = fs::temp_directory_path() / ("dollhouse_analytics_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every line must end in a newline and parse on its own.
std::vector<nlohmann::ordered_json> ParseLines(const std::string& text) {
    std::vector<nlohmann::ordered_json> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        // Reports the failure without throwing, so the caller still gets the lines before the
        // fragment.
        if (nl == std::string::npos) {
            ADD_FAILURE() << "unterminated last line: " << text.substr(start);
            break;
        }
        // The ordered type keeps keys as they stand in the file, which lets a test check parameter
        // order. A line that is not valid JSON throws and so fails the test.
        out.push_back(nlohmann::ordered_json::parse(text.substr(start, nl - start)));
        start = nl + 1;
    }
    return out;
}

TEST(Analytics, DependencyCheckEndsOffThreadWithTheConfiguredStatus) {
    for (auto status : {DependencyStatus::Available, DependencyStatus::UnavailableMissing}) {
        AnalyticsService service(FreshDir("check") / "analytics.jsonl", {status, 20});
        // Carries the status and the id of the thread that delivered it back to the test together.
        std::promise<std::pair<DependencyStatus, std::thread::id>> got;
        service.CheckAndFixDependenciesAsync([&](DependencyStatus s) {
            got.set_value({s, std::this_thread::get_id()});
        });
        const auto [s, where] = testwait::ValueWithin(got.get_future());
        EXPECT_EQ(s, status);
        EXPECT_NE(where, std::this_thread::get_id());
    }
    EXPECT_STREQ(services::DependencyStatusName(DependencyStatus::UnavailableMissing), "UnavailableMissing");
    EXPECT_EQ(services::ParseDependencyStatus("UnavailableUpdating"), DependencyStatus::UnavailableUpdating);
    // Status names are case-sensitive.
    EXPECT_FALSE(services::ParseDependencyStatus("available").has_value());
}

TEST(Analytics, CheckDelayKnobIsClampedAndANonNumberKeepsTheDefault) {
    constexpr int kMax = services::AnalyticsSettings::kMaxCheckDelayMs;
    // Numbers are rounded and clamped to 0..kMax without a warning: 2.6 gives 3, -5 gives 0, and
    // inf counts as too large. Text that is not a number from first to last character gives 0 and
    // one warning; a leading space, a unit or an empty string is enough. An absent knob is not an
    // error.
    const struct {
        std::optional<std::string> knob;
        int delayMs;
        bool warns;
    } cases[] = {
        {std::nullopt, 0, false}, {"0", 0, false},
        {"250", 250, false},      {"2.6", 3, false},
        {"-5", 0, false},         {"-1e30", 0, false},
        {"600000", kMax, false},  {"600001", kMax, false},
        {"1e30", kMax, false},    {"99999999999999999999999999", kMax, false},
        {"inf", kMax, false},     {"abc", 0, true},
        {"12ms", 0, true},        {" 12", 0, true},
        {"nan", 0, true},         {"", 0, true},
    };
    for (const auto& c : cases) {
        const std::string label = c.knob ? "'" + *c.knob + "'" : "absent";
        engine::ServiceKnobs knobs;
        knobs.analyticsDelayMs = c.knob;
        // A valid status, so that a warning counted below can only come from the delay.
        knobs.analyticsStatus = "UnavailableMissing";
        engine::LogCapture log;
        const services::AnalyticsSettings s = services::AnalyticsSettings::FromKnobs(knobs);
        EXPECT_EQ(s.checkDelayMs, c.delayMs) << label;
        EXPECT_EQ(s.checkResult, DependencyStatus::UnavailableMissing) << label;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), c.warns ? 1u : 0u) << label;
    }
    engine::ServiceKnobs unknown;
    unknown.analyticsStatus = "available";
    // An unknown status must not pass for Available; it turns into UnavailableOther.
    EXPECT_EQ(services::AnalyticsSettings::FromKnobs(unknown).checkResult, DependencyStatus::UnavailableOther);
}

TEST(Analytics, ServiceDestroyedDuringTheCheckDoesNotCallBack) {
    bool called = false;
    {
        // The check would take a minute, so the scope ends while it is still pending. The
        // destructor has to give it up without calling back.
        AnalyticsService service(FreshDir("destroy") / "analytics.jsonl", {DependencyStatus::Available, 60000});
        service.CheckAndFixDependenciesAsync([&](DependencyStatus) { called = true; });
    }
    EXPECT_FALSE(called);
}

TEST(Analytics, EventsAreAppendedInOrderAsJsonLines) {
    // The "sub" directory does not exist yet, so the service has to create it before its first
    // write.
    const auto file = FreshDir("order") / "sub" / "analytics.jsonl";
    {
        AnalyticsService service(file);
        ASSERT_TRUE(service.LogEvent("open_room", "room", "3"));
        // The byte 0xff cannot occur in UTF-8, and nlohmann's dump throws on it by default. The
        // event must be written all the same. The keys are out of alphabetical order on purpose,
        // for the check on order below.
        ASSERT_TRUE(service.LogEvent("multi", {{"b", "2"}, {"a", "1"}, {"c", "\xff bad utf8"}}));
    }
    {
        AnalyticsService again(file); // a new run appends to the same file
        ASSERT_TRUE(again.LogEvent("second_run", "k", "v"));
    }
    const auto lines = ParseLines(ReadAll(file));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "open_room");
    EXPECT_EQ(lines[0]["params"], (nlohmann::ordered_json{{"room", "3"}}));
    EXPECT_EQ(lines[1]["event"], "multi");
    EXPECT_EQ(lines[1]["params"].size(), 3u);
    EXPECT_EQ(lines[1]["params"].begin().key(), "b") << "parameters keep their order";
    EXPECT_EQ(lines[2]["event"], "second_run");
    EXPECT_TRUE(lines[0]["time"].is_string());
}

TEST(Analytics, TornLastLineIsCutBeforeAppending) {
    const auto file = FreshDir("torn") / "analytics.jsonl";
    // One whole line and a fragment without a newline. The temporary stream closes at the end of
    // the statement, so both are in the file before the service opens it.
    std::ofstream(file, std::ios::binary) << "{\"event\":\"whole\"}\n{\"event\":\"to";
    {
        AnalyticsService service(file);
        ASSERT_TRUE(service.LogEvent("after", "p", "v"));
    }
    const auto lines = ParseLines(ReadAll(file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "whole");
    EXPECT_EQ(lines[1]["event"], "after");
}

TEST(Analytics, FileStaysReadableWhenTheWriterIsKilled) {
    const auto file = FreshDir("kill") / "analytics.jsonl";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AnalyticsService service(file);
        const std::string big(3000, 'x'); // long lines make a torn write likelier
        // Runs until the parent kills the process; there is no other way out of the loop.
        for (int i = 0;; ++i) {
            // The number stands in front of the padding, so the reader can check it as a prefix.
            service.LogEvent("tick", "n", std::to_string(i) + big);
        }
    }
    const bool grew = testwait::WaitUntil([&] {
        std::error_code ec;
        // On an error file_size returns the largest possible value, which would pass the size
        // test, so ec has to be checked too.
        return fs::file_size(file, ec) >= 200000 && !ec;
    });
    // The child is killed and reaped before any assertion, because a failing ASSERT returns and
    // would leave it writing.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(grew) << "the writer never reached 200 kB";

    // Readers take the '\n'-terminated lines; each of them is whole and in order.
    const std::string text = ReadAll(file);
    // Cuts off whatever follows the last newline. With no newline at all, npos + 1 wraps to 0 and
    // the result is empty.
    const std::string complete = text.substr(0, text.rfind('\n') + 1);
    const auto lines = ParseLines(complete);
    ASSERT_GT(lines.size(), 10u);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Line i must begin with the digits of i, which exposes a lost or swapped line.
        ASSERT_EQ(lines[i]["params"]["n"].get<std::string>().substr(0, std::to_string(i).size()), std::to_string(i));
    }
    // The next run repairs any torn tail and the whole file parses again.
    {
        AnalyticsService next(file);
        ASSERT_TRUE(next.LogEvent("next_run", "p", "v"));
    }
    const auto after = ParseLines(ReadAll(file));
    // Exactly one line more than before: the torn tail is gone and no whole line went with it.
    ASSERT_EQ(after.size(), lines.size() + 1);
    EXPECT_EQ(after.back()["event"], "next_run");
}

// A write that fails part-way (here a file-size limit standing in for a full disk) leaves no fragment for the next
// line to land after.
TEST(Analytics, AWriteThatFailsMidLineIsCutBackAtOnce) {
    const auto file = FreshDir("full") / "analytics.jsonl";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        AnalyticsService service(file);
        if (!service.LogEvent("first", "p", "v")) {
            // _exit leaves the forked child without running the test program's exit handlers. Each
            // code tells which step failed.
            _exit(1);
        }
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Leaves room for 40 more bytes, while the next event is over 500 long, so its write can
        // start but not finish. The hard limit stays as it was, which allows the soft one to be
        // raised again.
        const rlimit full{static_cast<rlim_t>(fs::file_size(file) + 40), limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
        if (service.LogEvent("lost", "p", std::string(500, 'x'))) {
            _exit(2); // reported as written
        }
        setrlimit(RLIMIT_FSIZE, &limit);
        // The same service must go on working once there is room again, without being reopened.
        _exit(service.LogEvent("after", "p", "v") ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const auto lines = ParseLines(ReadAll(file));
    // The failed event must leave no trace, so the line after it stands on its own.
    ASSERT_EQ(lines.size(), 2u) << ReadAll(file);
    EXPECT_EQ(lines[0]["event"], "first");
    EXPECT_EQ(lines[1]["event"], "after");
}

TEST(Analytics, UnwritableFileReportsFailure) {
    const auto dir = FreshDir("unwritable");
    // Opening a directory for writing fails even for root, whom file permissions would not stop.
    fs::create_directories(dir / "analytics.jsonl"); // a directory where the file should be
    AnalyticsService service(dir / "analytics.jsonl");
    EXPECT_FALSE(service.LogEvent("e", "p", "v"));
}

} // namespace
