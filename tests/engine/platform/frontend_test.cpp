/*
 * Tests the two frontends where they meet the window system: mapping window points to the game's
 * screen, drawing a frame without a window and saving it, and turning SDL pointer events into
 * queued input. Screen coordinates have y growing upwards, while window and SDL positions grow
 * downwards, so the expected values are flipped. The input queue is shared static state, so the
 * pointer test clears it on both sides.
 */
#include "backends/headless/headless_frontend.h"
#include "backends/sdl/window_frontend.h"
#include "engine/core/input_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/render_device.h"
#include "engine/render/sprite_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(Frontend, WindowPointsMapThroughTheLetterbox) {
    struct Case {
        int ww, wh;
        float wx, wy;
        float sx, sy;
        bool inside;
    };
    // Logical 200 x 100. A 400 x 400 window shows it at 400 x 200, 100 pixels down.
    const Case cases[] = {
        {200, 100, 0, 0, 0, 100, true},   {200, 100, 200, 100, 200, 0, true}, {400, 400, 200, 200, 100, 50, true},
        {400, 400, 0, 100, 0, 100, true}, {400, 400, 10, 50, 5, 125, false},  {600, 100, 300, 50, 100, 50, true},
    };
    // For the 400 x 400 window the scale is 2, with bars of 100 above and below. Window point
    // (200, 200) gives x = 200 / 2 = 100 and y = 100 - (200 - 100) / 2 = 50. Point (10, 50) is in
    // the upper bar: it still yields coordinates, unclamped at y = 125, but counts as outside. The
    // far edges of the picture count as inside.
    for (const auto& c : cases) {
        float sx, sy;
        bool in = sdl::WindowFrontend::WindowToScreen(c.ww, c.wh, 200, 100, c.wx, c.wy, sx, sy);
        EXPECT_EQ(in, c.inside) << c.ww << "x" << c.wh << " at " << c.wx << "," << c.wy;
        EXPECT_FLOAT_EQ(sx, c.sx);
        EXPECT_FLOAT_EQ(sy, c.sy);
    }
}

TEST(Frontend, HeadlessDrawsTheWorldAndWritesAShot) {
    FrontendOptions opt;
    opt.width = 160;
    opt.height = 90;
    headless::HeadlessFrontend fe(opt);
    ASSERT_TRUE(fe.Drawing());
    EXPECT_FALSE(fe.Software()); // the offscreen OpenGL path is available here
    {
        // The world lives in this inner block, so it is destroyed before the frontend that draws
        // it.
        World world;
        world.SetActiveScene(world.CreateScene("shot"));
        SceneObject& cam = CreateObject("Camera");
        cam.GetTransform().SetPosition({0, 0, -10});
        // The black background makes the corner pixel differ from the magenta square in the
        // middle.
        cam.AddComponent<Camera>().SetBackgroundColor({0, 0, 0, 1});
        SceneObject& s = CreateObject("Sprite");
        auto& sr = s.AddComponent<SpriteRenderer>();
        sr.SetSprite(LoadSprite("sprites/definitely_missing.svg")); // magenta, one unit
        // The world is stepped once before it is presented.
        world.Step(1.0f / 60);
        fe.Present(world);
        std::string file = ::testing::TempDir() + "/headless_shot.png";
        ASSERT_TRUE(fe.Screenshot(file));
        SDL_Surface* png = IMG_Load(file.c_str());
        ASSERT_TRUE(png);
        // Converting to RGBA32 fixes the byte order as red, green, blue, alpha, whatever format
        // the PNG was loaded in.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_RGBA32, 0);
        auto* px = static_cast<std::uint8_t*>(rgba->pixels);
        // Pitch is the length of a row in bytes and can exceed width times 4, so rows are stepped
        // by it. Column 80 of row 45 is the middle of 160 x 90, where the sprite sits.
        const std::uint8_t* mid = px + 45 * rgba->pitch + 80 * 4;
        const std::uint8_t* edge = px + 2 * rgba->pitch + 2 * 4;
        EXPECT_EQ(rgba->w, 160);
        EXPECT_EQ(mid[0], 255);
        EXPECT_EQ(mid[1], 0);
        EXPECT_EQ(mid[2], 255);
        EXPECT_EQ(edge[0], 0);
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(png);
    }
}

// Touch fingers and the mouse arrive as distinct pointers: each finger keeps the id it got at its press, ids are
// never shared (even when SDL's finger numbers agree in their low bits) and are reused once a finger lifts.
TEST(Frontend, FingersAndTheMouseAreDistinctPointers) {
    InputQueue::Clear();
    sdl::PointerTranslator pointers(200, 100);
    // SDL gives finger positions as fractions of the window, so (0.25, 0.5) means (50, 50) here.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    mouse.button.button = SDL_BUTTON_LEFT;
    mouse.button.x = 20;
    mouse.button.y = 10;
    SDL_Event fromTouch = mouse;
    // SDL marks mouse events it makes up from touches with this id. Translate must accept such an
    // event yet queue nothing, or one touch would count twice; eight events go in below and seven
    // come out.
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    const SDL_Event events[] = {mouse,
                                fromTouch,
                                finger(SDL_FINGERDOWN, 0x10000, 0.5f, 0.5f),
                                finger(SDL_FINGERDOWN, 0, 0.25f, 0.5f),
                                finger(SDL_FINGERMOTION, 0, 0.3f, 0.5f),
                                finger(SDL_FINGERUP, 0x10000, 0.5f, 0.5f),
                                finger(SDL_FINGERDOWN, 7, 0.75f, 0.25f),
                                finger(SDL_FINGERUP, 0, 0.3f, 0.5f)};
    for (const SDL_Event& e : events)
        EXPECT_TRUE(pointers.Translate(e, 200, 100));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_FALSE(pointers.Translate(key, 200, 100));
    // Queued events become readable through FrameEvents only once a frame begins.
    InputQueue::BeginFrame();
    using T = InputEvent::Type;
    struct Seen {
        T type;
        int id;
        float x, y;
    };
    // The mouse is pointer 0. Finger 0x10000 gets id 1 and finger 0 gets id 2, though their low 16
    // bits agree. When the first lifts, id 1 is free again and finger 7 takes it.
    const Seen expected[] = {{T::PointerDown, 0, 20, 90}, {T::PointerDown, 1, 100, 50}, {T::PointerDown, 2, 50, 50},
                             {T::PointerMove, 2, 60, 50}, {T::PointerUp, 1, 100, 50},   {T::PointerDown, 1, 150, 75},
                             {T::PointerUp, 2, 60, 50}};
    const auto& seen = InputQueue::FrameEvents();
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].type, expected[i].type) << i;
        EXPECT_EQ(seen[i].pointerId, expected[i].id) << i;
        EXPECT_FLOAT_EQ(seen[i].position.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(seen[i].position.y, expected[i].y) << i;
    }
    // Three fingers went down and two lifted, so finger 7 remains.
    EXPECT_EQ(pointers.FingersDown(), 1);
    InputQueue::Clear();
}

} // namespace
