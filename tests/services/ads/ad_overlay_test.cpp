/*
 * Takes ads from loading through showing, painting and clicking, using an actual AdService. The
 * service works on its own threads, so the test waits for it to go idle before it looks at the
 * effect of a step.
 */
#include "services/ads/ad_overlay.h"

#include <gtest/gtest.h>

using namespace services::ads;

TEST(AdOverlay, PaintsShownAdsAboveEverythingAndCloseButtonCloses) {
    AdService service;
    OverlayScreen screen{1280, 720, 160};
    engine::DrawList list;
    EXPECT_EQ(PaintAdOverlay(service, screen, list), 0u);

    auto banner = service.CreateBannerView("b", AdSize::Banner(), AdPosition::Bottom);
    banner->LoadAd(AdRequest());
    banner->Show();
    auto ad = service.CreateInterstitialAd("i");
    ad->LoadAd(AdRequest());
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    ad->Show();
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";

    size_t items = PaintAdOverlay(service, screen, list);
    EXPECT_GE(items, 6u);
    // The earlier paint added nothing, so every item in the list comes from the overlay.
    for (const auto& item : list.Items())
        EXPECT_EQ(item.key.pass, kAdOverlayPass);

    auto close = LayoutFullScreen(screen.width, screen.height).closeButton;
    // True means the click was used up. While a full-screen ad is shown, that goes for points
    // outside the close button too.
    EXPECT_TRUE(ClickAdOverlay(service, screen, 10, 10)); // swallowed, not closed
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    EXPECT_TRUE(service.ShownFullScreen());
    EXPECT_TRUE(ClickAdOverlay(service, screen, close.x + 2, close.y + 2));
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    EXPECT_FALSE(service.ShownFullScreen());
    // With the full-screen ad gone, the same point is no longer taken, although the banner was
    // never destroyed.
    EXPECT_FALSE(ClickAdOverlay(service, screen, close.x + 2, close.y + 2));
}
