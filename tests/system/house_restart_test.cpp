// The house over real restarts of the executable on one data folder: a first run moves five items (onto a shelf,
// into the fridge, into a hand, into the bath, onto a shelf upstairs), opens the wardrobe, switches the lamp on and
// cooks a fish; the next run shows exactly those parents, positions, prop states and colours. And the parents'
// "new house", through the gate and its question, puts the layout back for good. Screen points come
// from dumps of a probe run, so the script follows the scene's layout wherever the generator puts things.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using system_support::ContentDir;
using system_support::DollhouseBinary;
using system_support::ExitStatus;

class HouseRestart : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dollhouse-house-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the house headless on `data` with `script`; the dump it wrote under `dumpName` (null when none).
    Json Run(const std::string& script, const std::string& data, const std::string& dumpName) {
        std::ofstream(dir_ / "script.txt") << script;
        const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + DollhouseBinary().string() +
                                " --headless --scene 02_Main --content " + ContentDir().string() + " --data-dir " +
                                (dir_ / data).string() + " --script " + (dir_ / "script.txt").string() + " --dump " +
                                (dir_ / "final.json").string() + " >" + (dir_ / "out.txt").string() + " 2>&1";
        EXPECT_EQ(ExitStatus(std::system(cmd.c_str())), 0) << cmd;
        std::ifstream in(dir_ / (dumpName + ".json"));
        if (!in)
            return {};
        return Json::parse(in, nullptr, false);
    }
    // The object whose path ends in `/name` (or is `name`).
    static const Json& Object(const Json& dump, const std::string& name) {
        static const Json missing = Json::object();
        for (const auto& o : dump["objects"]) {
            const std::string p = o["path"];
            if (p == name || (p.size() > name.size() && p.ends_with("/" + name)))
                return o;
        }
        ADD_FAILURE() << "no object " << name << " in the dump";
        return missing;
    }
    static std::string Screen(const Json& dump, const std::string& name, float dx = 0, float dy = 0) {
        const Json& o = Object(dump, name);
        if (!o.contains("screen") || o["screen"].is_null())
            return "0 0";
        std::ostringstream s;
        s << std::lround(o["screen"][0].get<float>() + dx) << " " << std::lround(o["screen"][1].get<float>() + dy);
        return s.str();
    }
    static std::string Drag(const Json& dump, const std::string& item, const std::string& onto, float dx = 0,
                            float dy = 0) {
        return "drag " + Screen(dump, item, 0, 25) + " " + Screen(dump, onto, dx, dy) + " 0.6\nwait 0.5\n";
    }

    // Every second launch may show an app-open ad, and the rating prompt may come up: neither stands over the next.
    void NothingOverTheNextLaunch() {
        std::ifstream in(dir_ / "data" / "prefs.json");
        Json prefs = Json::parse(in, nullptr, false);
        ASSERT_TRUE(prefs.is_object());
        prefs["WgFZ^su8waxV8aDD4yU$g$Y"] = 0;
        prefs["rated"] = 2;
        std::ofstream(dir_ / "data" / "prefs.json") << prefs.dump();
    }

    fs::path dir_;
};

