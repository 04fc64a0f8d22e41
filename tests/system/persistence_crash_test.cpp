// A child process that keeps saving preferences and the house state and appending analytics lines is killed
// (SIGKILL) at random
// moments, again and again on the same data folder. After every kill the preference file reads back as a whole
// document holding one consistent save that the next start reads back, leaving no temporary file behind, and every
// analytics line is a whole JSON object once a reopened service has appended to the file. DOLLHOUSE_SOAK=full kills
// it many more times.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/file_io.h"
#include "engine/data/prefs.h"
#include "game/house/house_state.h"
#include "game/house/house_store.h"
#include "services/analytics/analytics.h"
#include "tests/test_settings.h"

namespace fs = std::filesystem;

namespace {

// The child: every save writes a round number and a filler whose length depends on it, so a save mixed from two
// rounds shows as a mismatch; every event names its round.
[[noreturn]] void PlayAndSave(const fs::path& dir, int seed) {
    engine::LogHistory::SetEcho(false);
    engine::SetDataDir(dir.string());
    engine::Prefs::Reload();
    services::AnalyticsService analytics(dir / "analytics.jsonl");
    for (int round = engine::Prefs::GetInt("round") + 1;; ++round) {
        engine::Prefs::SetInt("round", round);
        engine::Prefs::SetString("filler", std::string(static_cast<size_t>((round * 7919 + seed) % 3000), 'x'));
        engine::Prefs::SetInt("fillerLength", (round * 7919 + seed) % 3000);
        engine::Prefs::Save();
        // The house state is written the same way its store writes it: atomically, the old file kept as backup.
        HouseSnapshot house;
        house.scenes["round" + std::to_string(round % 50)];
        engine::WriteFileAtomic((dir / "house.json").string(), SerializeHouse(house),
                                (dir / "house.json.bak").string());
        analytics.LogEvent("round", {{"number", std::to_string(round)}, {"text", std::string(200, 'y')}});
    }
}

TEST(PersistenceCrash, KilledWhileSavingAlwaysLeavesWholeFiles) {
    const bool full = TestSetting("DOLLHOUSE_SOAK") && std::string(TestSetting("DOLLHOUSE_SOAK")) == "full";
    const int kills = full ? 400 : 40;
    const fs::path dir = fs::temp_directory_path() / ("dollhouse-crash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 rng(424242);
    const std::string savedDataDir = engine::DataDir();
    engine::SetDataDir(dir.string());
    int lastRound = 0;
    for (int k = 0; k < kills; ++k) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            PlayAndSave(dir, k);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(500, 30000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";

        const fs::path prefs = dir / "prefs.json";
        if (!fs::exists(prefs))
            continue; // killed before its first save
        std::ifstream in(prefs);
        const auto doc = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "kill " << k << ": the preference file is torn";
        ASSERT_TRUE(doc.contains("round") && doc.contains("filler") && doc.contains("fillerLength")) << doc.dump();
        EXPECT_EQ(doc["filler"].get<std::string>().size(), doc["fillerLength"].get<size_t>()) << "kill " << k;
        EXPECT_GE(doc["round"].get<int>(), lastRound) << "kill " << k << ": a save went back in time";
        lastRound = doc["round"].get<int>();
        EXPECT_FALSE(fs::exists(dir / "prefs.json.unreadable")) << "kill " << k;

        // The next start reads that save and the house, and leaves no temporary file of the killed ones behind.
        engine::Prefs::Reload();
        EXPECT_EQ(engine::Prefs::GetInt("round"), doc["round"].get<int>()) << "kill " << k;
        // Always, as the game's start is: a kill during the very first house save leaves a temporary and no file.
        {
            engine::LogCapture log;
            {
                engine::World world;
                HouseStore store(world);
            }
            EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "kill " << k << ": " << log.Texts().front();
        }
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
                << "kill " << k << ": " << e.path().filename() << " survived the next start";
    }
    EXPECT_GT(lastRound, 0) << "no save ever finished";

    {
        // The next run's first event opens the file, which cuts a torn last line before appending.
        services::AnalyticsService reopened(dir / "analytics.jsonl");
        ASSERT_TRUE(reopened.LogEvent("reopened", {{"number", "0"}}));
    }
    std::ifstream lines(dir / "analytics.jsonl");
    std::string line;
    int count = 0;
    std::string last;
    while (std::getline(lines, line)) {
        last = line;
        const auto event = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(event.is_discarded()) << "line " << count + 1 << " is not whole: " << line.substr(0, 80);
        ++count;
    }
    EXPECT_GT(count, 1);
    EXPECT_NE(last.find("\"reopened\""), std::string::npos) << "the reopened service wrote nothing: " << last;
    engine::SetDataDir(savedDataDir);
    engine::Prefs::Reload();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
