// The shell on every screen shape: for each device, every interface control on show (the house's buttons, the
// rating prompt, the parents' gate and panel, the piano's back arrow) lies inside the safe area by its rectangle
// in the dump; the transition cover, down at the middle of a change, hides every pixel of the scene behind it;
// and the house fills the screen above the banner. The notch and portrait cases keep their pictures in docs/screenshots
// (DOLLHOUSE_KEEP_SHOTS=1).
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "services/ads/ad_layout.h"
#include "tests/system/headless_run.h"
#include "tests/test_settings.h"

namespace fs = std::filesystem;

namespace {

struct Shape {
    const char* name;
    int w, h;
    const char* safeArea; // "" for none: the whole screen
    const char* keep;     // picture kept in docs/screenshots under this name, or null
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // The pixel at (x, y), origin bottom left.
    const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4]; }
};

Picture Load(const fs::path& png) {
    Picture p;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) {
        ADD_FAILURE() << "cannot read " << png << ": " << IMG_GetError();
        return p;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    p.w = s->w;
    p.h = s->h;
    p.rgba.resize(static_cast<size_t>(p.w) * p.h * 4);
    for (int y = 0; y < p.h; ++y)
        std::memcpy(&p.rgba[static_cast<size_t>(y) * p.w * 4],
                    static_cast<const unsigned char*>(s->pixels) + y * s->pitch, static_cast<size_t>(p.w) * 4);
    SDL_FreeSurface(s);
    return p;
}

// The colour the scenes' cameras clear to, where no scene art is.
bool IsEmptyGround(const unsigned char* p) {
    return std::abs(p[0] - 252) <= 3 && std::abs(p[1] - 237) <= 3 && std::abs(p[2] - 209) <= 3;
}

class DeviceShapes : public system_support::HeadlessRun, public ::testing::WithParamInterface<Shape> {
protected:
    std::string Args() const {
        const Shape& s = GetParam();
        std::string a = "--size " + std::to_string(s.w) + "x" + std::to_string(s.h);
        if (*s.safeArea)
            a += std::string(" --safe-area ") + s.safeArea;
        return a;
    }
    engine::Rect SafeArea(const nlohmann::json& dump) const {
        const auto& a = dump["screen"]["safeArea"];
        return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()};
    }
    // Every button on show lies inside the safe area (a backdrop that spans the whole screen is no control).
    // Returns how many were looked at.
    int ControlsInside(const nlohmann::json& dump, const std::string& what) const {
        const Shape& s = GetParam();
        const engine::Rect safe = SafeArea(dump);
        int seen = 0;
        for (const auto& o : dump["objects"]) {
            bool button = false;
            for (const auto& c : o["components"])
                button = button || c == "Button";
            if (!button || !o["activeInHierarchy"].get<bool>())
                continue;
            const auto& r = o["screenRect"];
            const float x = r[0].get<float>(), y = r[1].get<float>(), w = r[2].get<float>(), h = r[3].get<float>();
            if (w >= s.w - 1 && h >= s.h - 1)
                continue;
            ++seen;
            const std::string path = o["path"];
            EXPECT_GE(x, safe.x - 0.5f) << what << ": " << path;
            EXPECT_GE(y, safe.y - 0.5f) << what << ": " << path;
            EXPECT_LE(x + w, safe.XMax() + 0.5f) << what << ": " << path;
            EXPECT_LE(y + h, safe.YMax() + 0.5f) << what << ": " << path;
        }
        return seen;
    }
    // With DOLLHOUSE_KEEP_SHOTS set, the pictures of the kept cases replace those in docs/screenshots.
    void Keep(const fs::path& shot, const std::string& name) const {
        const char* keep = TestSetting("DOLLHOUSE_KEEP_SHOTS");
        const fs::path docs = fs::path(DOLLHOUSE_SOURCE_DIR) / "docs" / "screenshots";
        if (keep && *keep && fs::is_directory(docs))
            fs::copy_file(shot, docs / (name + ".png"), fs::copy_options::overwrite_existing);
    }
};

