// The shipped play scenes checked against a small finger on a 6.1-inch 19.5:9 phone, from the scene data and the
// camera fit (13 world units across the long side; the interface canvas at 1280 x 720 with match 0.5): every
// draggable's and tappable's touch area, and every button, is at least 9 mm each way; no item or character starts in
// the outer tenth of its room's view (a press there scrolls the house); and none starts hidden, its middle under
// another item, a character or the foreground. Run headless, in each room's view on both screens, no top button of
// the interface covers a wall picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/system/headless_run.h"
#include "tests/system/screen_map.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kContent = fs::path(DOLLHOUSE_SOURCE_DIR) / "content";

// The phone's long side: 6.1 inches of diagonal at 19.5:9.
const double kLongSideMm = 6.1 * 25.4 * 19.5 / std::hypot(19.5, 9.0);
const double kMmPerUnit = kLongSideMm / 13.0;
// A 2340 x 1080 screen: the canvas scales by the geometric mean of the width and height ratios (match 0.5).
const double kMmPerCanvasPixel = std::sqrt(2340.0 / 1280.0 * 1080.0 / 720.0) * kLongSideMm / 2340.0;
constexpr double kMinMm = 9.0;
constexpr double kRoomWidth = 13.0; // each room fills one view

json Load(const std::string& scene) {
    std::ifstream in(kContent / "scenes" / (scene + ".json"));
    return json::parse(in);
}

struct SpriteSize {
    double w, h, px, py;
};
const std::map<std::string, SpriteSize>& Sprites() {
    static const std::map<std::string, SpriteSize> sizes = [] {
        std::map<std::string, SpriteSize> m;
        std::ifstream in(kContent / "sprites" / "README.md");
        const std::regex row(R"(\|\s*([a-z0-9_]+)\.svg\s*\|\s*([\d.]+) x ([\d.]+)\s*\|\s*\(([\d.]+), ([\d.]+)\))");
        std::string line;
        std::smatch m2;
        while (std::getline(in, line))
            if (std::regex_search(line, m2, row))
                m["sprites/" + m2[1].str() + ".svg"] = {std::stod(m2[2]), std::stod(m2[3]), std::stod(m2[4]),
                                                        std::stod(m2[5])};
        return m;
    }();
    return sizes;
}

