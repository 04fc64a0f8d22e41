#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/data/content.h"
#include "engine/data/log.h"
#include "engine/data/prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DataDir();
        dir_ = fs::path(saved_) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        SetDataDir(dir_.string());
        Prefs::Reload();
    }
    void TearDown() override {
        SetDataDir(saved_);
        Prefs::Reload();
    }
    std::string saved_;
    fs::path dir_;
};

TEST_F(PrefsTest, AbsentOrOtherTypedKeysReadAsTheDefault) {
    EXPECT_EQ(Prefs::GetInt("Downstairs"), 0);
    EXPECT_EQ(Prefs::GetInt("Downstairs", 4), 4);
    EXPECT_FALSE(Prefs::HasKey("Downstairs"));
    Prefs::SetString("idioma", "Spanish");
    EXPECT_EQ(Prefs::GetInt("idioma", 9), 9);
    EXPECT_EQ(Prefs::GetString("idioma"), "Spanish");
    Prefs::DeleteKey("idioma");
    EXPECT_EQ(Prefs::GetString("idioma", "English"), "English");
}

TEST_F(PrefsTest, SavedValuesComeBackWithTheirTypes) {
    Prefs::SetInt("currentRoom", 3);
    Prefs::SetFloat("volume", 2.0f);
    Prefs::SetString("WgFZ^su8waxV8aDD4yU$g$Y", "x\"y");
    ASSERT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("currentRoom"), 3);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 2.0f); // a whole float stays a float
    EXPECT_EQ(Prefs::GetInt("volume", -1), -1);
    EXPECT_EQ(Prefs::GetString("WgFZ^su8waxV8aDD4yU$g$Y"), "x\"y");
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json"));
    for (auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename(), "prefs.json"); // no temp left
}

TEST_F(PrefsTest, UnreadableFileIsMovedAsideAndDefaultsAreUsed) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "prefs.json") << "{\"rated\": 1, broken";
    LogCapture log;
    EXPECT_EQ(Prefs::GetInt("rated", 0), 0);
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json.unreadable"));
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    Prefs::SetInt("rated", 1);
    EXPECT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("rated"), 1);
}

TEST_F(PrefsTest, AKillDuringSavingLeavesTheOldOrTheNewFileNeverATornOne) {
    // Each generation writes one big value made of a single repeated letter; a torn file would mix or cut them.
    Prefs::SetString("big", std::string(300000, 'a'));
    ASSERT_TRUE(Prefs::Save());
    for (int round = 0; round < 8; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0;; ++i) {
                Prefs::SetString("big", std::string(300000, static_cast<char>('b' + i % 20)));
                Prefs::Save();
            }
        }
        usleep(static_cast<useconds_t>(2000 + round * 1500));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(dir_ / "prefs.json");
        nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "round " << round;
        const std::string big = doc.value("big", std::string());
        ASSERT_EQ(big.size(), 300000u);
        EXPECT_EQ(big.find_first_not_of(big[0]), std::string::npos);
    }
}

} // namespace