TEST_F(HouseRestart, WhatTheChildArrangedIsThereAfterARestart) {
    // The views the script acts in: the kitchen as the house opens (its start-up cover gone after 3 s), the living
    // room one scroll along, the bedroom upstairs and the bathroom beside it. Moving items does not move the camera,
    // so one probe run of the camera's moves gives every screen point.
    const std::string toLiving = "drag 1100 600 300 600 0.5\nwait 1.5\n";
    const std::string toBedroom = "tap 1212 652\nwait 1\ndrag 500 600 900 600 0.5\nwait 1.5\n";
    const std::string toBathroom = "drag 300 600 1100 600 0.5\nwait 1.5\n";
    const Json probe = Run("wait 3\ndump kitchen\n" + toLiving + "dump living\n" + toBedroom + "dump bedroom\n" +
                               toBathroom + "dump bathroom\n",
                           "probe", "bathroom");
    ASSERT_FALSE(probe.is_null());
    const auto view = [&](const char* name) {
        std::ifstream in(dir_ / (std::string(name) + ".json"));
        return Json::parse(in, nullptr, false);
    };
    const Json kitchen = view("kitchen"), living = view("living"), bedroom = view("bedroom");
    const Json& bathroom = probe;

    std::string script = "wait 3\n";
    script += Drag(kitchen, "Apple", "KitchenShelf", 40, 30);
    script += "tap " + Screen(kitchen, "Fridge") + "\nwait 0.3\n";
    script += Drag(kitchen, "Banana", "Fridge/Inside/Shelf1", 0, 10);
    script += Drag(kitchen, "Bread", "Mum/Hand");
    script += Drag(kitchen, "Fish", "Stove/Pan", 0, 15);
    // The hob on for a while: the fish cooks; then off, so its colour stays as it is now.
    script +=
        "tap " + Screen(kitchen, "Stove/Knobs") + "\nwait 3\ntap " + Screen(kitchen, "Stove/Knobs") + "\nwait 0.3\n";
    script += toLiving + "tap " + Screen(living, "LampSwitch") + "\nwait 0.3\n";
    script += toBedroom + Drag(bedroom, "SunHat", "BedroomShelf", 20, 25);
    script += "tap " + Screen(bedroom, "Wardrobe") + "\nwait 0.3\n";
    script += toBathroom + Drag(bathroom, "Toothbrush", "Bath", 0, 30);
    script += "wait 0.5\ndump first\n";

    const Json first = Run(script, "data", "first");
    ASSERT_FALSE(first.is_null());
    NothingOverTheNextLaunch();
    // The first run ended upstairs, so the next one opens there; going down wakes the kitchen's items (their first
    // frame, whose fall must not undo what was restored).
    const Json second = Run("wait 3\ntap 1212 545\nwait 1\ndump second\n", "data", "second");
    ASSERT_FALSE(second.is_null());
    ASSERT_EQ(Object(second, "House/DownStairs")["active"], true) << second["log"].dump(1);

    const auto parent = [](const Json& o) { return o.value("parent", Json()).dump(); };
    // Each item went where the script put it, and is there again after the restart.
    const std::pair<const char*, const char*> moved[] = {{"Apple", "KitchenShelf"},  {"Banana", "Fridge/Inside/Shelf"},
                                                         {"Bread", "Mum/Hand"},      {"Fish", "Stove/Pan"},
                                                         {"SunHat", "BedroomShelf"}, {"Toothbrush", "Bath"}};
    for (const auto& [item, onto] : moved) {
        const Json& a = Object(first, item);
        const Json& b = Object(second, item);
        EXPECT_NE(a.value("parent", std::string()).find(onto), std::string::npos) << item << " went onto " << parent(a);
        EXPECT_EQ(parent(a), parent(b)) << item;
        // A held item follows its hand's bone, which the character's idle animation moves about.
        const double tolerance = std::string(item) == "Bread" ? 0.1 : 0.01;
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(a["world"][i].get<double>(), b["world"][i].get<double>(), tolerance) << item << " axis " << i;
        // Layers, orders and masks as placement left them; colours too (the cooked fish).
        ASSERT_EQ(a["renderers"].size(), b["renderers"].size()) << item;
        const Json& as = Object(first, std::string(item) + "/Sprite");
        const Json& bs = Object(second, std::string(item) + "/Sprite");
        EXPECT_EQ(as["renderers"].dump(), bs["renderers"].dump()) << item;
    }
    // The fish really cooked, and the hand holds the bread.
    const Json& fishColour = Object(second, "Fish/Sprite")["renderers"][0]["color"];
    EXPECT_LT(fishColour[2].get<double>(), 0.95) << fishColour.dump();
    EXPECT_TRUE(Object(second, "Bread")["components"].dump().find("BoneFollower") != std::string::npos);
    // The props: the fridge and the wardrobe open, the lamp switched on (and its switch locked on).
    for (const char* prop : {"Fridge", "Wardrobe", "Lamp"}) {
        EXPECT_EQ(Object(first, prop)["state"]["Opneable.open"], 1) << prop;
        EXPECT_EQ(Object(second, prop)["state"]["Opneable.open"], 1) << prop;
    }
    EXPECT_TRUE(Object(second, "Fridge/Inside")["activeInHierarchy"].is_boolean());
    EXPECT_EQ(Object(second, "Wardrobe/Inside")["active"], true);
    EXPECT_EQ(Object(second, "Stove/Knobs")["state"]["Switch.state"], 0);
    EXPECT_EQ(Object(second, "LampSwitch")["state"]["Switch.state"], 1);
    EXPECT_EQ(Object(second, "LampSwitch")["state"]["Switch.lock"], 1);
    EXPECT_EQ(Object(second, "LampSwitch")["renderers"].dump(), Object(first, "LampSwitch")["renderers"].dump());
}

