// Bad house files, one case each: the shipped house loads over a data folder holding a prepared house.json (and
// maybe a backup); each case names the line the store must log and where the apple ends up: where the file put
// it, where the backup put it, or where the scene lays it out. Nothing crashes and no item rests outside the house.
// Also: a second run on the same folder reads the house but does not write it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/input_queue.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/screen.h"
#include "game/components.h"
#include "game/house/house_store.h"
#include "game/play/draggable.h"
#include "tests/fixture.h"
#include "tests/game_singletons.h"
#include "tests/system/system_support.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr const char* kApple = "House/DownStairs/Apple";

// The apple on the kitchen shelf, at local x `x`; `extra` goes into the item list after it.
std::string HouseWithApple(float x, const std::string& extra = {}, const std::string& position = {}) {
    const std::string pos = position.empty() ? "[" + std::to_string(x) + ", 0.22, 0]" : position;
    return R"({"version": 1, "scenes": {"02_Main": {"items": [{"path": "House/DownStairs/Apple",
        "parent": "House/DownStairs/KitchenShelf", "position": )" +
           pos + R"(, "rotation": 0, "scale": [1, 1, 1], "active": true, "sprites": []})" + extra + "]}}}";
}

const float kSavedX = 3.35f, kBackupX = 2.65f, kLayoutX = 2.2f; // world x of the apple in each outcome

