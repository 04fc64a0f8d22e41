#include "ads_fixture.h"

#include "engine/platform/input.h"
#include "services/ads/ad_engine_link.h"
#include "services/ads/ad_layout.h"

// A shown interstitial pauses the application and its close resumes it, as on a phone; the resume that follows
// the ad shows no app-open ad, and the next genuine one does. The close comes from a press on the close button.
TEST_F(AdsFixture, AFullScreenAdPausesTheAppAndItsCloseButtonResumesIt) {
    services::ads::LinkAdServiceToEngine(*world_, service_);
    Ads& m = MakeManager([](Ads& a) {
        a.m_useInterstitial = true;
        a.m_useAppOpenAd = true;
    });
    Frames(3);
    m.ShowInterstitialAd();
    Frames(2);
    EXPECT_TRUE(world_->Paused());
    ASSERT_TRUE(service_->ShownFullScreen());
    TakeLogs();

    auto close = services::ads::LayoutFullScreen(engine::Screen::Width(), engine::Screen::Height()).closeButton;
    float x = close.x + close.w / 2, yFromTop = close.y + close.h / 2;
    engine::InputQueue::Push(engine::InputEvent::Down({x, float(engine::Screen::Height()) - yFromTop}));
    Frames(3);
    EXPECT_FALSE(service_->ShownFullScreen());
    EXPECT_FALSE(world_->Paused());
    EXPECT_TRUE(Logged("[Interstitial.OnClosedEvent]"));
    EXPECT_TRUE(Logged("App paused internally/intentionally. Show AppOpenAd cancelled"));
    EXPECT_FALSE(m.m_appOpenShowing);

    engine::InputQueue::Push(engine::InputEvent::Of(engine::InputEvent::Type::Pause));
    engine::InputQueue::Push(engine::InputEvent::Of(engine::InputEvent::Type::Resume));
    Frame();
    EXPECT_TRUE(m.m_appOpenShowing);
}
