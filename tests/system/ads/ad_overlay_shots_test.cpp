// Draws the ad stand-in's desktop overlay with the real drawing backend, offscreen, over a plain backdrop, checks
// pixels where the banner strip and the close button must be, and writes the frames as PNGs (shots/ in the
// working directory, or DOLLHOUSE_SHOTS_DIR).
#include "backends/sdl/font.h"
#include "backends/sdl/render_device.h"
#include "services/ads/ad_overlay.h"
#include "tests/system/system_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace services::ads;

namespace {

using system_support::ShotsDir;

// The rectangles go in back to front and differ only in place and colour, so the order of the
// calls is what puts the house over the sky and the door over the house.
void Backdrop(engine::DrawList& list, int w, int h) {
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    auto rect = [&](float x, float y, float rw, float rh, engine::Color32 c) {
        // Corners run round the rectangle from (x, y) in the same order as the uv pairs above.
        const float xy[8] = {x, y, x + rw, y, x + rw, y + rh, x, y + rh};
        list.AddQuad({0, 0, 0, 0}, 0, xy, uv, c);
    };
    rect(0, 0, float(w), float(h), {170, 215, 240, 255});                // sky
    rect(w * 0.1f, h * 0.15f, w * 0.8f, h * 0.8f, {245, 222, 179, 255}); // house
    rect(w * 0.1f, h * 0.52f, w * 0.8f, h * 0.03f, {150, 100, 60, 255}); // upper floor
    rect(w * 0.1f, h * 0.92f, w * 0.8f, h * 0.03f, {150, 100, 60, 255}); // ground floor
    // Its far edge, 0.65 + 0.27 = 0.92 of the height, meets the near edge of the ground floor.
    rect(w * 0.45f, h * 0.65f, w * 0.1f, h * 0.27f, {120, 70, 40, 255}); // door
}

struct Shot : ::testing::Test {
    void SetUp() override {
        std::string error;
        ctx = system_support::OpenShotContext(kW, kH, error);
        if (!ctx)
            GTEST_SKIP() << error;
        fonts = std::make_unique<engine::sdl::SdlFontProvider>(ctx->device.get());
        engine::SetCurrentFontProvider(fonts.get());
    }
    // The current provider is a raw pointer to the fixture's fonts, so it is cleared before the
    // members are destroyed.
    void TearDown() override { engine::SetCurrentFontProvider(nullptr); }

    // Paints the overlay over the backdrop, saves the frame under the given name and returns red,
    // green and blue at (px, py). Rows are kW pixels of four bytes: (8, 700) starts at byte (700 *
    // 1280 + 8) * 4 = 3584032.
    std::array<int, 3> Draw(const AdService& service, const std::string& file, int px, int py) {
        engine::DrawList list;
        list.SetTargetSize(kW, kH);
        Backdrop(list, kW, kH);
        // The 160 must match the density the banner test gives LayoutBanner, or the sampled point
        // may miss the strip.
        PaintAdOverlay(service, {kW, kH, 160}, list);
        list.Sort();
        ctx->device->Draw(list);
        EXPECT_TRUE(ctx->device->SavePng((ShotsDir() / file).string()));
        std::vector<std::uint8_t> rgba;
        EXPECT_TRUE(ctx->device->ReadFrame(rgba));
        const auto* p = &rgba[(static_cast<size_t>(py) * kW + px) * 4];
        return {p[0], p[1], p[2]};
    }

    static constexpr int kW = 1280, kH = 720;
    std::unique_ptr<engine::sdl::OffscreenContext> ctx;
    // Declared after ctx so that it is destroyed first, as it was built on ctx's device.
    std::unique_ptr<engine::sdl::SdlFontProvider> fonts;
};

} // namespace

TEST_F(Shot, BannerStripInTheHouse) {
    AdService service;
    auto banner = service.CreateBannerView("ca-app-pub-3940256099942544/6300978111",
                                           AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Bottom);
    banner->LoadAd(AdRequest());
    banner->Show();
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    PixelRect strip = LayoutBanner(AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Bottom, kW, kH, 160);
    // x = 8 is left of the house, which starts at 1280 * 0.1 = 128, so without a strip the pixel
    // would be sky.
    auto px = Draw(service, "ads_banner.png", 8, int(strip.y + strip.h / 2));
    EXPECT_EQ(px, (std::array<int, 3>{120, 90, 200})); // the banner's fill, not the sky behind
}

TEST_F(Shot, InterstitialOverlayWithCloseButton) {
    AdService service;
    auto ad = service.CreateInterstitialAd("ca-app-pub-3940256099942544/1033173712");
    ad->LoadAd(AdRequest());
    // The ad has to finish loading before Show; the second wait lets the showing settle before the
    // frame is drawn.
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    ad->Show();
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    auto close = LayoutFullScreen(kW, kH).closeButton;
    // Three pixels in from the button's corner, to sample its fill and not its edge.
    auto px = Draw(service, "ads_interstitial.png", int(close.x + 3), int(close.y + 3));
    EXPECT_EQ(px, (std::array<int, 3>{245, 245, 245}));
}