struct Box {
    double x0, y0, x1, y1;
    bool Contains(double x, double y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
    double Width() const { return x1 - x0; }
    double Height() const { return y1 - y0; }
};

// One object of interest: its path, its touch box in world units, and what it is.
struct Thing {
    std::string path;
    Box touch{};
    bool hasTouch = false;  // a collider of its own: what a finger hits
    bool item = false;      // draggable
    bool character = false; // carries a Character
    bool tappable = false;  // reacts to a tap
    std::string sortingLayer;
    Box picture{}; // its own sprite's rectangle, for the foreground
    bool hasPicture = false;
    bool active = true; // shown when the scene starts (a carried object's shadow is not)
};

bool Has(const json& o, const char* type) {
    for (const json& c : o.value("components", json::array()))
        if (c["type"] == type)
            return true;
    return false;
}

void Collect(const json& o, const std::string& parent, double px, double py, double pscale, bool active,
             std::vector<Thing>& out) {
    const std::string path =
        parent.empty() ? o["name"].get<std::string>() : parent + "/" + o["name"].get<std::string>();
    const json t = o.value("transform", json{{"position", {0, 0}}});
    const double scale = pscale * (t.contains("scale") ? t["scale"][0].get<double>() : 1.0);
    const double x = px + t["position"][0].get<double>() * pscale, y = py + t["position"][1].get<double>() * pscale;
    const bool on = active && o.value("active", true);
    Thing th;
    th.path = path;
    th.item = Has(o, "Draggable");
    th.character = Has(o, "Character");
    th.tappable = Has(o, "Trigger") || Has(o, "Switch") || Has(o, "Opneable") || Has(o, "RoomDoor") ||
                  Has(o, "ExitRoomDoor") || Has(o, "TeclaMusicalScript");
    bool collider = false;
    for (const json& c : o.value("components", json::array())) {
        if (c["type"] == "BoxCollider2D") {
            const double w = c["size"][0].get<double>() * scale, h = c["size"][1].get<double>() * scale;
            const double ox = c.contains("offset") ? c["offset"][0].get<double>() * scale : 0;
            const double oy = c.contains("offset") ? c["offset"][1].get<double>() * scale : 0;
            th.touch = {x + ox - w / 2, y + oy - h / 2, x + ox + w / 2, y + oy + h / 2};
            collider = true;
        } else if (c["type"] == "CircleCollider2D") {
            const double rr = c["radius"].get<double>() * scale;
            th.touch = {x - rr, y - rr, x + rr, y + rr};
            collider = true;
        } else if (c["type"] == "SpriteRenderer" && c.contains("sprite")) {
            auto s = Sprites().find(c["sprite"].get<std::string>());
            th.sortingLayer = c.value("sortingLayerName", "");
            if (s != Sprites().end()) {
                // Sprites are drawn centred on their object.
                const double w = s->second.w * scale, h = s->second.h * scale;
                th.picture = {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
                th.hasPicture = true;
            }
        }
    }
    // Objects switched off in the scene (a fridge's inside) are still checked: they show once opened.
    th.active = on;
    th.hasTouch = collider;
    if (collider || th.hasPicture)
        out.push_back(th);
    for (const json& c : o.value("children", json::array()))
        Collect(c, path, x, y, scale, on, out);
}

std::vector<Thing> Things(const json& scene, const std::string& under) {
    std::vector<Thing> all;
    for (const json& o : scene["objects"])
        Collect(o, "", 0, 0, 1, true, all);
    std::erase_if(all, [&](const Thing& t) { return !t.path.starts_with(under); });
    return all;
}

double Mm(double units) {
    return units * kMmPerUnit;
}

// The play screens: the house's storeys and the rooms behind the doors (the piano is played by sliding along its
// keys, and the parents' area is for grown-ups behind its gate).
const std::vector<std::pair<std::string, std::string>> kPlaces = {
    {"02_Main", "House/DownStairs/"}, {"02_Main", "House/UpStairs/"},  {"05_Room", "Rooms/Garden/"},
    {"05_Room", "Rooms/Garage/"},     {"05_Room", "Rooms/MusicRoom/"},
};

TEST(TouchTargets, EveryDraggableAndTappableIsAtLeastNineMillimetres) {
    int checked = 0;
    for (const auto& [scene, under] : kPlaces) {
        for (const Thing& t : Things(Load(scene), under)) {
            if (!t.hasTouch || (!t.item && !t.tappable))
                continue; // a prop without a collider is worked through another one (the TV by its tap area)
            ++checked;
            EXPECT_GE(Mm(std::min(t.touch.Width(), t.touch.Height())), kMinMm)
                << t.path << ": " << Mm(t.touch.Width()) << " x " << Mm(t.touch.Height()) << " mm";
        }
    }
    EXPECT_GE(checked, 80);
}

TEST(TouchTargets, EveryPlayButtonIsAtLeastNineMillimetres) {
    int checked = 0;
    for (const std::string scene : {"02_Main", "05_Room"}) {
        std::vector<std::pair<std::string, const json*>> stack;
        const json doc = Load(scene);
        for (const json& o : doc["objects"])
            stack.emplace_back(o["name"].get<std::string>(), &o);
        while (!stack.empty()) {
            auto [path, o] = stack.back();
            stack.pop_back();
            if (path.starts_with("ParentsCanvas") || path.starts_with("RateCanvas") || path.starts_with("Persistent"))
                continue; // the grown-ups' screens
            if (o->contains("children"))
                for (const json& c : (*o)["children"])
                    stack.emplace_back(path + "/" + c["name"].get<std::string>(), &c);
            if (!Has(*o, "Button"))
                continue;
            for (const json& c : (*o)["components"])
                if (c["type"] == "RectTransform") {
                    ++checked;
                    const double side = std::min(c["sizeDelta"][0].get<double>(), c["sizeDelta"][1].get<double>());
                    EXPECT_GE(side * kMmPerCanvasPixel, kMinMm) << scene << " " << path << ": " << side << " px";
                }
        }
    }
    EXPECT_GE(checked, 4);
}

TEST(TouchTargets, NoItemStartsInTheEdgeZonesOfItsRoom) {
    for (const auto& [scene, under] : kPlaces) {
        for (const Thing& t : Things(Load(scene), under)) {
            if (!t.item || !t.hasTouch)
                continue;
            const double mid = (t.touch.x0 + t.touch.x1) / 2;
            const double room = std::floor(mid / kRoomWidth) * kRoomWidth;
            EXPECT_GE(t.touch.x0, room + 0.1 * kRoomWidth) << t.path;
            EXPECT_LE(t.touch.x1, room + 0.9 * kRoomWidth) << t.path;
        }
    }
}

TEST(TouchTargets, NoItemStartsHidden) {
    for (const auto& [scene, under] : kPlaces) {
        const std::vector<Thing> things = Things(Load(scene), under);
        for (const Thing& t : things) {
            if (!t.item || t.character || !t.hasTouch)
                continue;
            const double cx = (t.touch.x0 + t.touch.x1) / 2, cy = (t.touch.y0 + t.touch.y1) / 2;
            for (const Thing& other : things) {
                if (&other == &t || other.path.starts_with(t.path + "/") || t.path.starts_with(other.path + "/"))
                    continue;
                if (other.item && other.hasTouch && other.touch.Contains(cx, cy))
                    ADD_FAILURE() << t.path << " starts under " << other.path;
                if (!other.item && other.active && other.hasPicture && other.sortingLayer == "Foreground" &&
                    other.path.find("/Wall") == std::string::npos && other.picture.Contains(cx, cy))
                    ADD_FAILURE() << t.path << " starts behind " << other.path;
            }
        }
    }
}

// ---- the top buttons and the wall pictures ----

// The windows, framed pictures and boards painted on the room backgrounds, in each background's own pixels (100 a
// world unit, from its top-left corner), from the sprite table.
const std::map<std::string, std::vector<Box>>& WallPictures() {
    static const std::map<std::string, std::vector<Box>> pictures = [] {
        std::map<std::string, std::vector<Box>> m;
        std::ifstream in(kContent / "sprites" / "README.md");
        const std::regex row(R"(\|\s*(bg_[a-z_]+)\.svg\s*\|\s*[a-z ]+\|\s*(\d+), (\d+), (\d+), (\d+)\s*\|)");
        std::string line;
        std::smatch p;
        while (std::getline(in, line))
            if (std::regex_search(line, p, row)) {
                const double x = std::stod(p[2]), y = std::stod(p[3]);
                m["sprites/" + p[1].str() + ".svg"].push_back({x, y, x + std::stod(p[4]), y + std::stod(p[5])});
            }
        return m;
    }();
    return pictures;
}

// The table follows the art: each listed rectangle holds an outlined shape of its background (the window's frame,
// the picture's frame) of at least a quarter of its size.
TEST(TouchTargets, TheWallPictureTableFollowsTheArt) {
    const std::regex rect(
        R"re(<rect x="([-\d.]+)" y="([-\d.]+)" width="([\d.]+)" height="([\d.]+)"[^>]*stroke="#6b4a3a")re");
    const std::regex circle(R"re(<circle cx="([-\d.]+)" cy="([-\d.]+)" r="([\d.]+)"[^>]*stroke="#6b4a3a")re");
    for (const auto& [sprite, pictures] : WallPictures()) {
        std::ifstream in(kContent / sprite);
        const std::string art((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Box> shapes;
        for (auto m = std::sregex_iterator(art.begin(), art.end(), rect); m != std::sregex_iterator(); ++m) {
            const double x = std::stod((*m)[1]), y = std::stod((*m)[2]);
            shapes.push_back({x, y, x + std::stod((*m)[3]), y + std::stod((*m)[4])});
        }
        for (auto m = std::sregex_iterator(art.begin(), art.end(), circle); m != std::sregex_iterator(); ++m) {
            const double x = std::stod((*m)[1]), y = std::stod((*m)[2]), rr = std::stod((*m)[3]);
            shapes.push_back({x - rr, y - rr, x + rr, y + rr});
        }
        for (const Box& p : pictures) {
            const bool held = std::any_of(shapes.begin(), shapes.end(), [&](const Box& b) {
                return b.x0 >= p.x0 - 1 && b.y0 >= p.y0 - 1 && b.x1 <= p.x1 + 1 && b.y1 <= p.y1 + 1 &&
                       b.Width() * b.Height() >= 0.25 * p.Width() * p.Height();
            });
            EXPECT_TRUE(held) << sprite << ": nothing painted at " << p.x0 << ", " << p.y0;
        }
    }
}

class TopButtons : public system_support::HeadlessRun {
protected:
    // Every top button on show in `dump` against every wall picture of the backgrounds under `under`; the number
    // of pictures on the screen.
    int Check(const json& dump, const std::string& under, const std::string& what) {
        const system_support::ScreenMap map(dump, under);
        std::vector<std::pair<std::string, Box>> buttons, pictures;
        for (const json& o : dump["objects"]) {
            const std::string path = o["path"];
            if (!o["activeInHierarchy"].get<bool>())
                continue;
            bool button = false;
            for (const json& c : o["components"])
                button = button || c == "Button";
            if (button && (path.starts_with("HUD/") || path.starts_with("StoreyButtons/"))) {
                const json& r = o["screenRect"];
                const double x = r[0], y = r[1], w = r[2], h = r[3];
                buttons.push_back({path, {x, y, x + w, y + h}});
            }
            if (!path.starts_with(under) || !path.ends_with("Background"))
                continue;
            for (const json& r : o["renderers"]) {
                const auto found = WallPictures().find(r.value("sprite", ""));
                if (found == WallPictures().end())
                    continue;
                // A background is drawn centred on its object, 13 x 7.5 units.
                const double left = o["world"][0].get<double>() - 6.5, top = o["world"][1].get<double>() + 3.75;
                for (const Box& b : found->second)
                    pictures.push_back({path,
                                        {map.X(left + b.x0 / 100), map.Y(top - b.y1 / 100), map.X(left + b.x1 / 100),
                                         map.Y(top - b.y0 / 100)}});
            }
        }
        EXPECT_GE(buttons.size(), 2u) << what;
        int shown = 0;
        const double width = dump["screen"]["size"][0], height = dump["screen"]["size"][1];
        for (const auto& [owner, p] : pictures) {
            shown += p.x1 > 0 && p.x0 < width && p.y1 > 0 && p.y0 < height;
            for (const auto& [button, b] : buttons)
                EXPECT_FALSE(b.x0 < p.x1 && p.x0 < b.x1 && b.y0 < p.y1 && p.y0 < b.y1)
                    << what << ": " << button << " covers a picture of " << owner << " at (" << p.x0 << ", " << p.y0
                    << ") - (" << p.x1 << ", " << p.y1 << ")";
        }
        return shown;
    }
};

// Scrolls the house by `units` with drags over the upper wall (100 px of drag move the view 2 units).
std::string Scroll(double units) {
    std::string s;
    while (std::abs(units) > 1e-9) {
        const double step = std::clamp(units, -13.0, 13.0), px = std::abs(step) / 0.02 + (step < 0 ? 7.5 : 0);
        const double from = step > 0 ? 640 + px / 2 : 640 - px / 2, to = step > 0 ? from - px : from + px;
        s += "drag " + std::to_string(std::lround(from)) + " 640 " + std::to_string(std::lround(to)) + " 640 1\n" +
             "wait 1.3\n";
        units -= step;
    }
    return s;
}

// In each room's view, on a 1280 x 720 screen and on a 19.5:9 phone, no top button (the parents' lock, the
// cross-promotion, the storey buttons) covers a wall picture, the room's own or a neighbour's shown beside it.
TEST_F(TopButtons, CoverNoWallPictureInAnyRoomsView) {
    ASSERT_GE(WallPictures().size(), 5u);
    struct Place {
        const char* scene;
        const char* prefs;
        const char* under;
        std::vector<double> scrolls; // a view after each
    } places[] = {
        {"02_Main", R"({"Downstairs": 0})", "House/DownStairs/", {0, 13, 13}},
        {"02_Main", R"({"Downstairs": 1})", "House/UpStairs/", {4, -13, -13}},
        {"05_Room", R"({"currentRoom": 0})", "Rooms/Garden/", {0}},
        {"05_Room", R"({"currentRoom": 1})", "Rooms/Garage/", {0}},
        {"05_Room", R"({"currentRoom": 2})", "Rooms/MusicRoom/", {0}},
    };
    int shown = 0;
    for (const char* shape : {"--size 1280x720", "--device phone"}) {
        for (const Place& p : places) {
            std::string script = "wait 2.5\n";
            for (std::size_t i = 0; i < p.scrolls.size(); ++i)
                script += Scroll(p.scrolls[i]) + "wait 0.5\ndump view" + std::to_string(i) + "\n";
            WritePrefs(p.prefs);
            Run(script, std::string("--scene ") + p.scene + " " + shape);
            for (std::size_t i = 0; i < p.scrolls.size(); ++i)
                shown += Check(Read("view" + std::to_string(i)), p.under,
                               std::string(shape) + " " + p.under + " view " + std::to_string(i));
        }
    }
    EXPECT_GE(shown, 14); // the check saw the pictures
}

} // namespace
