// The shipped house and rooms played as a child plays them, headless with scripted touches: props that react
// (cooking by the knobs, bubbles with soap, the TV and the lamp by a tap on themselves), every action heard
// (openables, doors, buttons, instruments, through the audio layer's record of started clips) and the music that
// loops under it all and holds while the game is paused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/system/system_support.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// 1280x720 under the fitted camera (13 units wide); the camera's y is the storey's middle.
constexpr double kPixelsPerUnit = 1280.0 / 13.0;
constexpr double kDownY = 2.25, kUpY = 9.75;
constexpr double kDownStart = 6.5, kUpStart = 28.5; // where each storey opens
// 100 px of a background drag move the camera 2 units; a drag that moves the camera left loses the drag threshold
// (7.5 px) before it starts, one to the right does not.
constexpr double kUnitsPerPixel = 0.02, kThreshold = 7.5;

// Builds a script against where the camera stands.
class Play {
public:
    // The house's start-up card takes every touch for its first two seconds: a play begins after it.
    Play(double cameraX, double cameraY) : x_(cameraX), y_(cameraY) { Wait(2.2); }

    int ScreenX(double wx) const { return static_cast<int>(std::lround((wx - x_) * kPixelsPerUnit + 640)); }
    int ScreenY(double wy) const { return static_cast<int>(std::lround((wy - y_) * kPixelsPerUnit + 360)); }

    Play& Wait(double s) { return Line("wait " + Num(s)); }
    Play& Tap(double wx, double wy) { return Line("tap " + Pt(wx, wy)); }
    Play& Drag(double x0, double y0, double x1, double y1, double s = 1.0) {
        return Line("drag " + Pt(x0, y0) + " " + Pt(x1, y1) + " " + Num(s));
    }
    Play& Down(double wx, double wy) { return Line("down " + Pt(wx, wy)); }
    Play& Move(double wx, double wy) { return Line("move " + Pt(wx, wy)); }
    Play& Up(double wx, double wy) { return Line("up " + Pt(wx, wy)); }
    Play& Line(const std::string& l) {
        script_ << l << '\n';
        return *this;
    }
    // Scrolls the camera by `units` (positive: to the right) with slow drags over the upper wall, 13 units at most
    // each.
    Play& Scroll(double units) {
        if (std::abs(units) < 1e-9)
            return *this;
        if (std::abs(units) > 13) {
            Scroll(std::copysign(13.0, units));
            return Scroll(units - std::copysign(13.0, units));
        }
        const double px = std::abs(units) / kUnitsPerPixel + (units < 0 ? kThreshold : 0);
        const double from = units > 0 ? 640 + px / 2 : 640 - px / 2, to = units > 0 ? from - px : from + px;
        Line("drag " + Num(from) + " 640 " + Num(to) + " 640 1");
        x_ += units;
        return Wait(1.3);
    }
    std::string Text() const { return script_.str(); }
    double CameraX() const { return x_; }

private:
    static std::string Num(double v) {
        std::ostringstream o;
        o << v;
        return o.str();
    }
    std::string Pt(double wx, double wy) const {
        return std::to_string(ScreenX(wx)) + " " + std::to_string(ScreenY(wy));
    }

    double x_, y_;
    std::ostringstream script_;
};