TEST_P(DeviceShapes, ControlsInsideTheSafeAreaCoverHidesAllHouseFillsTheWidth) {
    const Shape& s = GetParam();
    // The piano, then the back key to the house: the cover at the middle of the change, the house behind it.
    WritePrefs(R"({"currentRoom": 3, "rated": 2})");
    const nlohmann::json house =
        Run("wait 1\ndump piano\nshot piano\nkey Escape\nwait 0.5\nshot mid_piano\nwait 3\nshot house\n",
            "--scene 05_Room " + Args());
    ASSERT_FALSE(house.is_null());
    ASSERT_EQ(ActiveScene(house), "02_Main");
    const nlohmann::json piano = Read("piano");
    EXPECT_GE(ControlsInside(piano, "piano"), 3); // the back arrow, the parents' and cross-promotion buttons
    ASSERT_TRUE(Active(piano, "Rooms/Piano/PianoCanvas/SafeArea/BackButton"));
    EXPECT_GE(ControlsInside(house, "house"), 3); // the parents', cross-promotion and up buttons
    const fs::path kept = dir_ / "kept";
    fs::create_directories(kept);
    fs::copy_file(Shot("mid_piano"), kept / "mid_piano.png");
    fs::copy_file(Shot("house"), kept / "house.png");
    fs::copy_file(Shot("piano"), kept / "piano.png");

    // The garden and the same change: a different scene behind the same cover; then the rating prompt.
    WritePrefs(R"({"currentRoom": 0, "rated": 1})");
    const nlohmann::json prompt =
        Run("wait 1\nkey Escape\nwait 0.5\nshot mid_garden\nwait 3\n", "--scene 05_Room " + Args());
    ASSERT_FALSE(prompt.is_null());
    ASSERT_TRUE(Active(prompt, "RateCanvas/Rate/PopUp"));
    EXPECT_GE(ControlsInside(prompt, "rating prompt"), 3);

    // Outside the banner's strip (drawn above everything, and only in the piano's run) the two pictures must be
    // the same: anything of the scene behind the cover would differ.
    const services::ads::PixelRect banner = services::ads::LayoutBanner(
        services::ads::AdSize::AnchoredAdaptiveFullWidth(), services::ads::AdPosition::Bottom, s.w, s.h, 0);
    const Picture a = Load(kept / "mid_piano.png"), b = Load(Shot("mid_garden"));
    ASSERT_EQ(a.w, s.w);
    ASSERT_EQ(b.w, s.w);
    // Where both scenes show nothing but the camera's empty ground the pictures agree, so that ground must not
    // show either.
    int differing = 0, firstX = -1, firstY = -1, ground = 0;
    for (int y = static_cast<int>(banner.h) + 1; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const unsigned char *p = a.At(x, y), *q = b.At(x, y);
            if (std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8) {
                if (differing++ == 0)
                    firstX = x, firstY = y;
            }
            ground += IsEmptyGround(p);
        }
    EXPECT_EQ(differing, 0) << "the scene shows past the cover, first at (" << firstX << ", " << firstY << ")";
    EXPECT_EQ(ground, 0) << "the camera's empty ground shows past the cover";

    // The parents' gate, then the panel after a year of birth typed on its pad.
    const nlohmann::json gate = Run("wait 0.5\n", "--scene ParentsPanel " + Args());
    ASSERT_FALSE(gate.is_null());
    EXPECT_EQ(ControlsInside(gate, "parents' gate"), 10);
    std::string typing = "wait 0.5\n";
    for (const char digit : std::string("1980")) {
        const nlohmann::json* key = Find(gate, std::string("ParentsCanvas/Parents/Numeros/Pad/Key") + digit);
        ASSERT_TRUE(key);
        typing += "tap " + std::to_string(static_cast<int>((*key)["screen"][0].get<float>())) + " " +
                  std::to_string(static_cast<int>((*key)["screen"][1].get<float>())) + "\nwait 0.2\n";
    }
    const nlohmann::json panel = Run(typing + "wait 0.8\n", "--scene ParentsPanel " + Args());
    ASSERT_FALSE(panel.is_null());
    ASSERT_TRUE(Active(panel, "ParentsCanvas/Parents/Info"));
    EXPECT_GE(ControlsInside(panel, "parents' panel"), 9);

    // The house from its left end: no band of the camera's empty ground at either side, from the banner's top to
    // the top of the screen (a tablet or a portrait phone fits the storey's height there).
    const Picture h = Load(kept / "house.png");
    int blank = 0;
    for (int y = static_cast<int>(banner.h) + 2; y < s.h - 2; ++y)
        for (int x : {0, 1, s.w - 2, s.w - 1}) {
            blank += IsEmptyGround(h.At(x, y));
        }
    EXPECT_EQ(blank, 0) << "empty ground beside or above or below the house";

    if (s.keep) {
        Keep(kept / "house.png", std::string(s.keep) + "_house");
        Keep(kept / "piano.png", std::string(s.keep) + "_piano");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceShapes,
    ::testing::Values(Shape{"Hd", 1280, 720, "", nullptr}, Shape{"FullHd", 1920, 1080, "", nullptr},
                      Shape{"NotchLeft", 2400, 1080, "132,0,2268,1080", "device_2400x1080_notch"},
                      Shape{"InsetsBothSides", 2340, 1080, "120,0,2100,1080", nullptr},
                      Shape{"Tablet4to3", 1024, 768, "", nullptr}, Shape{"TabletPro", 2732, 2048, "", nullptr},
                      Shape{"Portrait", 1080, 2340, "0,60,1080,2220", "device_1080x2340_portrait"}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

} // namespace
