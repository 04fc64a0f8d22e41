// Every ad request the shipped scenes make is child-directed and non-personalised: each scene is loaded with the
// real advertising manager over the ad service stand-in and played for a while (banner, app-open ad at start-up,
// interstitials where a scene uses them); then the service's request configuration carries the child-directed tag
// and every recorded load carries "npa" = "1".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/input_queue.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/screen.h"
#include "game/ads/admob_ads_manager.h"
#include "game/components.h"
#include "services/ads/ad_service.h"
#include "tests/game_singletons.h"

namespace fs = std::filesystem;

namespace {

TEST(ShippedAds, EveryRequestOfEveryShippedSceneIsChildDirectedAndNonPersonalised) {
    const fs::path data = fs::temp_directory_path() / ("dollhouse-shipped-ads-" + std::to_string(::getpid()));
    fs::create_directories(data);
    engine::SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
    engine::SetDataDir(data.string());
    engine::LogHistory::SetEcho(false);
    RegisterGameComponents();
    engine::Scenes::RegisterContentScenes();
    engine::Screen::Set(engine::ScreenState{});
    engine::Screen::SetSize(1280, 720);
    size_t total = 0;
    for (const char* scene : {"01_Splash", "02_Main", "05_Room"}) {
        SCOPED_TRACE(scene);
        for (int launch = 0; launch < 2; ++launch) { // the app-open ad comes on every second launch
            engine::InputQueue::Clear();
            engine::MainQueue::Clear();
            ResetGameSingletons();
            auto service = std::make_shared<services::ads::AdService>();
            {
                engine::World world;
                auto loaded = engine::Scenes::LoadNow(scene, engine::LoadMode::Single);
                ASSERT_TRUE(loaded) << loaded.error();
                AdmobAdsManager* manager = AdmobAdsManager::Instance.Get();
                ASSERT_NE(manager, nullptr) << "no advertising manager";
                manager->SetService(service);
                for (int i = 0; i < 240; ++i) {
                    EXPECT_TRUE(service->WaitIdle()) << "the ad service never went idle";
                    world.Step(1.0f / 20);
                    if (i == 100)
                        manager->ShowInterstitialAd();
                }
                EXPECT_EQ(service->GetRequestConfiguration().tagForChildDirectedTreatment,
                          services::ads::TagForChildDirectedTreatment::True);
                const auto requests = service->Requests();
                EXPECT_FALSE(requests.empty());
                for (const auto& r : requests)
                    EXPECT_EQ(r.request.Extra("npa"), "1") << "a request for " << r.adUnitId;
                total += requests.size();
            }
            engine::InputQueue::Clear();
            engine::MainQueue::Clear();
        }
    }
    ResetGameSingletons();
    EXPECT_GT(total, 6u);
    std::error_code ec;
    fs::remove_all(data, ec);
}

} // namespace
