/*
 * Checks what reaches the draw list and what is reported about renderers, without drawing a frame.
 * RendererTest sets up a camera at the centre of a known screen, so positions in the world can be
 * worked out as pixels by hand; its tests place sprites, then step the world or build the draw
 * list and read the result. The sprite loading tests instead run once for each SDL renderer, since
 * they need a real device to decode files, and count log lines to show that a failure is told
 * once.
 */
#include "backends/sdl/render_device.h"
#include "engine/core/inspect.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "engine/top/register.h"
#include "tests/fixture.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace engine;

namespace {

// Put on the same object as a renderer, it keeps the notifications in the order they come, so a
// repeated or missing one shows.
struct Watcher : Component, VisibilityListener {
    std::vector<std::string> seen;
    void OnBecameVisible() override { seen.push_back("visible"); }
    void OnBecameInvisible() override { seen.push_back("invisible"); }
};

class RendererTest : public DollhouseTest {
protected:
    void SetUp() override {
        RegisterEngineTypes();
        Screen::SetSize(1280, 720);
        world.SetActiveScene(world.CreateScene("r"));
        SceneObject& cam = CreateObject("Camera");
        cam.GetTransform().SetPosition({0, 0, -10});
        // Half the view's height: 10 units over 720 pixels is 72 pixels a unit, and 1280 pixels
        // are about 17.8 units across.
        cam.AddComponent<Camera>().SetOrthographicSize(5);
    }
    SpriteRenderer& Sprite(const char* name, Vec3 pos) {
        SceneObject& o = CreateObject(name);
        o.GetTransform().SetPosition(pos);
        auto& sr = o.AddComponent<SpriteRenderer>();
        // 100 pixels at 100 a unit make a sprite of one unit, centred on its position. Its texture
        // id is 0, which is enough where nothing is drawn.
        sr.SetSprite(CreateSprite(0, 100, 100, 0.5f, 0.5f, 100));
        return sr;
    }
    World world;
};

TEST_F(RendererTest, VisibilityNotificationsFollowTheCameraView) {
    auto& sr = Sprite("A", {0, 0, 0});
    auto& w = sr.Object().AddComponent<Watcher>();
    world.Step(0.016f);
    EXPECT_TRUE(sr.IsVisible());
    // The view ends about 8.9 units from the centre, so this is well out of sight.
    sr.GetTransform().SetPosition({100, 0, 0});
    world.Step(0.016f);
    sr.GetTransform().SetPosition({0, 0, 0});
    world.Step(0.016f);
    // No step follows: the last "invisible" has to come from the deactivation itself.
    sr.Object().SetActive(false);
    EXPECT_EQ(w.seen, (std::vector<std::string>{"visible", "invisible", "visible", "invisible"}));
    EXPECT_FALSE(sr.IsVisible());
}

TEST_F(RendererTest, DrawListKeepsLayerOrderMaskAndUnclampedColour) {
    auto& a = Sprite("A", {0, 0, 1});
    a.SetSortingLayerName("Dragging");
    // A low order in a high layer: A must still come after B, since the layer is compared before
    // the order.
    a.sortingOrder = -3;
    a.maskInteraction = MaskInteraction::VisibleInsideMask;
    auto& b = Sprite("B", {0, 0, 0});
    b.SetSortingLayerName("Background");
    for (int i = 0; i < 100; ++i)
        b.color.a -= 0.004f; // small steps accumulate
    // 100 steps of 0.004 take 0.4 off. A colour kept in bytes would lose a whole 1/255 each time
    // and end near 0.608, outside the tolerance.
    EXPECT_NEAR(b.color.a, 0.6f, 1e-4);
    b.color.r = 2.5f; // over-range until drawn
    Sprite("Far", {100, 0, 0});
    auto& rw = world.Extension<RenderWorld>();
    rw.BuildDrawList();
    const auto& items = rw.List().Items();
    ASSERT_EQ(items.size(), 2u); // the far one is culled
    EXPECT_EQ(items[0].key.layer, SortingLayer::GetLayerValueFromName("Background"));
    EXPECT_EQ(rw.List().Vertices()[items[0].firstVertex].color.r, 255);
    // 0.6 x 255 = 153, while the red of 2.5 is held at 255 in the vertex only.
    EXPECT_EQ(rw.List().Vertices()[items[0].firstVertex].color.a, 153);
    EXPECT_EQ(items[1].key.order, -3);
    EXPECT_EQ(items[1].mask, MaskInteraction::VisibleInsideMask);
    // Corners: a 1-unit sprite at the centre of a 10-unit-high view of 1280 x 720 pixels.
    const DrawVertex& tl = rw.List().Vertices()[items[1].firstVertex];
    // 720 pixels over 10 units is 72 a unit, so half the sprite is 36 pixels. Screen y grows
    // downwards, which puts the top left corner at the smaller y.
    EXPECT_NEAR(tl.x, 640 - 36, 1e-3);
    EXPECT_NEAR(tl.y, 360 - 36, 1e-3);
}

// A 16 x 9 view around the origin. Sprites just outside it (to the sides or above and below, within half a view, or
// touching its edge) are not drawn but named near, so their pictures are ready when a scroll brings them in; those
// off a corner or farther are neither.
TEST_F(RendererTest, SpritesNextToTheViewAreNamedNearAndTheRestAreNot) {
    // The view now reaches 8 units to each side and 4.5 up and down; half a view more ends at 16
    // and 9.
    Camera::Main()->SetOrthographicSize(4.5f);
    // Positions are centres and the edges lie 0.5 away. At 7.9 the left edge is at 7.4, so it is
    // drawn; at 8.5 it is at exactly 8, which only touches; at 20 it is at 19.5, beyond 16. At
    // (12, 6) the sprite is outside on both axes, so it is off a corner.
    struct Case {
        Vec3 at;
        bool drawn, near;
    } cases[] = {{{0, 0, 0}, true, false},     {{7.9f, 0, 0}, true, false}, {{8.5f, 0, 0}, false, true},
                 {{12, 0, 0}, false, true},    {{-15, 0, 0}, false, true},  {{0, 6, 0}, false, true},
                 {{0, -8.9f, 0}, false, true}, {{12, 6, 0}, false, false},  {{20, 0, 0}, false, false},
                 {{0, 12, 0}, false, false}};
    TextureId id = 1;
    for (const Case& c : cases) {
        auto& sr = Sprite("S", c.at);
        // A texture id of its own for each case, since the lists are searched by texture below.
        sr.SetSprite(CreateSprite(id++, 100, 100, 0.5f, 0.5f, 100));
    }
    auto& rw = world.Extension<RenderWorld>();
    rw.BuildDrawList();
    const DrawList& list = rw.List();
    // Counts again from 1 in the same order, so each id meets the case it was given to.
    id = 1;
    for (const Case& c : cases) {
        const bool drawn =
            std::any_of(list.Items().begin(), list.Items().end(), [&](const DrawItem& it) { return it.texture == id; });
        // Near() holds texture ids, where Items() holds whole draw items.
        const bool near = std::find(list.Near().begin(), list.Near().end(), id) != list.Near().end();
        EXPECT_EQ(drawn, c.drawn) << "sprite at " << c.at.x << ", " << c.at.y;
        EXPECT_EQ(near, c.near) << "sprite at " << c.at.x << ", " << c.at.y;
        ++id;
    }
}

TEST_F(RendererTest, DumpListsRenderersWithLayerOrderMaskAndColour) {
    auto& a = Sprite("A", {0, 0, 0});
    a.SetSortingLayerName("Character");
    a.sortingOrder = 4;
    a.color = {1, 0, 0, 1};
    a.maskInteraction = MaskInteraction::VisibleOutsideMask;
    a.Object().AddComponent<SpriteMask>();
    std::vector<RendererInfo> info;
    Inspect::ListRenderers(a.Object(), info);
    // Both renderers of the one object are listed, in the order they were added.
    ASSERT_EQ(info.size(), 2u);
    EXPECT_EQ(info[0].type, "SpriteRenderer");
    EXPECT_EQ(info[0].sortingLayer, "Character");
    EXPECT_EQ(info[0].order, 4);
    EXPECT_EQ(info[0].mask, "VisibleOutsideMask");
    EXPECT_EQ(info[0].color, Color(1, 0, 0, 1));
    EXPECT_EQ(info[1].type, "SpriteMask");
    auto screen = Inspect::WorldToScreen({0, 0, 0});
    ASSERT_TRUE(screen);
    // The world origin is the middle of the view, half of 1280 pixels.
    EXPECT_FLOAT_EQ(screen->x, 640);
}

// Neighbours are compared in a chain, which fixes the order of all five layers.
TEST(SortingLayers, FixedOrderAndUnknownNames) {
    EXPECT_LT(SortingLayer::GetLayerValueFromName("Background"), SortingLayer::GetLayerValueFromName("Default"));
    EXPECT_LT(SortingLayer::GetLayerValueFromName("Default"), SortingLayer::GetLayerValueFromName("Character"));
    EXPECT_LT(SortingLayer::GetLayerValueFromName("Character"), SortingLayer::GetLayerValueFromName("Dragging"));
    EXPECT_LT(SortingLayer::GetLayerValueFromName("Dragging"), SortingLayer::GetLayerValueFromName("UI"));
    EXPECT_EQ(SortingLayer::IDToName(SortingLayer::NameToID("Dragging")), "Dragging");
    LogCapture log;
    EXPECT_EQ(SortingLayer::NameToID("Nope"), SortingLayer::DefaultID());
    EXPECT_EQ(SortingLayer::NameToID("Nope"), SortingLayer::DefaultID());
    // Both lookups fall back to the default layer, but the same unknown name is logged once.
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Allocations made while it lives are left out of LeakSanitizer's report, when `off` and the build has one.
struct LeakCheckOff {
    explicit LeakCheckOff(bool off) : off_(off) {
#ifdef __SANITIZE_ADDRESS__
        if (off_)
            __lsan_disable();
#endif
    }
    ~LeakCheckOff() {
#ifdef __SANITIZE_ADDRESS__
        if (off_)
            __lsan_enable();
#endif
    }
    // Disable and enable calls must pair up; a copy would enable once more than was disabled.
    LeakCheckOff(const LeakCheckOff&) = delete;
    LeakCheckOff& operator=(const LeakCheckOff&) = delete;

private:
    // Read only in builds with AddressSanitizer.
    [[maybe_unused]] bool off_;
};

class SpriteAssets : public ::testing::TestWithParam<sdl::RendererKind> {};

TEST_P(SpriteAssets, BrokenOrMissingFilesGiveOneLineAndAPlaceholder) {
    std::string err;
    auto ctx = sdl::OpenOffscreen(GetParam(), 16, 16, err);
    ASSERT_TRUE(ctx) << err;
    // LoadSprite makes its textures through the current device, so this comes before any load.
    SetCurrentRenderDevice(ctx->device.get());
    std::string dir = ::testing::TempDir();
    // The PNG signature is right and the rest is not, so the file passes for a PNG and fails in
    // the decoding.
    std::ofstream(dir + "/broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\n garbage";
    std::ofstream(dir + "/broken.svg") << "<svg this is not xml";
    std::ofstream(dir + "/good.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                                        R"(<rect width="40" height="20" fill="#00ff00"/></svg>)";
    LogCapture log;
    for (const char* name : {"/broken.png", "/broken.svg", "/missing.png"}) {
        // SDL_image keeps the parse of a malformed SVG it then refuses (its own loss, not ours): out of the leak check.
        LeakCheckOff off(std::string(name) == "/broken.svg");
        SpriteRef s = LoadSprite(dir + name);
        EXPECT_TRUE(s->placeholder) << name;
        // A placeholder can be drawn like any sprite: it has a texture and is one unit wide.
        EXPECT_NE(s->texture, 0u);
        EXPECT_FLOAT_EQ(s->WorldWidth(), 1);
        LoadSprite(dir + name); // cached: no second line
    }
    // Three files, each loaded twice, give three lines.
    EXPECT_EQ(log.Lines().size(), 3u);
    SpriteOptions big;
    big.svgWidth = 80, big.svgHeight = 40, big.pixelsPerUnit = 40;
    SpriteRef good = LoadSprite(dir + "/good.svg");
    // The same file with other options is a sprite of its own, not the one loaded just above.
    SpriteRef sized = LoadSprite(dir + "/good.svg", big);
    EXPECT_FALSE(good->placeholder);
    EXPECT_EQ(good->textureWidth, 40);
    EXPECT_EQ(sized->textureWidth, 80);
    // 80 pixels at 40 a unit.
    EXPECT_FLOAT_EQ(sized->WorldWidth(), 2);
    EXPECT_EQ(log.Lines().size(), 3u);
    // The context goes at the end of the test, so the current device must not keep pointing into
    // it.
    SetCurrentRenderDevice(nullptr);
}

TEST_P(SpriteAssets, SpriteFromDownloadedBytesKeepsItsPivot) {
    std::string err;
    auto ctx = sdl::OpenOffscreen(GetParam(), 16, 16, err);
    ASSERT_TRUE(ctx) << err;
    SetCurrentRenderDevice(ctx->device.get());
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="10"><rect width="30" height="10"/></svg>)";
    auto s = SpriteFromBytes("promo", reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size(), 0.5f, 0, 10);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->textureWidth, 30);
    EXPECT_FLOAT_EQ(s->pivotY, 0);
    // 30 pixels at 10 a unit.
    EXPECT_FLOAT_EQ(s->WorldWidth(), 3);
    LogCapture log;
    const std::uint8_t junk[] = {1, 2, 3};
    // Bytes that cannot be decoded give no sprite, where a file that fails in LoadSprite gives a
    // placeholder. The caller has to check for it.
    EXPECT_FALSE(SpriteFromBytes("junk", junk, sizeof junk, 0.5f, 0.5f));
    EXPECT_EQ(log.Lines().size(), 1u);
    SetCurrentRenderDevice(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SpriteAssets,
                         ::testing::Values(sdl::RendererKind::OpenGL, sdl::RendererKind::Software),
                         [](const auto& info) {
                             // Ends the test's name with the renderer instead of an index.
                             return info.param == sdl::RendererKind::OpenGL ? "OpenGL" : "Software";
                         });

} // namespace
