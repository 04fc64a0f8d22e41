// The service stand-ins where the platform has no threads (the browser build): their asynchronous work runs on
// timers from the main queue, on the caller's thread, and only while the service lives.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "engine/core/main_queue.h"
#include "services/ads/ad_service.h"
#include "services/analytics/analytics.h"
#include "services/remote_config/remote_config.h"
#include "services/review/review_service.h"
#include "tests/fixture.h"

namespace fs = std::filesystem;
using engine::MainQueue;

namespace {

struct ThreadlessTest : DollhouseTest {
    // Switched off before the test body creates any service, so all of them take the timer path.
    void SetUp() override { engine::SetThreadsAvailable(false); }
    // Drains the main queue as frames would, until `done` or two seconds have passed.
    static bool DrainUntil(const std::function<bool()>& done) {
        // The condition is tested before the first drain, so one that already holds returns true
        // without running anything. Timers come due on wall time here, and the short sleep keeps
        // the wait from spinning.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            MainQueue::Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Set while the fixture is constructed on the test's own thread; callbacks compare their
    // thread with it.
    const std::thread::id caller = std::this_thread::get_id();
};

// Any earlier directory of that name is deleted first, so a second call with the same name starts
// empty. The process id keeps parallel runs apart.
fs::path Scratch(const std::string& name) {
    const auto dir = fs::temp_directory_path() / ("dollhouse_threadless_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST_F(ThreadlessTest, AnalyticsCheckEndsOnTheMainQueueAfterItsDelay) {
    services::AnalyticsService service(Scratch("check") / "analytics.jsonl",
                                       {services::DependencyStatus::UnavailableMissing, 30});
    std::optional<services::DependencyStatus> got;
    std::thread::id where;
    // Taken before the check is requested, so the time measured below cannot come out shorter than
    // the delay.
    const auto start = std::chrono::steady_clock::now();
    service.CheckAndFixDependenciesAsync([&](services::DependencyStatus s) {
        got = s;
        where = std::this_thread::get_id();
    });
    // Draining at once must not end the check: its 30 ms have not passed, and the queue may not
    // run a timer early.
    MainQueue::Drain();
    EXPECT_FALSE(got) << "ended before its delay";
    ASSERT_TRUE(DrainUntil([&] { return got.has_value(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_EQ(*got, services::DependencyStatus::UnavailableMissing);
    EXPECT_EQ(where, caller);
}

TEST_F(ThreadlessTest, AnalyticsCheckOfADestroyedServiceNeverEnds) {
    bool called = false;
    {
        services::AnalyticsService service(Scratch("gone") / "analytics.jsonl", {});
        service.CheckAndFixDependenciesAsync([&](services::DependencyStatus) { called = true; });
    }
    // Runs whatever is due after the service has gone; its callback must not be among it.
    MainQueue::Drain();
    EXPECT_FALSE(called);
}

TEST_F(ThreadlessTest, AdsInitialiseAndLoadFromTheMainQueueOnTheCallersThread) {
    services::ads::AdServiceSettings settings;
    settings.workerThreads = 3; // asked for, but there are no threads to give
    // Equal bounds leave no range to choose from, so the latency is exactly 0.02 seconds.
    settings.minLatency = settings.maxLatency = 0.02;
    services::ads::AdService service(settings);
    service.ScriptLoads(services::ads::AdKind::Interstitial, {true});
    bool initialised = false, loaded = false;
    std::thread::id where;
    service.Initialize([&](services::ads::InitializationStatus) { initialised = true; });
    auto ad = service.CreateInterstitialAd("unit");
    services::ads::FullScreenHandlers handlers;
    handlers.loaded = [&] {
        loaded = true;
        where = std::this_thread::get_id();
    };
    ad->SetHandlers(handlers);
    ad->LoadAd(services::ads::AdRequest::Builder().Build());
    // LoadAd has returned, but the handler waits for the main queue and is never called from
    // inside LoadAd.
    EXPECT_FALSE(loaded);
    // Initialising and loading are separate pieces of work, so both are awaited.
    ASSERT_TRUE(DrainUntil([&] { return initialised && loaded; }));
    EXPECT_EQ(where, caller);
    EXPECT_TRUE(ad->IsLoaded());
}

TEST_F(ThreadlessTest, RemoteConfigRunsItsStepsInOrderAndFetchesALocalDocument) {
    const fs::path doc = Scratch("config") / "remote.json";
    // The temporary stream closes the file at the end of the statement, before the service reads
    // it.
    std::ofstream(doc) << R"({"entries": {"cross_promo_img_android": "img"}})";
    services::RemoteConfigSettings settings;
    settings.url = services::FileUrl(doc.string());
    services::RemoteConfigService service(settings);
    // Each step appends its name, so this records the order as well as the fact that a step ran.
    std::string order;
    service.SetDefaultsAsync({{"cross_promo_img_android", "DEFAULT"}, {"cross_promo_url_android", "DEFAULT"}},
                             [&] { order += "defaults "; });
    std::optional<services::FetchStatus> status;
    std::thread::id where;
    service.FetchAndActivateAsync([&](services::FetchStatus s, engine::Error) {
        order += "fetched ";
        where = std::this_thread::get_id();
        status = s;
    });
    // Still empty, so neither call ran its step on the spot.
    EXPECT_EQ(order, "") << "a step ran before the main queue did";
    ASSERT_TRUE(DrainUntil([&] { return status.has_value(); }));
    EXPECT_EQ(where, caller) << "the fetch finished off the main queue";
    // The defaults were asked for first and must finish first, although the fetch was requested
    // without waiting for them.
    EXPECT_EQ(order, "defaults fetched ");
    EXPECT_EQ(*status, services::FetchStatus::Completed);
    // The document supplies the image key alone; the URL key keeps its default.
    EXPECT_EQ(service.GetString("cross_promo_img_android"), "img");
    EXPECT_EQ(service.GetString("cross_promo_url_android"), "DEFAULT");
}

TEST_F(ThreadlessTest, RemoteConfigStepsOfADestroyedServiceDoNotRun) {
    bool called = false;
    {
        services::RemoteConfigService service;
        // The step is queued but not yet run when the service is destroyed at the end of this
        // scope.
        service.SetDefaultsAsync({{"k", "v"}}, [&] { called = true; });
    }
    MainQueue::Drain();
    EXPECT_FALSE(called);
}

TEST_F(ThreadlessTest, ReviewOperationsEndOnATimer) {
    services::ReviewManager review({.latency = std::chrono::milliseconds(20)});
    auto request = review.RequestReviewFlow();
    // A drain before the 20 ms are over must leave the operation pending.
    MainQueue::Drain();
    EXPECT_FALSE(request.IsDone());
    ASSERT_TRUE(DrainUntil([&] { return request.IsDone(); }));
    EXPECT_EQ(request.Error(), services::ReviewErrorCode::NoError);
}

// A replayable run: no threads, and the timers on the frames' time.
struct FrameClockTest : ThreadlessTest {
    void SetUp() override {
        // The base step turns threads off; without it the work would not depend on the queue's
        // clock alone.
        ThreadlessTest::SetUp();
        MainQueue::UseFrameClock(true);
    }
    // Frames of 1/60 s, each computed `pause` of wall time after the last, until `done`: the frame it held after,
    // or -1 after ten seconds of frames.
    static int FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds pause) {
        // 600 frames of 1/60 s make the ten seconds. The sleep uses up wall time without moving
        // the frame clock. The clock advances before the drain, so a timer that falls due within a
        // frame runs in that same frame, and counting starts at 1.
        for (int frame = 1; frame <= 600; ++frame) {
            std::this_thread::sleep_for(pause);
            MainQueue::AdvanceFrameClock(1.0 / 60);
            MainQueue::Drain();
            if (done())
                return frame;
        }
        return -1;
    }
};

TEST_F(FrameClockTest, EachServiceCompletesOnTheSameFrameHoweverFastTheFramesRun) {
    const fs::path doc = Scratch("frames") / "remote.json";
    std::ofstream(doc) << R"({"entries": {"k": "fetched"}})";
    // The same work runs with frames computed at once and with frames 4 ms apart. On wall time the
    // counts would differ: 110 ms would take hundreds of unpaused frames or more, but under 30
    // paused ones.
    for (const auto pause : {std::chrono::milliseconds(0), std::chrono::milliseconds(4)}) {
        SCOPED_TRACE(pause.count());
        services::AnalyticsService analytics(Scratch("frames_check") / "analytics.jsonl",
                                             {services::DependencyStatus::Available, 110});
        bool checked = false;
        analytics.CheckAndFixDependenciesAsync([&](services::DependencyStatus) { checked = true; });
        // Six frames reach 100 ms and seven about 117 ms, so a 110 ms delay ends on frame 7.
        EXPECT_EQ(FramesUntil([&] { return checked; }, pause), 7);

        services::ads::AdServiceSettings settings;
        settings.minLatency = settings.maxLatency = 0.26;
        services::ads::AdService ads(settings);
        auto ad = ads.CreateInterstitialAd("unit");
        ad->LoadAd(services::ads::AdRequest::Builder().Build());
        // 0.26 s lies between frame 15 at 0.25 s and frame 16 at about 0.267 s.
        EXPECT_EQ(FramesUntil([&] { return ad->IsLoaded(); }, pause), 16);

        services::ReviewManager review({.latency = std::chrono::milliseconds(55)});
        auto request = review.RequestReviewFlow();
        // 55 ms lies between frame 3 at 50 ms and frame 4 at about 67 ms.
        EXPECT_EQ(FramesUntil([&] { return request.IsDone(); }, pause), 4);

        services::RemoteConfigSettings config;
        config.url = services::FileUrl(doc.string());
        services::RemoteConfigService remote(config);
        std::optional<services::FetchStatus> status;
        remote.FetchAndActivateAsync([&](services::FetchStatus s, engine::Error) { status = s; });
        // No latency is configured for this fetch; what matters is that both pauses give the same
        // frame.
        EXPECT_EQ(FramesUntil([&] { return status.has_value(); }, pause), 3);
        EXPECT_EQ(status, services::FetchStatus::Completed);
        EXPECT_EQ(remote.GetString("k"), "fetched");
        // Keeps work left over from this pass out of the next one, whose frame counts must start
        // from the same state.
        MainQueue::Clear();
    }
}

} // namespace
