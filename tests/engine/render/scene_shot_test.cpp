// A small scene drawn headless on both renderers: a masked container holding sprites, labels in
// the five languages, a rich-text link and a missing sprite. Writes PNGs (to DOLLHOUSE_SHOTS or the
// test temp dir) and checks a few pixels.
#include "backends/sdl/font.h"
#include "backends/sdl/render_device.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "engine/top/register.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/world_text.h"
#include "tests/fixture.h"
#include "tests/test_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace engine;

namespace {

// With the camera set in BuildScene, 3.2 units cover the 320 rows, so world (x, y) is pixel (240 +
// 100x, 160 - 100y). The pixels checked below are worked out from this; another size or camera
// moves them all.
constexpr int kW = 480, kH = 320;

// A setting that is absent or empty falls back to the test's temp dir.
std::string ShotDir() {
    const char* d = TestSetting("DOLLHOUSE_SHOTS");
    return d && *d ? d : ::testing::TempDir();
}

std::string WriteFile(const std::string& name, const std::string& body) {
    std::string path = ::testing::TempDir() + "/" + name;
    // The temporary stream closes the file at the end of the statement, so the returned path can
    // be loaded at once.
    std::ofstream(path) << body;
    return path;
}

// Wider than the bytes they come from, so a failed check prints numbers and not characters.
struct Rgb {
    int r, g, b;
};

// DollhouseTest is already a test fixture, so the parameter is added by the interface alone;
// TestWithParam would bring in a second Test base.
class SceneShot : public DollhouseTest, public ::testing::WithParamInterface<sdl::RendererKind> {
protected:
    void SetUp() override {
        RegisterEngineTypes();
        std::string err;
        ctx_ = sdl::OpenOffscreen(GetParam(), kW, kH, err);
        // Where a renderer cannot be opened the test is skipped, not failed. TearDown still runs
        // then, with the pointers null, which reset() allows.
        if (!ctx_)
            GTEST_SKIP() << err;
        SetCurrentRenderDevice(ctx_->device.get());
        font_ = std::make_unique<sdl::SdlFontProvider>(ctx_->device.get());
        Screen::SetSize(kW, kH);
        world_ = std::make_unique<World>();
        world_->SetActiveScene(world_->CreateScene("shot"));
    }
    // The reverse of SetUp. The world's sprites hold textures of the device and the font provider
    // holds a pointer to it, so both go while the context is still there.
    void TearDown() override {
        world_.reset();
        font_.reset();
        SetCurrentRenderDevice(nullptr);
        ctx_.reset();
    }

    SpriteRenderer& AddSprite(const char* name, SpriteRef s, Vec3 pos, const char* layer, int order,
                              Transform* parent = nullptr) {
        SceneObject& o = CreateObject(name, parent);
        // Set after the parent is given and in world units, so a child passed the box's own
        // position lies at its centre whatever the box's scale.
        o.GetTransform().SetPosition(pos);
        auto& sr = o.AddComponent<SpriteRenderer>();
        sr.SetSprite(s);
        sr.SetSortingLayerName(layer);
        sr.sortingOrder = order;
        return sr;
    }

    RichText& AddLabel(Transform& canvas, const char* name, const std::string& text, Vec2 pos, Color color) {
        SceneObject& o = CreateObject(name, &canvas);
        auto& rt = o.AddComponent<RectTransform>();
        // Anchors and pivot are all the top left corner: a position of (8, -190) starts the label
        // 8 pixels in and 190 down, and sizeDelta is its plain size.
        rt.anchorMin = rt.anchorMax = {0, 1};
        rt.pivot = {0, 1};
        rt.sizeDelta = {300, 24};
        rt.SetAnchoredPosition(pos);
        auto& label = o.AddComponent<RichText>();
        label.text = text;
        label.fontSize = 16;
        label.color = color;
        return label;
    }

