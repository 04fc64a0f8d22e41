#include "ads_fixture.h"

#include "engine/core/input_queue.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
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

namespace {

// Counts what reaches a world object under the ad.
class UnderTheAd : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerClickHandler {
public:
    int presses = 0, clicks = 0;
    void OnPointerDown(engine::PointerEventData&) override { ++presses; }
    void OnPointerClick(engine::PointerEventData&) override { ++clicks; }
};

} // namespace

// Taps on a shown full-screen ad, its close button's included, never reach the game under it; once it is gone
// they do again.
TEST_F(AdsFixture, TapsOnAFullScreenAdNeverReachTheGame) {
    auto& camera = engine::CreateObject("Camera").AddComponent<engine::Camera>();
    camera.GetTransform().SetPosition({0, 0, -10});
    auto& under = engine::CreateObject("Under");
    under.AddComponent<engine::BoxCollider2D>().SetSize({1000, 1000});
    auto& seen = under.AddComponent<UnderTheAd>();
    services::ads::LinkAdServiceToEngine(*world_, service_);
    Ads& m = MakeManager([](Ads& a) { a.m_useInterstitial = true; });
    Frames(3);
    const auto tap = [&](float x, float yFromTop) {
        const engine::Vec2 p{x, float(engine::Screen::Height()) - yFromTop};
        engine::InputQueue::Push(engine::InputEvent::Down(p));
        Frame();
        engine::InputQueue::Push(engine::InputEvent::Up(p));
        Frames(2);
    };
    m.ShowInterstitialAd();
    Frames(2);
    ASSERT_TRUE(service_->ShownFullScreen());
    const float w = float(engine::Screen::Width()), h = float(engine::Screen::Height());
    for (const auto& [x, y] : {std::pair{w / 2, h / 2}, std::pair{5.f, 5.f}, std::pair{w - 5, h - 5}})
        tap(x, y);
    EXPECT_TRUE(service_->ShownFullScreen());
    auto close = services::ads::LayoutFullScreen(engine::Screen::Width(), engine::Screen::Height()).closeButton;
    tap(close.x + close.w / 2, close.y + close.h / 2);
    EXPECT_FALSE(service_->ShownFullScreen());
    EXPECT_EQ(seen.presses, 0);
    EXPECT_EQ(seen.clicks, 0);
    tap(w / 2, h / 2);
    EXPECT_EQ(seen.clicks, 1) << "the game takes taps again once the ad is gone";
}