class HousePlay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dollhouse-play-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
    }
    void TearDown() override {
        if (!HasFailure())
            fs::remove_all(dir_);
    }

    // Runs `scene` with `script`; `prefs` is the preference file the run starts from. The final dump.
    json Run(const std::string& scene, const std::string& script, const json& prefs = json::object()) {
        // Each run starts from a fresh house: nothing kept from an earlier case.
        fs::remove_all(dir_ / "data");
        fs::create_directories(dir_ / "data");
        std::ofstream(dir_ / "data" / "prefs.json") << prefs.dump();
        return system_support::RunForDump(dir_, scene, script);
    }
    json Named(const std::string& name) const {
        std::ifstream in(dir_ / (name + ".json"));
        return in ? json::parse(in) : json::object();
    }

    static const json& Object(const json& dump, const std::string& path) {
        static const json missing = json::object();
        if (dump.contains("objects"))
            for (const json& o : dump["objects"])
                if (o["path"] == path)
                    return o;
        ADD_FAILURE() << "no object " << path;
        return missing;
    }
    // How often `clip` (a sounds/ file name) started.
    static int Started(const json& dump, const std::string& clip) {
        int n = 0;
        for (const json& e : dump.value("sounds", json::array()))
            if (e["event"] == "start" && e["clip"] == "sounds/" + clip)
                ++n;
        return n;
    }
    static std::string Heard(const json& dump) {
        std::string all;
        for (const json& e : dump.value("sounds", json::array()))
            all += e["event"].get<std::string>() + " " + e["clip"].get<std::string>() + "\n";
        return all;
    }
    static std::string Sprite(const json& o) {
        for (const json& r : o.value("renderers", json::array()))
            if (r.contains("sprite"))
                return r["sprite"];
        return {};
    }
    static std::vector<double> Colour(const json& o) {
        for (const json& r : o.value("renderers", json::array()))
            if (r.contains("sprite"))
                return r["color"].get<std::vector<double>>();
        return {};
    }

    // The item named `name` below `under`, wherever it was put.
    static const json* Placed(const json& dump, const std::string& under, const std::string& name) {
        if (dump.contains("objects"))
            for (const json& o : dump["objects"]) {
                const std::string path = o["path"];
                if (path.starts_with(under) && path.ends_with("/" + name))
                    return &o;
            }
        return nullptr;
    }

    fs::path dir_;
};

const json kUpstairs = {{"Downstairs", 1}};

// ---- props that react ----

// The egg goes from its shelf into the pan; only with the knobs on does it fry: it browns to golden, turns into a
// fried egg and stops there, with the sizzle heard. On a cold hob it stays raw.
TEST_F(HousePlay, TheEggFriesOnlyWithTheKnobsOn) {
    const std::vector<double> golden = {0.86, 0.6, 0.36};
    for (const bool knobsOn : {false, true}) {
        SCOPED_TRACE(knobsOn ? "knobs on" : "knobs off");
        Play p(kDownStart, kDownY);
        p.Wait(1);
        if (knobsOn)
            p.Tap(5.6, 1.1).Wait(0.3);
        p.Drag(2.2, 3.9, 5.6, 2.6).Wait(8);
        const json d = Run("02_Main", p.Text());
        const json& egg = Object(d, "House/DownStairs/Stove/Pan/Egg/Sprite");
        const std::vector<double> c = Colour(egg);
        ASSERT_EQ(c.size(), 4u) << egg.dump();
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(c[static_cast<size_t>(ch)], knobsOn ? golden[static_cast<size_t>(ch)] : 1.0, 1e-4) << ch;
        EXPECT_EQ(Sprite(egg), knobsOn ? "sprites/egg_fried.svg" : "sprites/egg.svg");
        EXPECT_EQ(Started(d, "sizzle.wav"), knobsOn ? 1 : 0) << Heard(d);
        // The sausage that lay in the pan from the start cooks with it.
        const std::vector<double> sausage = Colour(Object(d, "House/DownStairs/Stove/Pan/Sausage/Sprite"));
        ASSERT_EQ(sausage.size(), 4u);
        EXPECT_NEAR(sausage[2], knobsOn ? golden[2] : 1.0, 1e-4);
    }
}

