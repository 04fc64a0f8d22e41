/*
 * Checks how SafeAreaParental turns a safe rectangle in pixels into panel anchors, which are
 * fractions of the screen. A test sets the screen state, then either builds a panel, which fits
 * itself on being enabled, or steps frames so that an existing panel notices the change. The
 * simulated devices replace the reported area with one from the component's own table.
 */
#include <gtest/gtest.h>

#include "engine/ui/rect_transform.h"
#include "game/shell/safe_area.h"
#include "tests/game/house/house_world.h"

namespace {

using engine::Rect;
using engine::Vec2;

class SafeArea : public housetest::HouseWorld {
protected:
    void TearDown() override {
        // Both are static and would carry over into the next test.
        SafeAreaParental::Simulate = false;
        SafeAreaParental::Sim = SimDevice::iPhoneXSafeArea;
        HouseWorld::TearDown();
    }
    void Screen(int w, int h, Rect safe) {
        engine::ScreenState s;
        s.width = w;
        s.height = h;
        s.safeArea = safe;
        engine::Screen::Set(s);
    }
    // Built inactive so that the axis flags are set before the first fit, which happens on
    // activation; callers read the anchors without stepping a frame. Each call makes a new active
    // scene, so one test can build several panels.
    SafeAreaParental& Panel(bool conformX = true, bool conformY = true) {
        world_->SetActiveScene(world_->CreateScene("ui"));
        engine::SceneObject& o = engine::CreateObject("Panel");
        o.SetActive(false);
        o.AddComponent<engine::RectTransform>();
        SafeAreaParental& p = o.AddComponent<SafeAreaParental>();
        p.ConformX = conformX;
        p.ConformY = conformY;
        o.SetActive(true);
        return p;
    }
    static void ExpectAnchors(const SafeAreaParental& p, Vec2 min, Vec2 max) {
        EXPECT_NEAR(p.Panel->anchorMin.x, min.x, 1e-4);
        EXPECT_NEAR(p.Panel->anchorMin.y, min.y, 1e-4);
        EXPECT_NEAR(p.Panel->anchorMax.x, max.x, 1e-4);
        EXPECT_NEAR(p.Panel->anchorMax.y, max.y, 1e-4);
    }
};

struct DeviceCase {
    SimDevice device;
    int width, height;
    Rect area; // pixels
};

class SimulatedDevices : public SafeArea, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(SimulatedDevices, FitTheTablesRectangle) {
    const DeviceCase c = GetParam();
    SafeAreaParental::Simulate = true;
    SafeAreaParental::Sim = c.device;
    // The reported safe area is the full screen, so a smaller result can come only from the
    // simulated device.
    Screen(c.width, c.height, Rect(0, 0, float(c.width), float(c.height)));
    SafeAreaParental& p = Panel();
    EXPECT_NEAR(p.LastSafeArea.x, c.area.x, 0.05f);
    EXPECT_NEAR(p.LastSafeArea.y, c.area.y, 0.05f);
    EXPECT_NEAR(p.LastSafeArea.width, c.area.width, 0.05f);
    EXPECT_NEAR(p.LastSafeArea.height, c.area.height, 0.05f);
    const float w = float(c.width), h = float(c.height);
    // For the 1125 x 2436 case, y = 102 and height 2202 give anchors from 102 / 2436 = 0.042 to
    // 2304 / 2436 = 0.946, with x from 0 to 1.
    ExpectAnchors(p, Vec2(c.area.x / w, c.area.y / h), Vec2(c.area.XMax() / w, c.area.YMax() / h));
}

// The two phones appear in both orientations, as turning moves the inset: 171 pixels are missing
// at the top of the upright Pixel3XL and at the right of the turned one. The last two cases get
// the whole screen.
INSTANTIATE_TEST_SUITE_P(Cases, SimulatedDevices,
                         ::testing::Values(DeviceCase{SimDevice::iPhoneX, 1125, 2436, Rect(0, 102, 1125, 2202)},
                                           DeviceCase{SimDevice::iPhoneX, 2436, 1125, Rect(132, 63, 2172, 1062)},
                                           DeviceCase{SimDevice::Pixel3XL, 1440, 2960, Rect(0, 0, 1440, 2789)},
                                           DeviceCase{SimDevice::Pixel3XL, 2960, 1440, Rect(0, 0, 2789, 1440)},
                                           DeviceCase{SimDevice::Tablet, 2048, 1536, Rect(0, 0, 2048, 1536)},
                                           DeviceCase{SimDevice::iPhoneXSafeArea, 1080, 1920, Rect(0, 0, 1080, 1920)}));

TEST_F(SafeArea, FullScreenGetsWholeAnchorsAndRefitsOnlyOnChange) {
    Screen(1000, 500, Rect(0, 0, 1000, 500));
    SafeAreaParental& p = Panel();
    ExpectAnchors(p, Vec2(0, 0), Vec2(1, 1));
    // Anchors moved by hand stay: nothing changed, so nothing is written.
    p.Panel->anchorMin = Vec2(0.3f, 0.3f);
    Frames(3);
    EXPECT_EQ(p.Panel->anchorMin, Vec2(0.3f, 0.3f));
    // The device turns: the new safe area applies on that frame.
    Screen(500, 1000, Rect(0, 50, 500, 900));
    Frames(1);
    // 50 / 1000 = 0.05 and (50 + 900) / 1000 = 0.95.
    ExpectAnchors(p, Vec2(0, 0.05f), Vec2(1, 0.95f));
}

TEST_F(SafeArea, PerAxisConformity) {
    // Landscape with a notch on the left.
    Screen(2000, 1000, Rect(100, 50, 1900, 950));
    SafeAreaParental& onlyY = Panel(false, true);
    // Only y follows the area: 50 / 1000 = 0.05 up to (50 + 950) / 1000 = 1. The 100 pixels on the
    // left are ignored, so x spans 0 to 1.
    ExpectAnchors(onlyY, Vec2(0, 0.05f), Vec2(1, 1));
    EXPECT_EQ(onlyY.LastSafeArea, Rect(100, 50, 1900, 950)) << "stored as received";
    SafeAreaParental& onlyX = Panel(true, false);
    ExpectAnchors(onlyX, Vec2(0.05f, 0), Vec2(1, 1));
}

TEST_F(SafeArea, ScreenWithoutSizeKeepsTheLastFit) {
    Screen(1000, 500, Rect(50, 0, 900, 500));
    SafeAreaParental& p = Panel();
    // Anchors are divided by the screen size, so a size of zero has no valid fit and the previous
    // one must stay until a real size returns.
    Screen(0, 0, Rect(0, 0, 0, 0));
    Frames(2);
    EXPECT_EQ(p.LastSafeArea, Rect(50, 0, 900, 500));
    ExpectAnchors(p, Vec2(0.05f, 0), Vec2(0.95f, 1));
    Screen(1000, 500, Rect(0, 0, 1000, 500));
    Frames(1);
    ExpectAnchors(p, Vec2(0, 0), Vec2(1, 1));
}

TEST_F(SafeArea, WithoutARectTransformTheObjectGoes) {
    engine::LogCapture log;
    world_->SetActiveScene(world_->CreateScene("ui"));
    engine::SceneObject& o = engine::CreateObject("Loose");
    o.SetActive(false);
    o.AddComponent<SafeAreaParental>();
    // Watches the object without keeping it alive. Activation destroys it, so o must not be used
    // after the next line.
    engine::Ref<engine::SceneObject> ref(o);
    o.SetActive(true);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(log.Contains("Cannot apply safe area - no RectTransform found on Loose"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
}

} // namespace
