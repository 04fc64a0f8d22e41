// A tiny world with one AdmobAdsManager on a scripted ad service stand-in, and helpers to run frames and read the
// manager's log lines.
#pragma once

#include "engine/core/input_queue.h"
#include "engine/core/main_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/platform/clock.h"
#include "engine/platform/screen.h"
#include "game/ads/admob_ads_manager.h"
#include "services/ads/ad_service.h"
#include "tests/fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using Ads = AdmobAdsManager;
using services::ads::AdKind;

// Holds the world, the service and the log listener of one run. Rebuilding them with NewWorld
// plays a relaunch, while the preference store stays in the data directory and carries over.
class AdsFixture : public DollhouseTest {
public:
    static constexpr int64_t kEpoch = 1'750'000'000;

    void SetUp() override {
        // The process id and the test name keep the preference files of tests that run in parallel
        // apart.
        dataDir_ =
            std::filesystem::temp_directory_path() / ("dollhouse-ads-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dataDir_);
        engine::SetDataDir(dataDir_.string());
        // Must follow SetDataDir, so that the store reads from the new directory before it is
        // emptied.
        engine::Prefs::Reload();
        engine::Prefs::DeleteAll();
        engine::Clock::SetFixed(kEpoch);
        engine::ScreenState screen;
        screen.width = 1080;
        screen.height = 1920;
        screen.dpi = 440;
        screen.orientation = engine::ScreenOrientation::Portrait;
        engine::Screen::Set(screen);
        NewWorld();
    }

    void TearDown() override {
        // Unsubscribing first keeps any line logged during the teardown out of logs_.
        logSub_.Reset();
        world_.reset();
        service_.reset();
        // With an error code, a failed removal does not throw; the result is ignored.
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }

    // A fresh run of the application: new world, new service, no manager yet.
    void NewWorld(services::ads::AdServiceSettings settings = {}) {
        logSub_.Reset();
        world_.reset();
        service_.reset();
        // Cleared after the old world and service are let go, so that no step they posted runs in
        // the new world.
        engine::MainQueue::Clear();
        engine::InputQueue::Clear();
        // Static state outlives the world, so it is emptied by hand.
        Ads::Instance = {};
        service_ = std::make_shared<services::ads::AdService>(settings);
        world_ = std::make_unique<engine::World>();
        world_->CreateScene("Test");
        // OnLogSent is static and needs no manager, so lines logged while one is being added are
        // caught too.
        logSub_ = engine::Subscription<const std::string&, Ads::AdLogContext>(
            Ads::OnLogSent, [this](const std::string& line, Ads::AdLogContext) { logs_.push_back(line); });
        logs_.clear();
    }

    Ads& MakeManager(const std::function<void(Ads&)>& configure = {}) {
        auto& object = engine::CreateObject("Ads");
        auto& m = object.AddComponent<Ads>();
        m.SetService(service_);
        // Runs after the service is set and before any frame, so the first Step already sees these
        // settings.
        if (configure)
            configure(m);
        return m;
    }

    // Lets the service deliver what is due, then runs one frame (which runs the posted steps).
    void Frame(float dt = 0.1f) {
        EXPECT_TRUE(service_->WaitIdle()) << "the ad service never went idle";
        world_->Step(dt);
    }
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }
    // Runs frames until the game clock has passed `seconds` more.
    void RunFor(double seconds, float dt = 0.1f) {
        // Whole frames only, so it can overshoot by almost one dt: 0.25 s at dt 0.1 takes three
        // frames.
        double end = engine::Time::Now() + seconds;
        while (engine::Time::Now() < end)
            Frame(dt);
    }

    size_t RequestCount(AdKind kind) const { return service_->Requests(kind).size(); }
    bool Logged(const std::string& line) const {
        for (const auto& l : logs_)
            if (l == line)
                return true;
        return false;
    }
    // Leaves logs_ empty, so the next call returns only newer lines.
    std::vector<std::string> TakeLogs() { return std::exchange(logs_, {}); }

    std::shared_ptr<services::ads::AdService> service_;
    std::unique_ptr<engine::World> world_;
    std::vector<std::string> logs_;
    // Declared after logs_ and so destroyed before it, which keeps the callback from reaching a
    // dead vector.
    engine::Subscription<const std::string&, Ads::AdLogContext> logSub_;
    std::filesystem::path dataDir_;
};

// Every format on, default gaps.
inline void AllFormats(Ads& m) {
    m.m_useBanner = m.m_useInterstitial = m.m_useRewarded = m.m_useRewardedInterstitial = m.m_useAppOpenAd = true;
}