class HouseFiles : public DollhouseTest {
protected:
    // Also the next launch in the middle of a test (TearDown, then SetUp).
    void SetUp() override {
        ResetState();
        dir_ = fs::temp_directory_path() / ("dollhouse-house-files-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
        system_support::PrepareLaunch((dir_ / "data").string(), 1280, 720);
    }
    void TearDown() override {
        store_.reset();
        world_.reset();
        std::error_code ec;
        fs::permissions(dir_ / "data" / "house.json", fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    fs::path File() const { return dir_ / "data" / "house.json"; }
    fs::path Backup() const { return dir_ / "data" / "house.json.bak"; }

    // Loads the house with the store on and lets it settle; the apple's world position.
    Vec3 LoadHouse() {
        world_ = std::make_unique<World>();
        store_ = std::make_unique<HouseStore>(*world_);
        auto loaded = Scenes::LoadNow("02_Main", LoadMode::Single);
        EXPECT_TRUE(loaded) << loaded.error();
        for (int i = 0; i < 30; ++i)
            world_->Step(1.0f / 60);
        Scene* scene = world_->ActiveScene();
        SceneObject* apple = nullptr;
        for (SceneObject* r : scene->RootObjects())
            for (Draggable* d : r->GetComponentsInChildren<Draggable>(true))
                if (d->Object().Name() == "Apple")
                    apple = &d->Object();
        EXPECT_NE(apple, nullptr);
        return apple ? apple->GetTransform().Position() : Vec3();
    }

    fs::path dir_;
    std::unique_ptr<World> world_;
    std::unique_ptr<HouseStore> store_;
};

enum class Outcome { Saved, Backup, Layout };

struct BadFile {
    const char* name;
    std::function<void(const fs::path& file)> make;
    bool withBackup;
    const char* line; // what the log line about the file says (after the file's name)
    Outcome outcome;
};

void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

TEST_F(HouseFiles, EachBadFileIsNamedOnceThenTheBackupThenTheLayout) {
    const std::string good = HouseWithApple(0.35f);
    const BadFile cases[] = {
        {"a good file", [&](const fs::path& f) { Write(f, good); }, false, nullptr, Outcome::Saved},
        {"truncated", [&](const fs::path& f) { Write(f, good.substr(0, good.size() / 2)); }, true,
         "not JSON (torn or corrupt); trying the backup", Outcome::Backup},
        {"truncated, no backup", [&](const fs::path& f) { Write(f, good.substr(0, good.size() / 2)); }, false,
         "not JSON (torn or corrupt); trying the backup", Outcome::Layout},
        {"empty", [&](const fs::path& f) { Write(f, ""); }, true, "empty; trying the backup", Outcome::Backup},
        {"not JSON", [&](const fs::path& f) { Write(f, "the house, as the child left it\n"); }, false,
         "not JSON (torn or corrupt)", Outcome::Layout},
        {"a newer version", [&](const fs::path& f) { Write(f, R"({"version": 2, "scenes": {}})"); }, true,
         "version 2 is newer than this game's 1", Outcome::Backup},
        {"wrong types",
         [&](const fs::path& f) {
             std::string t = good;
             t.replace(t.find("\"active\": true"), 14, "\"active\": \"yes\"");
             Write(f, t);
         },
         false, "/scenes/02_Main/items/0/active: not true or false", Outcome::Layout},
        {"an unknown object",
         [&](const fs::path& f) {
             Write(f, HouseWithApple(0.35f, R"(, {"path": "House/DownStairs/Unicorn", "parent": "", "position": [0,0,0],
                 "rotation": 0, "scale": [1,1,1], "active": true})"));
         },
         true, "02_Main: House/DownStairs/Unicorn is not a draggable of this scene; skipped", Outcome::Saved},
        {"a NaN position", [&](const fs::path& f) { Write(f, HouseWithApple(0, {}, "[NaN, 0.22, 0]")); }, true,
         "not JSON (torn or corrupt)", Outcome::Backup},
        {"an absurd position", [&](const fs::path& f) { Write(f, HouseWithApple(0, {}, "[1e300, 0.22, 0]")); }, false,
         "/scenes/02_Main/items/0/position: not a finite number in range", Outcome::Layout},
        {"a position outside the house", [&](const fs::path& f) { Write(f, HouseWithApple(0, {}, "[500, 0.22, 0]")); },
         true, "02_Main: House/DownStairs/Apple would rest outside the house", Outcome::Backup},
        {"a directory in its place", [&](const fs::path& f) { fs::create_directories(f); }, false,
         "a folder, not a file; trying the backup", Outcome::Layout},
        {"a FIFO in its place", [&](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, true,
         "not a regular file; trying the backup", Outcome::Backup},
        {"no permission",
         [&](const fs::path& f) {
             Write(f, good);
             fs::permissions(f, fs::perms::none);
         },
         true, "Permission denied; trying the backup", Outcome::Backup},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.make(File());
        if (c.withBackup)
            Write(Backup(), HouseWithApple(-0.35f));
        if (std::string(c.name) == "no permission" && ::access(File().c_str(), R_OK) == 0) {
            // The superuser reads any file: this case can only be shown as an ordinary user.
            fs::permissions(File(), fs::perms::owner_all);
            continue;
        }
        LogCapture log;
        const Vec3 apple = LoadHouse();
        const float want = c.outcome == Outcome::Saved ? kSavedX : c.outcome == Outcome::Backup ? kBackupX : kLayoutX;
        EXPECT_NEAR(apple.x, want, 0.02f);
        int lines = 0;
        for (const std::string& t : log.Texts())
            if (t.find("House: ") != std::string::npos)
                ++lines;
        if (!c.line) {
            EXPECT_EQ(lines, 0) << ::testing::PrintToString(log.Texts());
            continue;
        }
        const std::string named = (std::string(c.line).starts_with("02_Main") ? File().string() + ": " : "") + c.line;
        bool found = false;
        for (const std::string& t : log.Texts())
            found = found || (t.find(named) != std::string::npos &&
                              (t.find(File().string()) != std::string::npos || c.line[0] == '/'));
        EXPECT_TRUE(found) << "no line with \"" << named << "\" in " << ::testing::PrintToString(log.Texts());
        // One line for the file, and one more only when the backup was missing too (and so named).
        EXPECT_LE(lines, c.withBackup ? 1 : 2) << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), static_cast<size_t>(lines))
            << ::testing::PrintToString(log.Texts());
    }
}

TEST_F(HouseFiles, ASecondRunReadsTheHouseButNeverWritesIt) {
    Write(File(), HouseWithApple(0.35f));
    // Another run holds the lock.
    const int other = ::open((dir_ / "data" / "house.json.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    LogCapture log;
    const Vec3 apple = LoadHouse();
    EXPECT_NEAR(apple.x, kSavedX, 0.02f);
    EXPECT_TRUE(store_->ReadOnly());
    EXPECT_TRUE(log.Contains("house.json.lock is held by another run; this one shows the saved house but does not "
                             "save it"));
    const auto before = fs::last_write_time(File());
    store_->SaveNow();
    store_->Flush();
    EXPECT_EQ(store_->WritesStarted(), 0u);
    EXPECT_EQ(fs::last_write_time(File()), before);
    EXPECT_FALSE(fs::exists(Backup()));
    ::close(other);
    // With the lock free, the next run saves again.
    store_.reset();
    world_.reset();
    LoadHouse();
    EXPECT_FALSE(store_->ReadOnly());
    store_->SaveNow();
    store_->Flush();
    EXPECT_EQ(store_->WritesFinished(), 1u);
    EXPECT_TRUE(fs::exists(Backup())) << "the good file it replaced is kept";
}

} // namespace
