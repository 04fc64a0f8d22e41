/*
 * Checks an orthographic camera's conversions between screen, viewport and world space against
 * hand-computed values, and which camera counts as the main one. The fixture supplies a World with
 * an active scene and a 1920x1080 screen, and MakeCamera adds cameras to it. The expected numbers
 * depend on that screen size, so tests that need another one set it themselves.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "tests/fixture.h"

using namespace engine;

namespace {

// One tolerance serves both pixels and world units; the label tells which table row failed.
void ExpectNear(Vec3 got, Vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

class CameraTest : public DollhouseTest {
protected:
    // The scene is made active before any test body runs, because CreateObject is given no scene.
    CameraTest() {
        world.SetActiveScene(world.CreateScene("camera"));
        Screen::SetSize(1920, 1080);
    }

    // The camera belongs to its object, so the returned reference is valid only until that object
    // is destroyed.
    Camera& MakeCamera(const char* name, Vec3 pos, float size) {
        SceneObject& o = CreateObject(name);
        o.GetTransform().SetPosition(pos);
        Camera& c = o.AddComponent<Camera>();
        c.SetOrthographicSize(size);
        return c;
    }

    World world;
};

} // namespace

TEST_F(CameraTest, ConversionsAgainstHandComputedValues) {
    // Size 5 on 1920x1080: 10 units high, 17.7778 wide, centred on (2, 1).
    Camera& cam = MakeCamera("cam", {2, 1, -10}, 5);
    EXPECT_NEAR(cam.Aspect(), 1920.0f / 1080.0f, 1e-6f);
    struct Case {
        const char* what;
        Vec3 screen, world;
    };
    // Half the width is 5 * 16/9 = 80/9. Pixel 480 is a quarter of the way across, so it lies 40/9
    // left of the centre; depth is measured from the camera's z of -10.
    const Case cases[] = {
        {"centre at depth 10", {960, 540, 10}, {2, 1, 0}},
        {"bottom left", {0, 0, 10}, {2 - (80.0f / 9.0f), -4, 0}},
        {"top right", {1920, 1080, 10}, {2 + (80.0f / 9.0f), 6, 0}},
        {"depth 0 is the camera plane", {480, 270, 0}, {2 - (40.0f / 9.0f), -1.5f, -10}},
    };
    // Each row is checked in both directions, so the two conversions must be inverses.
    for (const Case& c : cases) {
        ExpectNear(cam.ScreenToWorldPoint(c.screen), c.world, c.what);
        ExpectNear(cam.WorldToScreenPoint(c.world), c.screen, c.what);
    }
    // The band a dragged object keeps to: 10 % .. 90 % of the width, 15 % .. 90 % of the height.
    EXPECT_NEAR(cam.ViewportToWorldPoint({0.1f, 0, 0}).x, 2 - 0.4f * (160.0f / 9.0f), 1e-3f);
    EXPECT_NEAR(cam.ViewportToWorldPoint({0, 0.15f, 0}).y, 1 - 0.35f * 10, 1e-4f);
    // y = 6 is the top edge, 5 above the centre, and the depth is 3 - (-10) = 13.
    ExpectNear(cam.WorldToViewportPoint({2, 6, 3}), {0.5f, 1, 13}, "viewport of top centre");
    ExpectNear(cam.ScreenToViewportPoint({192, 108, 4}), {0.1f, 0.1f, 4}, "screen to viewport");
    ExpectNear(cam.ViewportToScreenPoint({0.9f, 0.5f, 0}), {1728, 540, 0}, "viewport to screen");

    // A 1080 x 2340 portrait screen with size 14.0833 shows 13 units of width.
    Screen::SetSize(1080, 2340);
    // Width is twice the size times the aspect: 2 * 14.0833 * 1080 / 2340 = 13.
    cam.SetOrthographicSize(13.0f / 1080.0f * 0.5f * 2340.0f);
    EXPECT_NEAR(cam.WorldRect().width, 13.0f, 1e-4f);
    // An aspect set by hand takes precedence over the screen's own ratio.
    cam.SetAspect(2.0f);
    EXPECT_EQ(cam.Aspect(), 2.0f);
}

TEST_F(CameraTest, ZeroSizedScreenDoesNotDivideByZero) {
    Camera& cam = MakeCamera("cam", {0, 0, -10}, 5);
    Screen::SetSize(0, 0);
    Vec3 v = cam.ScreenToViewportPoint({10, 10, 0});
    // A zero-sized screen yields 0 for the viewport and 1 for the aspect instead of infinity or
    // NaN.
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(cam.Aspect(), 1.0f);
}

TEST_F(CameraTest, FirstEnabledCameraIsTheScenesMainAndHandsOverWhenDisabled) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& first = MakeCamera("first", {0, 0, -10}, 5);
    Camera& second = MakeCamera("second", {5, 0, -10}, 5);
    EXPECT_EQ(Camera::Main(), &first);
    EXPECT_EQ(world.ActiveScene()->MainCamera(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &second);
    Destroy(second.Object());
    // Destroy only marks the object; the flush completes the removal. With the first camera still
    // disabled, no main camera is left.
    world.FlushDestroyed();
    EXPECT_EQ(Camera::Main(), nullptr);
    first.SetEnabled(true);
    EXPECT_EQ(Camera::Main(), &first);
}
