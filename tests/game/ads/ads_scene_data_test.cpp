/*
 * Loads a scene from JSON text and checks that its values reach the fields of the ads manager,
 * with enums given by name, and that a cover's start event is wired to the manager by object,
 * component and operation. The proof of the wiring is a banner request arriving at the service.
 * Components must be registered before the load, and the service is handed over before the first
 * frame.
 */
#include "ads_fixture.h"

#include "engine/data/scenes.h"
#include "game/ads/app_open_ad_loading.h"
#include "game/ads/register.h"

TEST_F(AdsFixture, SceneDataFillsTheSettingsAndWiresTheCover) {
    RegisterAdsComponents();
    const char* scene = R"({"objects": [
        {"name": "Ads", "components": [{"type": "AdmobAdsManager", "m_testMode": true, "m_useBanner": true,
            "m_tagForChildDirectedTreatment": "True", "m_bannerPosition": "TopLeft", "m_bannerSize": "STANDARD",
            "m_appOpenAdOrientation": "LandscapeRight", "m_appOpenAdFrequency": 3,
            "m_timeBetweenFullScreenAdShow": 45, "m_androidBannerID": "unit"}]},
        {"name": "Cover", "components": [{"type": "AppOpenAdLoading", "m_loadingObject": "Cover/Art",
            "m_InitApp": [{"target": "Ads", "component": "AdmobAdsManager", "operation": "ShowBanner"}]}],
         "children": [{"name": "Art", "active": false}]}
    ]})";
    auto loaded = engine::Scenes::LoadTextNow(scene, "Ads", engine::LoadMode::Single);
    ASSERT_TRUE(loaded) << loaded.error();
    // Already set by the load itself, before any frame has run.
    Ads* m = Ads::Instance.Get();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->m_testMode);
    EXPECT_EQ(m->m_tagForChildDirectedTreatment, Ads::ChildDirectedTag::True);
    EXPECT_EQ(m->m_bannerPosition, Ads::AdPosition::TopLeft);
    EXPECT_EQ(m->m_bannerSize, Ads::BannerSize::STANDARD);
    EXPECT_EQ(m->m_appOpenAdOrientation, engine::ScreenOrientation::LandscapeRight);
    EXPECT_EQ(m->m_appOpenAdFrequency, 3);
    EXPECT_FLOAT_EQ(m->m_timeBetweenFullScreenAdShow, 45);
    // Left out of the scene text, so the field keeps its default.
    EXPECT_FALSE(m->m_useInterstitial);
    m->SetService(service_);
    Frames(5); // app-open is off: the cover releases at once, and its InitApp asks for the banner
    auto banners = service_->Requests(AdKind::Banner);
    ASSERT_EQ(banners.size(), 1u);
    // Test mode is on, so the test id is requested instead of the scene's "unit".
    EXPECT_EQ(banners[0].adUnitId, Ads::m_testAndroidBannerID);
    EXPECT_EQ(banners[0].request.Extra("npa"), "1");
    EXPECT_EQ(*banners[0].position, services::ads::AdPosition::TopLeft);
}
