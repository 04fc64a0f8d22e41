// The whole game played headless from the splash: every room behind the doors, the piano, the parents' area and
// both storeys, with every kind of prop (tools/scenes/make_playthrough.py writes the script). The run must take
// at least two minutes of game time, log no error, keep every draggable inside the house, and leave the props in
// the states the script put them in.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}

int CountDraggables(const json& objects) {
    int n = 0;
    for (const json& o : objects) {
        for (const json& c : o.value("components", json::array()))
            if (c.value("type", "") == "Draggable")
                ++n;
        n += CountDraggables(o.value("children", json::array()));
    }
    return n;
}

bool HasComponent(const json& o, const std::string& type) {
    for (const json& c : o["components"])
        if (c == type)
            return true;
    return false;
}

// The object whose path ends with `/name`.
const json* Named(const json& dump, const std::string& name) {
    for (const json& o : dump["objects"]) {
        const std::string path = o["path"];
        if (path.size() > name.size() && path.ends_with("/" + name))
            return &o;
    }
    return nullptr;
}

class PlaythroughTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("dollhouse-play-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
        const fs::path script = fs::path(DOLLHOUSE_SOURCE_DIR) / "tests" / "system" / "playthrough.txt";
        const std::string cmd =
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + system_support::DollhouseBinary().string() +
            " --headless --seed 7 --size 1280x720 --content " + system_support::ContentDir().string() + " --data-dir " +
            (dir_ / "data").string() + " --script " + script.string() + " --dump " +
            (dir_ / "out" / "final.json").string() + " >" + (dir_ / "run.log").string() + " 2>&1";
        const int rc = std::system(cmd.c_str());
        status_ = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static std::string Log() {
        std::ifstream in(dir_ / "run.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static inline fs::path dir_;
    static inline int status_ = -1;
};

// One run (a minute of wall time in a debug build) serves every check.
TEST_F(PlaythroughTest, TwoMinutesFromTheSplashKeepEveryItemInTheHouse) {
    ASSERT_EQ(status_, 0) << Log();
    const json final = ReadJson(dir_ / "out" / "final.json");
    EXPECT_GE(final["time"].get<double>(), 120.0);
    ASSERT_EQ(final["scenes"][0]["name"], "02_Main");

    std::istringstream lines(Log());
    int completed = 0, exits = 0;
    bool parentsPanel = false; // its texts are looked up only once the gate lets a grown-up in
    bool crossPromo = false;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
        EXPECT_EQ(line.find("unknown sorting layer"), std::string::npos) << line;
        completed += line == "Completed";
        exits += line == "Salir";
        parentsPanel |= line == "PARENTS_INFO_TITLE";
        crossPromo |= line.starts_with("OpenURL: market://details?id=");
    }
    // Four rooms entered and left: two exit doors, the back key in the music room, the piano's own button.
    EXPECT_EQ(completed, 8);
    EXPECT_EQ(exits, 2);
    EXPECT_TRUE(parentsPanel);
    EXPECT_TRUE(crossPromo);

    SCOPED_TRACE("every draggable is still inside the house");
    const json scene = ReadJson(system_support::ContentDir() / "scenes" / "02_Main.json");
    const json dump = ReadJson(dir_ / "out" / "house_end.json");
    int found = 0;
    for (const json& o : dump["objects"]) {
        if (!HasComponent(o, "Draggable"))
            continue;
        ++found;
        const double x = o["world"][0], y = o["world"][1];
        // Both storeys span x 0..39; the lower floor line is y 0, the upper one 7.5, each 7.5 high.
        EXPECT_TRUE(x >= 0 && x <= 39 && y >= -0.1 && y <= 15) << o["path"] << " at " << x << ", " << y;
    }
    EXPECT_EQ(found, CountDraggables(scene["objects"]));

    SCOPED_TRACE("props end in the states the play left them");
    struct Case {
        const char* item;
        const char* parentEnd; // where the item rests now
    } cases[] = {
        {"Apple", "Mum/Mouth"},         // fed to mum
        {"Cookie", "Grandpa/Mouth"},    // fed to grandpa
        {"Cap", "Boy/Hand"},            // held in the boy's hand
        {"Cheese", "DownStairs/Table"}, // taken out of the fridge
        {"Fish", "Stove/Pan"},          // cooked on the pan
        {"Banana", "DownStairs/Bin"},   // thrown in the bin
        {"BlockA", "UpStairs/ToyBox"},  // tidied into the toy box
        {"Soap", "UpStairs/Bath"},      // washed in the bath
        {"Dress", "UpStairs/Bed"},      // out of the wardrobe
    };
    for (const Case& c : cases) {
        const json* o = Named(dump, c.item);
        ASSERT_NE(o, nullptr) << c.item;
        ASSERT_TRUE((*o)["parent"].is_string()) << c.item;
        EXPECT_TRUE((*o)["parent"].get<std::string>().ends_with(c.parentEnd)) << c.item << " under " << (*o)["parent"];
    }
    // Eaten food is kept, hidden.
    EXPECT_FALSE((*Named(dump, "Apple"))["activeInHierarchy"].get<bool>());
    // The fish browned while the stove was on: blue falls furthest, red least.
    const json& fish = (*Named(dump, "Fish/Sprite"))["renderers"][0]["color"];
    EXPECT_LT(fish[2].get<double>(), 0.8);
    EXPECT_LT(fish[2].get<double>(), fish[0].get<double>());
}

} // namespace