TEST_F(HouseRestart, ParentsPutTheLayoutBackThroughTheGate) {
    const Json kitchen = Run("wait 3\ndump kitchen\n", "probe", "kitchen");
    ASSERT_FALSE(kitchen.is_null());
    const Json& layout = Object(kitchen, "Apple");
    ASSERT_FALSE(
        Run("wait 3\n" + Drag(kitchen, "Apple", "KitchenShelf", 40, 30) + "dump moved\n", "data", "moved").is_null());
    NothingOverTheNextLaunch();
    // The parents' button, a year of birth on the gate's pad, then "New house" at the foot of the panel.
    const std::string panel = "tap 70 650\nwait 0.8\ntap 440 290\nwait 0.3\ntap 740 190\nwait 0.3\ntap 640 190\n"
                              "wait 0.3\ntap 840 190\nwait 1.1\ntap 640 132\nwait 0.5\n";
    // First the question is answered "keep this house", then asked again and answered "yes".
    const Json reset = Run("wait 3\n" + panel +
                               "dump asked\ntap 800 280\nwait 0.5\ndump kept\ntap 640 132\nwait 0.5\n"
                               "tap 480 280\nwait 4\ndump reset\n",
                           "data", "reset");
    ASSERT_FALSE(reset.is_null());
    const auto read = [&](const char* name) {
        std::ifstream in(dir_ / (std::string(name) + ".json"));
        return Json::parse(in, nullptr, false);
    };
    const Json asked = read("asked"), kept = read("kept");
    EXPECT_EQ(Object(asked, "Info/NewHouseConfirm")["activeInHierarchy"], true) << "the question is asked first";
    EXPECT_EQ(Object(kept, "Info/NewHouseConfirm")["activeInHierarchy"], false);
    EXPECT_TRUE(Object(kept, "Apple")["parent"].get<std::string>().ends_with("KitchenShelf")) << "kept";
    // Yes: the scene's layout is back at once, and in the next run too.
    EXPECT_EQ(Object(reset, "Apple")["parent"], layout["parent"]);
    EXPECT_NEAR(Object(reset, "Apple")["world"][0].get<double>(), layout["world"][0].get<double>(), 0.01);
    bool logged = false;
    for (const auto& line : reset["log"])
        logged = logged || line == "House: a new house";
    EXPECT_TRUE(logged);
    NothingOverTheNextLaunch();
    const Json next = Run("wait 1\ndump next\n", "data", "next");
    ASSERT_FALSE(next.is_null());
    EXPECT_EQ(Object(next, "Apple")["parent"], layout["parent"]);
    EXPECT_NEAR(Object(next, "Apple")["world"][0].get<double>(), layout["world"][0].get<double>(), 0.01);
}

} // namespace
