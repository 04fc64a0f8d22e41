// The shipped scenes as the executable loads them: the splash's persistent root holds the shared managers, the
// house has its rooms, characters, items and props wired, the rooms scene has its rooms and the piano, and the
// back key leaves a room.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class SceneContents : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dollhouse-contents-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the game headless from `scene` through `script` and returns the final dump.
    json Run(const std::string& scene, const std::string& script) {
        return system_support::RunForDump(dir_, scene, script);
    }
    // How many objects carry each component type.
    static std::map<std::string, int> Census(const json& dump) {
        std::map<std::string, int> n;
        for (const json& o : dump.value("objects", json::array()))
            for (const json& c : o["components"])
                ++n[c.get<std::string>()];
        return n;
    }
    static std::string ActiveScene(const json& dump) {
        for (const json& s : dump.value("scenes", json::array()))
            if (s["active"].get<bool>())
                return s["name"];
        return {};
    }

    fs::path dir_;
};

TEST_F(SceneContents, SplashKeepsTheSharedManagersUnderThePersistentRoot) {
    const json d = Run("01_Splash", "wait 0.2\n");
    ASSERT_EQ(ActiveScene(d), "01_Splash");
    std::map<std::string, int> managers;
    for (const json& o : d["objects"])
        if (o["path"].get<std::string>().starts_with("Persistent"))
            for (const json& c : o["components"])
                ++managers[c.get<std::string>()];
    for (const char* type :
         {"DDOL", "AudioManager", "EventManager", "GameManager", "Transition", "GameTextsContainerParental",
          "AndroidRate", "AdmobAdsManager", "FirebaseManager", "RemoteConfigManager"})
        EXPECT_EQ(managers[type], 1) << type;
}

TEST_F(SceneContents, HouseHasItsRoomsPeopleItemsAndProps) {
    const json d = Run("02_Main", "wait 0.2\n");
    ASSERT_EQ(ActiveScene(d), "02_Main");
    auto n = Census(d);
    EXPECT_EQ(n["Main"], 1);
    EXPECT_EQ(n["CameraDrag"], 1);
    EXPECT_GE(n["Character"], 4);
    EXPECT_EQ(n["Mouth"], n["Character"]);
    EXPECT_EQ(n["Arm"], n["Character"]);
    EXPECT_GE(n["Draggable"] - n["Character"], 40);
    EXPECT_GE(n["Surface"], 10);
    EXPECT_GE(n["Opneable"], 4);                            // fridge, wardrobe, lamps, television
    EXPECT_GE(n["Switch"], 3);                              // lamp switch, remote, stove knobs
    EXPECT_EQ(n["CookChilds"], 1);                          // the pan
    EXPECT_EQ(n["OveringInteraction"], 4 + n["Character"]); // bath, bin, toy box, pan and every mouth
    EXPECT_GE(n["SpriteMask"], 3);                          // bath, bin, toy box
    EXPECT_EQ(n["RoomDoor"], 4);
    EXPECT_EQ(n["RemoteButton"], 1);
    EXPECT_EQ(n["ParentalController"], 1);
    EXPECT_EQ(n["RatePopUp"], 1);
    EXPECT_EQ(n["AppOpenAdLoading"], 1);
    int rooms = 0;
    for (const json& o : d["objects"]) {
        const std::string path = o["path"];
        if (path.ends_with("Background") && path.starts_with("House/"))
            ++rooms;
    }
    EXPECT_GE(rooms, 6);
}

TEST_F(SceneContents, RoomsSceneHasThreeRoomsAndThePianoAndEscapeGoesHome) {
    const json d = Run("05_Room", "wait 0.3\ndump room\nkey Escape\nwait 2.5\n");
    std::ifstream in(dir_ / "room.json");
    const json room = json::parse(in);
    auto n = Census(room);
    EXPECT_EQ(n["Room"], 1);
    EXPECT_EQ(n["ExitRoomDoor"], 3);
    EXPECT_EQ(n["MusicMiniGameManager"], 1);
    EXPECT_EQ(n["TeclaMusicalScript"], 25);
    EXPECT_GE(n["Character"], 3);
    EXPECT_EQ(ActiveScene(d), "02_Main");
}

} // namespace
