// The real game headless: from the splash into the house, a scroll, a door into the room scene and the exit door
// back, with a screenshot of each step; and a storey chosen in one run of the executable shown in the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/context.h"
#include "tests/system/headless_run.h"
#include "tests/system/system_support.h"

namespace fs = std::filesystem;

namespace {

using system_support::DollhouseBinary;
using system_support::ExitStatus;
using system_support::ShotsDir;

std::string ContentDir() {
    const std::string& dir = engine::CurrentContext().contentDir;
    return !dir.empty() ? dir : DOLLHOUSE_SOURCE_DIR "/content";
}

class HouseFlow : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dollhouse-flow-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    nlohmann::json Run(const std::string& script, const std::string& extra = {}) {
        std::ofstream(dir_ / "script.txt") << script;
        const fs::path dump = dir_ / "final.json";
        fs::remove(dump);
        const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + DollhouseBinary().string() +
                                " --headless --content " + ContentDir() + " " + extra + " --data-dir " +
                                (dir_ / "data").string() + " --script " + (dir_ / "script.txt").string() + " --shots " +
                                ShotsDir().string() + " --dump " + dump.string() + " >" + (dir_ / "out.txt").string() +
                                " 2>&1";
        const int rc = std::system(cmd.c_str());
        EXPECT_EQ(ExitStatus(rc), 0) << cmd;
        std::ifstream in(dump);
        if (!in)
            return {};
        return nlohmann::json::parse(in);
    }
    // The dumped object at `path`; an empty object (no "active", no "world") when it is missing.
    static const nlohmann::json* Object(const nlohmann::json& dump, const std::string& path) {
        static const nlohmann::json missing = {{"active", false}, {"world", {0, 0, 0}}};
        if (dump.contains("objects"))
            for (const auto& o : dump["objects"])
                if (o["path"] == path)
                    return &o;
        ADD_FAILURE() << "no object " << path << " in the dump";
        return &missing;
    }
    // The shared dump readers.
    static std::string ActiveScene(const nlohmann::json& dump) {
        return system_support::HeadlessRun::ActiveScene(dump);
    }
    static int Pref(const nlohmann::json& dump, const std::string& key) {
        return system_support::HeadlessRun::Pref(dump, key);
    }

    fs::path dir_;
};

// 1280x720 under the fitted camera (13 units wide): 98.46 pixels a unit, y 2.25 at the middle of the screen.
TEST_F(HouseFlow, SplashHouseScrollDoorRoomAndBack) {
    const std::string script = R"(wait 0.5
shot flow_01_splash
dump splash
wait 3
shot flow_02_house
drag 1100 600 300 600 0.5
wait 0.3
drag 1100 600 300 600 0.5
wait 0.3
drag 1100 600 300 600 0.5
wait 0.3
drag 1100 600 300 600 0.5
wait 1.5
drag 600 600 640 600 0.2
wait 1
shot flow_03_hall
dump hall
tap 925 296
wait 0.3
shot flow_04_cover
wait 3
shot flow_05_room
dump room
tap 1181 296
wait 3
shot flow_06_back
)";
    const nlohmann::json d = Run(script);
    ASSERT_FALSE(d.is_null());
    const fs::path shots = ShotsDir();
    for (const char* s :
         {"flow_01_splash", "flow_02_house", "flow_03_hall", "flow_04_cover", "flow_05_room", "flow_06_back"})
        EXPECT_TRUE(fs::exists(shots / (std::string(s) + ".png"))) << s;

    const auto read = [&](const char* name) {
        std::ifstream in(dir_ / (std::string(name) + ".json")); // named dumps go beside the final one
        return nlohmann::json::parse(in);
    };
    EXPECT_EQ(ActiveScene(read("splash")), "01_Splash");
    const nlohmann::json hall = read("hall");
    EXPECT_EQ(ActiveScene(hall), "02_Main");
    // Scrolled past the right limit; the last short drag is ignored out there and its release brings the camera
    // back one unit inside the limit, where the hall fills the view.
    EXPECT_NEAR((*Object(hall, "Main Camera"))["world"][0].get<double>(), 32.5, 0.05);
    const nlohmann::json room = read("room");
    EXPECT_EQ(ActiveScene(room), "05_Room");
    EXPECT_EQ(Pref(room, "currentRoom"), 2);
    for (const char* r : {"Rooms/Garden", "Rooms/Garage", "Rooms/Piano"})
        EXPECT_FALSE((*Object(room, r))["active"].get<bool>()) << r;
    EXPECT_TRUE((*Object(room, "Rooms/MusicRoom"))["active"].get<bool>());

    EXPECT_EQ(ActiveScene(d), "02_Main");
    EXPECT_TRUE((*Object(d, "House/DownStairs"))["active"].get<bool>());
    EXPECT_FALSE((*Object(d, "House/UpStairs"))["active"].get<bool>());
    EXPECT_FALSE((*Object(d, "Persistent/TransitionCanvas/Mask/Cover"))["active"].get<bool>());
    int transitions = 0, completed = 0, salir = 0;
    for (const auto& line : d["log"]) {
        transitions += line == "Transition";
        completed += line == "Completed";
        salir += line == "Salir";
    }
    EXPECT_EQ(transitions, 2) << d["log"].dump(1);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(salir, 1);
}

TEST_F(HouseFlow, StoreyChosenInOneRunIsShownInTheNext) {
    // The up button sits in the top-right corner: 88 px square, 24 px in.
    // After the start-up card, which takes every touch while it shows.
    const nlohmann::json first = Run("wait 2.2\ntap 1212 652\nwait 0.2\n", "--scene 02_Main");
    ASSERT_FALSE(first.is_null());
    EXPECT_EQ(Pref(first, "Downstairs"), 1);
    const nlohmann::json second = Run("wait 0.2\nshot flow_07_upstairs_after_restart\n", "--scene 02_Main");
    ASSERT_FALSE(second.is_null());
    EXPECT_TRUE((*Object(second, "House/UpStairs"))["active"].get<bool>());
    EXPECT_FALSE((*Object(second, "House/DownStairs"))["active"].get<bool>());
    EXPECT_NEAR((*Object(second, "Main Camera"))["world"][1].get<double>(), 9.75, 1e-3);
}

TEST_F(HouseFlow, PianoPlaysUnderTheFingerAndItsBackArrowReturnsHome) {
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "data" / "prefs.json") << R"({"currentRoom": 3})";
    const nlohmann::json d = Run(R"(wait 0.3
down 80 330
drag 80 330 1200 330 1.5
shot flow_08_piano
up 1200 330
wait 0.1
dump piano
tap 1212 652
wait 2.5
)",
                                 "--scene 05_Room");
    ASSERT_FALSE(d.is_null());
    std::ifstream in(dir_ / "piano.json");
    const nlohmann::json piano = nlohmann::json::parse(in);
    int notes = 0;
    for (const auto& o : piano["objects"])
        if (o["path"].get<std::string>().starts_with("Rooms/Piano/ParticleZone/")) {
            ++notes;
            EXPECT_EQ(o["world"][2].get<double>(), 0);
        }
    EXPECT_EQ(notes, 25) << "one note for each of the 25 keys crossed";
    EXPECT_EQ(ActiveScene(d), "02_Main");
}

} // namespace
