/*
 * Checks the pixel rectangles worked out for banners and for a full-screen ad with its close
 * button. Banner sizes are in points and become pixels by a factor of dpi / 160, so the cases can
 * be worked by hand.
 */
#include "services/ads/ad_layout.h"

#include <gtest/gtest.h>

using namespace services::ads;

TEST(AdLayout, BannerPlacement) {
    struct Case {
        AdSize size;
        AdPosition position;
        float dpi;
        int height;
        PixelRect expected;
    };
    // At 320 dpi the factor is 2, so 320x50 points become 640x100 pixels, with x = (1080 - 640) /
    // 2 = 220. At 480 dpi it is 3: 1200 pixels are 400 points, and 60 points become 180 pixels.
    const Case cases[] = {
        {AdSize::Banner(), AdPosition::Bottom, 320, 1920, {(1080 - 640) / 2.0f, 1920 - 100, 640, 100}},
        {AdSize::Banner(), AdPosition::TopLeft, 160, 1920, {0, 0, 320, 50}},
        {AdSize::Leaderboard(), AdPosition::BottomRight, 160, 1920, {1080 - 728, 1920 - 90, 728, 90}},
        {AdSize::Banner(), AdPosition::Center, 0, 1920, {380, 935, 320, 50}}, // density 0: baseline
        // Adaptive: full width; 15 % of 1920 points is capped at 90 points.
        {AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Top, 160, 1920, {0, 0, 1080, 90}},
        // 15 % of 400 points is 60 points.
        {AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Bottom, 480, 1200, {0, 1200 - 180, 1080, 180}},
        // A short screen: 15 % of 200 points is below the 50-point floor.
        {AdSize::AnchoredAdaptiveFullWidth(), AdPosition::Bottom, 480, 600, {0, 600 - 150, 1080, 150}},
    };
    for (const auto& c : cases) {
        PixelRect r = LayoutBanner(c.size, c.position, 1080, c.height, c.dpi);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        // Adaptive heights come from a percentage, so y and h are compared with a small tolerance.
        EXPECT_NEAR(r.y, c.expected.y, 1e-3);
        EXPECT_FLOAT_EQ(r.w, c.expected.w);
        EXPECT_NEAR(r.h, c.expected.h, 1e-3);
    }
}

TEST(AdLayout, CloseButtonSitsInsideTheTopRightCorner) {
    auto layout = LayoutFullScreen(1280, 720);
    const auto& b = layout.closeButton;
    // Only bounds are checked: right half, top quarter, not past the right edge.
    EXPECT_GT(b.x, 1280 / 2);
    EXPECT_LT(b.y, 720 / 4);
    EXPECT_LE(b.x + b.w, 1280);
    EXPECT_TRUE(b.Contains(b.x + b.w / 2, b.y + b.h / 2));
    EXPECT_FALSE(b.Contains(640, 360));
    EXPECT_TRUE(layout.ad.Contains(640, 360));
}