// Soap held over the bath and let go in it bubbles, with the bubble sound; the duck, which does not wash, does not.
TEST_F(HousePlay, TheBathBubblesWithSoap) {
    struct Case {
        const char* item;
        double x, y; // the item's middle where it starts
        bool bubbles;
    } cases[] = {{"Soap", 6.8, 11.45, true}, {"Duck", 3.0, 8.6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Play p(kUpStart, kUpY);
        p.Wait(0.5).Scroll(-11).Scroll(-11); // to the bathroom
        p.Down(c.x, c.y).Wait(0.1).Move(c.x, c.y + 0.6).Wait(0.1).Move(3.0, 10.2).Wait(0.1);
        p.Move(3.0, 8.7).Wait(1.2).Up(3.0, 8.7).Wait(0.5);
        const json d = Run("02_Main", p.Text(), kUpstairs);
        EXPECT_EQ(Object(d, "House/UpStairs/Bath/" + std::string(c.item))["parent"], "House/UpStairs/Bath");
        if (c.bubbles)
            EXPECT_GE(Started(d, "bubbles.wav"), 2) << Heard(d); // once while held over the water, once let go
        else
            EXPECT_EQ(Started(d, "bubbles.wav"), 0) << Heard(d);
    }
}

// ---- every action heard ----

struct Action {
    const char* name;
    const char* scene;
    int storey; // 1 upstairs, 0 downstairs, -1: a room (`room` picks it)
    int room;
    double scroll;   // camera units from where the storey opens
    double x, y;     // world point tapped, or pressed for a drag
    double toX, toY; // where a drag ends; NaN: a tap
    int taps;
    const char* clip;   // the clip that must start
    const char* object; // an object whose picture shows the result, or null
    const char* sprite;
};

const double kTap = std::nan("");

void PrintTo(const Action& h, std::ostream* os) {
    *os << h.name;
}

class EveryActionHeard : public HousePlay, public ::testing::WithParamInterface<Action> {};

TEST_P(EveryActionHeard, StartsItsClip) {
    const Action& h = GetParam();
    const bool room = h.storey < 0;
    Play p(room ? 6.5 : (h.storey ? kUpStart : kDownStart), h.storey > 0 ? kUpY : kDownY);
    p.Wait(2.5); // the start-up cover holds the buttons for a moment
    p.Scroll(h.scroll);
    const std::string mark = "dump before";
    p.Line(mark);
    if (std::isnan(h.toX)) {
        for (int i = 0; i < h.taps; ++i)
            p.Tap(h.x, h.y).Wait(0.4);
    } else {
        p.Drag(h.x, h.y, h.toX, h.toY).Wait(0.6);
    }
    json prefs = json::object();
    if (room)
        prefs["currentRoom"] = h.room;
    else
        prefs["Downstairs"] = h.storey;
    const json d = Run(h.scene, p.Text(), prefs);
    // Only what the action started counts, not what played before it.
    const json before = Named("before");
    EXPECT_EQ(Started(d, h.clip) - Started(before, h.clip), 1) << Heard(d);
    if (h.object) {
        EXPECT_EQ(Sprite(Object(d, h.object)), h.sprite);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShippedScenes, EveryActionHeard,
    ::testing::Values(Action{"FridgeOpens", "02_Main", 0, 0, 0, 7.9, 2.88, kTap, 0, 1, "cupboard_open.wav",
                             "House/DownStairs/Fridge", "sprites/fridge_open.svg"},
                      Action{"FridgeCloses", "02_Main", 0, 0, 0, 7.9, 2.88, kTap, 0, 2, "cupboard_close.wav",
                             "House/DownStairs/Fridge", "sprites/fridge_closed.svg"},
                      Action{"WardrobeOpens", "02_Main", 1, 0, -9, 22.0, 9.15, kTap, 0, 1, "cupboard_open.wav",
                             "House/UpStairs/Wardrobe", "sprites/wardrobe_open.svg"},
                      Action{"BedLampSwitches", "02_Main", 1, 0, -9, 14.5, 8.7, kTap, 0, 1, "switch.wav",
                             "House/UpStairs/BedLamp", "sprites/lamp_on.svg"},
                      Action{"TvTappedItself", "02_Main", 0, 0, 13, 16.0, 1.62, kTap, 0, 1, "switch.wav",
                             "House/DownStairs/Tv", "sprites/tv_on.svg"},
                      Action{"FloorLampTappedItself", "02_Main", 0, 0, 13, 14.0, 1.4, kTap, 0, 1, "switch.wav",
                             "House/DownStairs/Lamp", "sprites/lamp_on.svg"},
                      Action{"HallDoor", "02_Main", 0, 0, 26, 31.0, 1.6, kTap, 0, 1, "door.wav", nullptr, nullptr},
                      Action{"ExitDoor", "05_Room", -1, 0, 0, 12.0, 1.5, kTap, 0, 1, "door.wav", nullptr, nullptr},
                      Action{"ToyPutAway", "02_Main", 1, 0, 4, 36.45, 7.8, 34.2, 8.3, 1, "sparkle.wav", nullptr,
                             nullptr},
                      Action{"Drum", "05_Room", -1, 2, 0, 8.4, 0.36, kTap, 0, 1, "drum.wav", nullptr, nullptr},
                      Action{"Trumpet", "05_Room", -1, 2, 0, 6.6, 0.3, kTap, 0, 1, "trumpet.wav", nullptr, nullptr},
                      Action{"Maraca", "05_Room", -1, 2, 0, 4.8, 0.52, kTap, 0, 1, "maraca.wav", nullptr, nullptr},
                      Action{"Guitar", "05_Room", -1, 2, 0, 3.6, 0.72, kTap, 0, 1, "guitar.wav", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<Action>& info) { return std::string(info.param.name); });

// The interface buttons click too (screen points: the parents' button top left, the storey buttons top right).
TEST_F(HousePlay, InterfaceButtonsClick) {
    struct Case {
        const char* name;
        int x, y;
    } cases[] = {{"parents", 70, 650}, {"up", 1212, 652}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json d = Run("02_Main", "wait 2.5\ndump before\ntap " + std::to_string(c.x) + " " + std::to_string(c.y) +
                                          "\nwait 0.3\n");
        EXPECT_EQ(Started(d, "click.wav") - Started(Named("before"), "click.wav"), 1) << Heard(d);
    }
}

// Each scene has its own quiet loop from its first frame; a pause holds it and the resume lets it go on, without
// starting it again.
TEST_F(HousePlay, MusicLoopsQuietlyAndHoldsWhileTheGameIsPaused) {
    struct Case {
        const char* scene;
        const char* clip;
    } cases[] = {{"02_Main", "sounds/music_house.wav"}, {"05_Room", "sounds/music_room.wav"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const json d = Run(c.scene, "wait 1\npause\nwait 0.5\nresume\nwait 0.5\n");
        std::vector<std::string> events;
        for (const json& e : d["sounds"]) {
            if (e["clip"] != c.clip)
                continue;
            events.push_back(e["event"]);
            if (e["event"] == "start") {
                EXPECT_TRUE(e["loop"].get<bool>());
                EXPECT_LT(e["time"].get<double>(), 0.1);
                EXPECT_LE(e["volume"].get<double>(), 0.3); // far under the effects at 1
            }
        }
        ASSERT_GE(events.size(), 3u) << Heard(d);
        EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
                  (std::vector<std::string>{"start", "pause", "resume"}));
    }
}

// ---- characters ----

// Put down on a seat a character sits, on a bed it lies down, elsewhere it stands (the animator's state, chosen by
// the surface's type). Grandpa starts on the sofa and so sits from the first frame.
TEST_F(HousePlay, ACharacterSitsOnASeatLiesOnABedAndStandsElsewhere) {
    struct Case {
        const char* name;
        int storey;
        double scroll;
        const char* who;
        double x, y, toX, toY; // no drag when x is 0
        const char* surface;   // the parent afterwards, or null for anywhere
        const char* state;
    } cases[] = {
        {"grandpa on the sofa", 0, 13, "Grandpa", 0, 0, 0, 0, "House/DownStairs/Sofa", "Sit"},
        {"grandpa off the sofa", 0, 13, "Grandpa", 19.45, 2.0, 17.0, 1.2, nullptr, "Idle"},
        {"girl on the bed", 1, -9, "Girl", 20.2, 8.5, 17.5, 9.0, "House/UpStairs/Bed", "Lie"},
        {"girl on the chair", 1, -9, "Girl", 20.2, 8.5, 24.6, 8.5, "House/UpStairs/Chair", "Sit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play p(c.storey ? kUpStart : kDownStart, c.storey ? kUpY : kDownY);
        p.Wait(0.5);
        p.Scroll(c.scroll);
        if (c.x != 0)
            p.Drag(c.x, c.y, c.toX, c.toY).Wait(1);
        const json d = Run("02_Main", p.Text(), {{"Downstairs", c.storey}});
        const json* who = nullptr;
        for (const json& o : d["objects"])
            if (o["path"].get<std::string>().ends_with(std::string("/") + c.who))
                who = &o;
        ASSERT_NE(who, nullptr);
        if (c.surface) {
            EXPECT_EQ((*who)["parent"], c.surface);
        }
        EXPECT_EQ(who->value("animatorState", ""), c.state) << (*who)["path"];
    }
}

// The doorbell in the hall calls the boy, who is upstairs at first: he walks into the middle of the view, falls onto
// the hall's floor and stands; the bell rang.
TEST_F(HousePlay, TheDoorbellBringsTheBoyIn) {
    Play p(kDownStart, kDownY);
    p.Wait(0.5).Scroll(13).Scroll(13); // the hall
    p.Tap(29.7, 2.4).Wait(2.5);
    const json d = Run("02_Main", p.Text());
    const json& boy = Object(d, "House/DownStairs/Floor/Boy");
    ASSERT_TRUE(boy.contains("world")) << d["log"].dump(1);
    EXPECT_TRUE(boy["activeInHierarchy"].get<bool>());
    EXPECT_NEAR(boy["world"][0].get<double>(), p.CameraX(), 0.3);
    EXPECT_NEAR(boy["world"][1].get<double>(), -0.6, 0.6); // in the floor band
    EXPECT_EQ(boy.value("animatorState", ""), "Idle");
    EXPECT_EQ(Started(d, "doorbell.wav"), 1) << Heard(d);
}

// Let go over the stairs' arrow, a character goes to the other storey: that storey is shown where it comes out, and
// it stands on the floor there.
TEST_F(HousePlay, ACharacterIsCarriedUpAndDownTheStairs) {
    struct Case {
        const char* name;
        int storey;
        double scroll;
        double x, y, arrowX, arrowY;
        const char* arrives; // the object's path afterwards
        double floorY, arrivalX;
    } cases[] = {
        {"grandpa up", 0, 17.5, 19.45, 2.0, 28.6, 1.65, "House/UpStairs/Floor/Grandpa", 7.5, 29.2},
        {"the boy down", 1, 0, 29.95, 8.3, 27.9, 9.55, "House/DownStairs/Floor/Boy", 0.0, 27.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Play p(c.storey ? kUpStart : kDownStart, c.storey ? kUpY : kDownY);
        p.Wait(0.5);
        p.Scroll(c.scroll);
        p.Drag(c.x, c.y, c.arrowX, c.arrowY).Wait(1.5);
        const json d = Run("02_Main", p.Text(), {{"Downstairs", c.storey}});
        EXPECT_EQ(d["prefs"].value("Downstairs", -1), 1 - c.storey);
        const json& who = Object(d, c.arrives);
        ASSERT_TRUE(who.contains("world")) << d["log"].dump(1);
        EXPECT_TRUE(who["activeInHierarchy"].get<bool>());
        EXPECT_NEAR(who["world"][1].get<double>(), c.floorY, 0.1);
        EXPECT_NEAR(Object(d, "Main Camera")["world"][0].get<double>(), c.arrivalX, 0.01);
    }
}

// ---- drops that land where the child meant ----

// A world point on the screen of a dump: the dumped screen places of a storey's (or room's) background and floor
// give where the camera stands and its scale, whatever the screen's shape and the camera's fit.
class ScreenMap {
public:
    ScreenMap(const json& dump, const std::string& under) {
        const json* floor = nullptr;
        if (dump.contains("objects"))
            for (const json& o : dump["objects"]) {
                const std::string path = o["path"];
                if (path == under + "Floor")
                    floor = &o;
                else if (path.starts_with(under) && path.ends_with("Background") && !bg_)
                    bg_ = &o;
            }
        if (!floor || !bg_ || (*floor)["screen"].is_null() || (*bg_)["screen"].is_null()) {
            ADD_FAILURE() << "no floor and background under " << under;
            return;
        }
        ppu_ = ((*bg_)["screen"][1].get<double>() - (*floor)["screen"][1].get<double>()) /
               ((*bg_)["world"][1].get<double>() - (*floor)["world"][1].get<double>());
    }
    // "X Y" in screen pixels of a world point.
    std::string At(double wx, double wy) const {
        if (!bg_)
            return "0 0";
        const double sx = (*bg_)["screen"][0].get<double>() + (wx - (*bg_)["world"][0].get<double>()) * ppu_;
        const double sy = (*bg_)["screen"][1].get<double>() + (wy - (*bg_)["world"][1].get<double>()) * ppu_;
        return std::to_string(std::lround(sx)) + " " + std::to_string(std::lround(sy));
    }
    std::string At(const json& o, double dx, double dy) const {
        return At(o["world"][0].get<double>() + dx, o["world"][1].get<double>() + dy);
    }

private:
    const json* bg_ = nullptr;
    double ppu_ = 1;
};

// An item carried to a surface and let go just above it lands on that surface, not on a shelf, in a wardrobe or
// in a hand within the drop rule's reach. Every point is taken from a dump of the resting house, so the cases
// follow the layout and the camera's fit.
TEST_F(HousePlay, EachDropLandsWhereTheChildMeant) {
    struct Case {
        const char* name;
        const char* scene;
        int storey; // 1 upstairs, 0 downstairs, -1: a room (`room` picks it)
        int room;
        double scroll;     // camera units from where the storey or room opens
        const char* under; // the storey's or room's path, with its slash
        const char* tap;   // tapped before the drop and again after it (an openable), or null
        const char* give;  // an item first put into `hand`, or null
        const char* hand;
        const char* item;
        const char* over; // the object it is let go over
        double dx, dy;    // where the item's resting point is let go: world units from that object's place
        const char* lands;
    } cases[] = {
        // The sink's centre is 1.0 below its rim, the chair's 0.8 (its seat), the bin's 0.45 below its opening;
        // the tyres' place is their top.
        {"toothbrush over the sink, under the shelf", "02_Main", 1, 0, -22, "House/UpStairs/", nullptr, nullptr,
         nullptr, "Toothbrush", "Sink", 0, 0.9, "Sink"},
        {"sun hat on the chair beside the open wardrobe", "02_Main", 1, 0, -9, "House/UpStairs/", "Wardrobe", nullptr,
         nullptr, "SunHat", "Chair", 0, 0.4, "Chair"},
        {"toy car on the tyres near grandpa with the hammer", "05_Room", -1, 1, 0, "Rooms/Garage/", nullptr, "Hammer",
         "Grandpa/Hand", "ToyCar", "Tyres", 0, 0.2, "Tyres"},
        {"banana over the bin beside the worktop", "02_Main", 0, 0, 0, "House/DownStairs/", nullptr, nullptr, nullptr,
         "Banana", "Bin", 0, 0.75, "Bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool room = c.storey < 0;
        json prefs = json::object();
        if (room)
            prefs["currentRoom"] = c.room;
        else
            prefs["Downstairs"] = c.storey;
        const std::string under = c.under;
        Play p(room ? 6.5 : (c.storey ? kUpStart : kDownStart), c.storey > 0 ? kUpY : kDownY);
        p.Wait(0.5).Scroll(c.scroll);
        const json rest = Run(c.scene, p.Text() + "wait 0.5\n", prefs);
        const ScreenMap map(rest, under);
        auto carry = [&](const json& item, const std::string& to) {
            // Pressed a little above its resting point; the grab keeps that offset, so the resting point comes
            // down where the finger lets go less the same offset.
            p.Line("down " + map.At(item, 0, 0.25)).Wait(0.1);
            p.Line("move " + map.At(item, 0, 0.6)).Wait(0.1);
            p.Line("move " + to).Wait(0.6);
            p.Line("up " + to).Wait(1.0);
        };
        // Items rest on their surfaces (their paths below them), characters on the floor: found by name.
        auto at = [&](const char* name) -> const json& {
            static const json missing = {{"world", {0, 0}}};
            const json* o = Placed(rest, under, name);
            if (!o)
                ADD_FAILURE() << "no " << name << " under " << under;
            return o ? *o : missing;
        };
        if (c.tap)
            p.Line("tap " + map.At(at(c.tap), 0, 0)).Wait(0.8);
        if (c.give)
            carry(at(c.give), map.At(at(c.hand), 0, 0.25));
        carry(at(c.item), map.At(at(c.over), c.dx, c.dy + 0.25));
        if (c.tap)
            p.Line("tap " + map.At(at(c.tap), 0, 0)).Wait(0.8);
        const json d = Run(c.scene, p.Text(), prefs);
        const json* item = Placed(d, under, c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ((*item)["parent"], under + c.lands);
        EXPECT_TRUE((*item)["activeInHierarchy"].get<bool>());
        if (c.give) {
            const json* given = Placed(d, under, c.give);
            ASSERT_NE(given, nullptr);
            EXPECT_TRUE((*given)["parent"].get<std::string>().ends_with(std::string("/") + c.hand));
        }
    }
}

} // namespace