    void BuildScene() {
        SceneObject& cam = CreateObject("Main Camera");
        cam.GetTransform().SetPosition({0, 0, -10});
        auto& camera = cam.AddComponent<Camera>();
        camera.SetOrthographicSize(1.6f); // 100 pixels a unit
        camera.SetBackgroundColor({0.9f, 0.9f, 0.85f, 1});

        // White, so that a sprite's colour comes out unchanged when it tints the texture.
        const std::uint8_t white[4] = {255, 255, 255, 255};
        TextureInfo t = ctx_->device->CreateTexture(white, 1, 1);
        SpriteRef square = CreateSprite(t.id, 1, 1, 0.5f, 0.5f, 1); // one unit, scaled by transforms
        SpriteOptions o;
        o.svgWidth = o.svgHeight = 160;
        SpriteRef circle =
            LoadSprite(WriteFile("circle.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="160">)"
                                               R"(<circle cx="80" cy="80" r="78" fill="#ffffff"/></svg>)"),
                       o);
        SpriteRef star = LoadSprite(WriteFile(
            "star.svg",
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80">)"
            R"(<polygon points="40,2 50,30 78,30 55,48 64,76 40,58 16,76 25,48 2,30 30,30" fill="#2a9d3a"/></svg>)"));

        // Container: a brown box with a circular sprite mask; children inside and outside the mask.
        auto& box = AddSprite("Box", square, {-1.2f, 0.2f, 0}, "Default", 0);
        box.color = {0.55f, 0.35f, 0.2f, 1};
        box.GetTransform().SetLocalScale({2.0f, 2.0f, 1});
        SceneObject& maskObj = CreateObject("Mask", &box.GetTransform());
        // Half of the box's scale of 2 gives 1 in the world, so the circle keeps its own size.
        maskObj.GetTransform().SetLocalScale({0.5f, 0.5f, 1});
        maskObj.AddComponent<SpriteMask>().SetSprite(circle);
        auto& inside = AddSprite("Inside", square, {-1.2f, 0.2f, 0}, "Default", 5, &box.GetTransform());
        inside.color = {0.9f, 0.1f, 0.1f, 1};
        // 0.9 x 2 is 1.8 units: the red square reaches 90 pixels from the centre, past the circle
        // at the corners but not past the box.
        inside.GetTransform().SetLocalScale({0.9f, 0.9f, 1});
        inside.maskInteraction = MaskInteraction::VisibleInsideMask;
        auto& outside = AddSprite("Outside", square, {-1.2f, 0.2f, 0}, "Default", 6, &box.GetTransform());
        outside.color = {0.1f, 0.2f, 0.9f, 1};
        // 2.6 units by 0.3 in the world: the bar reaches 130 pixels to each side, 30 beyond the
        // box, and lies above the red square by its order.
        outside.GetTransform().SetLocalScale({1.3f, 0.15f, 1});
        outside.maskInteraction = MaskInteraction::VisibleOutsideMask;

        AddSprite("Star", star, {1.6f, 0.9f, 0}, "Character", 0);
        // The load logs its line here, while the scene is built, and gives a placeholder to draw.
        AddSprite("Missing", LoadSprite("sprites/no_such_sprite.png"), {1.6f, -0.6f, 0}, "Character", 0);

        SceneObject& canvasObj = CreateObject("Canvas");
        canvasObj.AddComponent<Canvas>();
        Transform& c = canvasObj.GetTransform();
        AddLabel(c, "EN", "English: Hello, friend!", {8, -190}, Color::Black());
        AddLabel(c, "ES", "Español: ¡Hola, niño! ¿Qué tal?", {8, -212}, Color::Black());
        AddLabel(c, "FR", "Français: Ça va, élève? Où es-tu?", {8, -234}, Color::Black());
        AddLabel(c, "PT", "Português: Olá, coração, ação!", {8, -256}, Color::Black());
        AddLabel(c, "IT", "Italiano: Perché così? Città!", {8, -278}, Color::Black());
        // A cover shaped by a UI mask: an orange square seen through a circle.
        SceneObject& cover = CreateObject("Cover", &c);
        auto& crt = cover.AddComponent<RectTransform>();
        crt.anchorMin = crt.anchorMax = {0, 1};
        crt.sizeDelta = {60, 60};
        // No pivot is set, unlike the labels, so this places the cover's centre and not its
        // corner.
        crt.SetAnchoredPosition({260, -50});
        cover.AddComponent<Image>().SetSprite(circle);
        // The circle only cuts its children out and is not drawn itself.
        cover.AddComponent<Mask>().showMaskGraphic = false;
        SceneObject& sheet = CreateObject("Sheet", &cover.GetTransform());
        auto& srt = sheet.AddComponent<RectTransform>();
        // Larger than the 60 x 60 cover, so the edge that is seen is the mask's and not the
        // sheet's.
        srt.sizeDelta = {80, 80};
        sheet.AddComponent<Image>().color = {1, 0.5f, 0, 1};

        SceneObject& sign = CreateObject("Sign");
        sign.GetTransform().SetPosition({0.6f, -0.9f, 0});
        auto& wt = sign.AddComponent<WorldText>();
        wt.text = "Mundo <color=#c02020>ñ</color>";
        wt.fontSize = 0.22f;
        wt.color = Color::Black();
        wt.width = 1.4f;
        wt.height = 0.3f;
        wt.SetSortingLayerName("Character");

        AddLabel(c, "Link", "Visit <link=\"https://example.org\"><color=#1f4fd0>our site</color></link><br>and play",
                 {280, -190}, Color::Black());
    }

    // Rows follow each other from the top, four bytes a pixel, and the fourth is dropped. There is
    // no range check: x must be below kW, y below kH, and frame_ filled by ReadFrame first.
    Rgb At(int x, int y) { // screen pixels, origin top-left of the image
        const auto* p = &frame_[(static_cast<std::size_t>(y) * kW + x) * 4];
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<sdl::OffscreenContext> ctx_;
    std::unique_ptr<sdl::SdlFontProvider> font_;
    std::unique_ptr<World> world_;
    std::vector<std::uint8_t> frame_;
};

TEST_P(SceneShot, DrawsMasksLabelsLinksAndPlaceholders) {
    // Opened before the scene is built, or the missing sprite's line would be lost.
    LogCapture log;
    BuildScene();
    world_->Step(1.0f / 60);
    // Every check below reads frame_, so the test cannot go on without it.
    ASSERT_TRUE(ctx_->device->ReadFrame(frame_));
    // A name for each renderer, so the second run does not overwrite the first one's picture.
    std::string name = GetParam() == sdl::RendererKind::OpenGL ? "scene_opengl.png" : "scene_software.png";
    EXPECT_TRUE(ctx_->device->SavePng(ShotDir() + "/" + name));

    // World (-1.2, 0.2) is pixel (120, 140): the circle's centre shows the red child.
    auto centre = At(120, 140);
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.g, 60);
    // Inside the red square but outside the circle: the brown box.
    auto corner = At(120 - 85, 140 - 85);
    // 0.55 and 0.35 of 255 are 140 and 89. The point is about 120 pixels from the centre along the
    // diagonal.
    EXPECT_NEAR(corner.r, 140, 6);
    EXPECT_NEAR(corner.g, 89, 6);
    // The blue bar shows outside the circle only.
    auto barOut = At(120 + 120, 140);
    EXPECT_LT(barOut.r, 60);
    EXPECT_GT(barOut.b, 200);
    auto barIn = At(120 + 50, 140);
    // The mask hides the bar here, so the red square under it shows through.
    EXPECT_GT(barIn.r, 200);
    EXPECT_LT(barIn.b, 60);
    // Missing sprite: magenta at world (1.6, -0.6), pixel (400, 220).
    auto miss = At(400, 220);
    EXPECT_EQ(miss.r, 255);
    EXPECT_EQ(miss.g, 0);
    EXPECT_EQ(miss.b, 255);
    // All three levels are added up, so an unexpected message of another kind fails the test too.
    EXPECT_EQ(log.Count(LogLevel::Info) + log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("no_such_sprite.png"));
    // Away from everything: the camera's background.
    auto bg = At(300, 300);
    // 0.9 x 255 is 229.5 and 0.85 x 255 is 216.75.
    EXPECT_NEAR(bg.r, 230, 2);
    EXPECT_NEAR(bg.b, 217, 2);
    // The star is green in its middle.
    auto star = At(400, 70);
    // The fill #2a9d3a is red 42 and green 157.
    EXPECT_GT(star.g, 120);
    EXPECT_LT(star.r, 80);
    // Each label drew dark glyph pixels in its line.
    for (int line = 0; line < 5; ++line) {
        int dark = 0;
        for (int y = 190 + 22 * line; y < 190 + 22 * line + 20; ++y)
            for (int x = 8; x < 250; ++x)
                if (At(x, y).r < 80 && At(x, y).g < 80)
                    ++dark;
        // A low bar among 4840 pixels: it shows that text was drawn, not which glyphs.
        EXPECT_GT(dark, 80) << "line " << line;
    }
    // The UI mask shows the orange sheet inside its circle only (cover centre at pixel (260, 50)).
    auto uiIn = At(260, 50);
    EXPECT_GT(uiIn.r, 240);
    EXPECT_NEAR(uiIn.g, 128, 4);
    // 28 pixels left and up is inside the cover's square, which reaches 30, but about 40 from the
    // centre and so outside the circle. The sheet would be seen here if it were not masked.
    auto uiOut = At(260 - 28, 50 - 28);
    EXPECT_NEAR(uiOut.r, 230, 2);
    EXPECT_NEAR(uiOut.g, 230, 2);
    // The world label drew dark glyphs around world (0.6, -0.9), pixel (300, 250).
    int worldDark = 0;
    for (int y = 238; y < 262; ++y)
        for (int x = 240; x < 360; ++x)
            if (At(x, y).r < 80 && At(x, y).g < 80)
                ++worldDark;
    EXPECT_GT(worldDark, 40);
    // The link is blue.
    int blue = 0;
    // Only the label's first line is read, from x = 320 to leave out most of the black word before
    // the link. Black fails on blue and the background on red, so the link's #1f4fd0 (red 31, blue
    // 208) is what counts.
    for (int y = 190; y < 210; ++y)
        for (int x = 320; x < 420; ++x)
            if (At(x, y).b > 150 && At(x, y).r < 100)
                ++blue;
    EXPECT_GT(blue, 30);
}

INSTANTIATE_TEST_SUITE_P(Renderers, SceneShot,
                         ::testing::Values(sdl::RendererKind::OpenGL, sdl::RendererKind::Software),
                         [](const auto& info) {
                             // The test's name ends with the renderer, so a failure tells which
                             // one drew wrongly.
                             return info.param == sdl::RendererKind::OpenGL ? "OpenGL" : "Software";
                         });

} // namespace
