/*
 * Tests the ad service from initialisation through loading, showing, closing, expiry and
 * destruction to the records it keeps. Its callbacks run on worker threads, so most tests start an
 * action, call WaitIdle and then compare the names collected in Events. Events::Take empties the
 * collection, so each comparison covers what has happened since the last one. Scripted results and
 * a fixed seed make the outcome of loads and shows repeatable.
 */
#include "services/ads/ad_service.h"

#include <gtest/gtest.h>

#include "tests/bounded_wait.h"

#include <mutex>
#include <thread>

using namespace services::ads;

namespace {

// Collects event names from worker threads, and whether any came on the test's own thread.
struct Events {
    // Guards names and onCallerThread, because several workers can report at once. The tests read
    // onCallerThread without it, and do so only after WaitIdle.
    std::mutex mutex;
    std::vector<std::string> names;
    bool onCallerThread = false;
    // Taken when the object is built, so an Events object has to be created on the thread that
    // calls the service.
    std::thread::id caller = std::this_thread::get_id();

    void Add(std::string name) {
        std::lock_guard lock(mutex);
        names.push_back(std::move(name));
        if (std::this_thread::get_id() == caller)
            onCallerThread = true;
    }
    // Leaves the events in place, unlike Take, so a test can poll it while more are still
    // arriving.
    size_t Count() {
        std::lock_guard lock(mutex);
        return names.size();
    }
    // Swaps in an empty list under the lock: an event that arrives meanwhile is either in this
    // result or kept for the next call.
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(names, {});
    }
    // The handlers hold a pointer to this object, so it has to stay alive and in place for as long
    // as events can arrive.
    FullScreenHandlers FullScreen() {
        FullScreenHandlers h;
        h.loaded = [this] { Add("loaded"); };
        // The error text becomes part of the name, as in "failed:No fill.", so a test can check
        // the reason together with the order. The other handlers drop their argument.
        h.failedToLoad = [this](AdError e) { Add("failed:" + e.ToString()); };
        h.opened = [this] { Add("opened"); };
        h.closed = [this] { Add("closed"); };
        h.failedToShow = [this](AdError) { Add("failedToShow"); };
        h.impression = [this] { Add("impression"); };
        h.paid = [this](AdValue) { Add("paid"); };
        h.rewardEarned = [this](Reward) { Add("reward"); };
        return h;
    }
};

// With three workers, the event order that the tests compare cannot simply come from a single
// thread running one job after another.
AdServiceSettings Quiet() {
    AdServiceSettings s;
    s.workerThreads = 3;
    return s;
}

} // namespace

TEST(AdService, InitialisationCompletesOnAWorkerWithTheVersion) {
    AdService service(Quiet());
    Events events;
    std::string version;
    service.Initialize([&](InitializationStatus status) {
        // Written without a lock on a worker; the test reads it only once WaitIdle has returned.
        version = status.version;
        events.Add("init");
    });
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    EXPECT_EQ(events.Take(), std::vector<std::string>{"init"});
    EXPECT_FALSE(events.onCallerThread);
    EXPECT_EQ(version, service.Version());
    EXPECT_TRUE(service.IsInitialized());
}

TEST(AdService, InitialisationCanNeverComplete) {
    auto settings = Quiet();
    settings.initNeverCompletes = true;
    AdService service(settings);
    bool called = false;
    service.Initialize([&](InitializationStatus) { called = true; });
    // An initialisation that never completes must not count as pending work, or this wait would
    // not end well.
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    EXPECT_FALSE(called);
    EXPECT_FALSE(service.IsInitialized());
}

TEST(AdService, ScriptedLoadsComeBeforeTheRandomSourceAndAreRecorded) {
    AdService service(Quiet());
    // Each load uses up one entry: the first fails, the second succeeds.
    service.ScriptLoads(AdKind::Interstitial, {false, true});
    Events events;
    auto ad = service.CreateInterstitialAd("unit-i");
    ad->SetHandlers(events.FullScreen());
    // The extra belongs to this request alone. The second request is built without it, and the
    // check on its extras shows that nothing carried over.
    ad->LoadAd(AdRequest::Builder().AddExtra("npa", "1").Build());
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    EXPECT_EQ(events.Take(), std::vector<std::string>{"failed:No fill."});
    EXPECT_FALSE(ad->IsLoaded());
    // A failed load leaves the ad object usable, so the same one is loaded again.
    ad->LoadAd(AdRequest::Builder().Build());
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    EXPECT_EQ(events.Take(), std::vector<std::string>{"loaded"});
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_FALSE(events.onCallerThread);

    auto requests = service.Requests(AdKind::Interstitial);
    // The failed load is recorded as well, so two loads give two requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].adUnitId, "unit-i");
    EXPECT_EQ(requests[0].request.Extra("npa"), "1");
    EXPECT_TRUE(requests[1].request.Extras().empty());
}

TEST(AdService, TheSameSeedGivesTheSameFills) {
    // Builds a new service for each run, so the random source starts again from the seed. The
    // result has one character per ad in creation order: 1 for filled, 0 for not.
    auto run = [](uint64_t seed) {
        auto settings = Quiet();
        settings.seed = seed;
        settings.fillRate = 0.5;
        AdService service(settings);
        Events events;
        std::vector<std::shared_ptr<RewardedAd>> ads;
        // All forty loads are started before the wait. The result for an ad must therefore depend
        // on the order of the calls, not on which worker finishes first.
        for (int i = 0; i < 40; ++i) {
            auto ad = service.CreateRewardedAd("r");
            ad->LoadAd(AdRequest());
            // Keeps the handles alive until their state is read after the wait.
            ads.push_back(ad);
        }
        EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
        std::string fills;
        for (auto& ad : ads)
            fills += ad->IsLoaded() ? '1' : '0';
        return fills;
    };
    std::string a = run(7);
    EXPECT_EQ(a, run(7));
    // Both outcomes have to occur, or equal strings would prove little: a service that fills every
    // request would also repeat itself.
    EXPECT_NE(a.find('0'), std::string::npos);
    EXPECT_NE(a.find('1'), std::string::npos);
}

TEST(AdService, FullScreenShowPausesTheAppUntilClosed) {
    struct Case {
        AdKind kind;
        // The events expected between the close and the resume. Kinds with a reward must grant it
        // before they report closed.
        std::vector<std::string> closing;
    };
    for (const Case& c :
         {Case{AdKind::Interstitial, {"closed"}}, Case{AdKind::Rewarded, {"reward", "closed"}},
          Case{AdKind::RewardedInterstitial, {"reward", "closed"}}, Case{AdKind::AppOpen, {"closed"}}}) {
        SCOPED_TRACE(KindName(c.kind));
        AdService service(Quiet());
        Events events;
        // The hook writes into the same list as the ad's handlers, so the order of pause and
        // resume relative to the ad's events is checked too.
        service.SetAppPauseHook([&](bool paused) { events.Add(paused ? "pause" : "resume"); });
        std::shared_ptr<FullScreenAd> ad;
        // The kinds differ in how they are loaded and shown. Each branch therefore leaves behind a
        // base pointer for the shared state and a function that shows that same ad.
        std::function<void()> show;
        if (c.kind == AdKind::Interstitial) {
            auto i = service.CreateInterstitialAd("u");
            i->SetHandlers(events.FullScreen());
            i->LoadAd(AdRequest());
            ad = i;
            show = [i] { i->Show(); };
        } else if (c.kind == AdKind::Rewarded) {
            auto r = service.CreateRewardedAd("u");
            r->SetHandlers(events.FullScreen());
            r->LoadAd(AdRequest());
            ad = r;
            show = [r] { r->Show(); };
        } else if (c.kind == AdKind::RewardedInterstitial) {
            std::shared_ptr<RewardedInterstitialAd> got;
            // This kind is handed over by the load callback, so there is no object to attach
            // handlers to until the load has ended.
            service.LoadRewardedInterstitialAd("u", AdRequest(), [&](auto a, auto) { got = a; });
            EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
            ASSERT_TRUE(got);
            got->SetHandlers(events.FullScreen());
            ad = got;
            // The reward callback given to Show and the rewardEarned handler set above both record
            // "reward". The expected list holds it once, so a reward must not be reported through
            // both.
            show = [got, &events] { got->Show([&events](Reward) { events.Add("reward"); }); };
        } else {
            std::shared_ptr<AppOpenAd> got;
            service.LoadAppOpenAd("u", Orientation::LandscapeLeft, AdRequest(), [&](auto a, auto) { got = a; });
            EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
            ASSERT_TRUE(got);
            got->SetHandlers(events.FullScreen());
            ad = got;
            show = [got] { got->Show(); };
        }
        EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
        // Drops the load events, which differ by kind: two branches attach handlers before loading
        // and two only afterwards.
        events.Take();
        ASSERT_TRUE(ad->IsLoaded());
        show();
        EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
        // The pause comes first, so the app has already stopped when the ad reports that it
        // opened.
        EXPECT_EQ(events.Take(), (std::vector<std::string>{"pause", "opened", "impression", "paid"}));
        // Showing uses the ad up at once, while it is still on the screen.
        EXPECT_FALSE(ad->IsLoaded());
        ASSERT_TRUE(service.ShownFullScreen());
        EXPECT_EQ(service.ShownFullScreen()->adId, ad->Id());
        ASSERT_TRUE(service.CloseFullScreen());
        EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
        auto expected = c.closing;
        // The app resumes only after the ad has reported its reward and its close.
        expected.push_back("resume");
        EXPECT_EQ(events.Take(), expected);
        EXPECT_FALSE(service.ShownFullScreen());
        // Closing with nothing on the screen returns false and has no other effect here.
        EXPECT_FALSE(service.CloseFullScreen());
        show(); // a shown ad cannot be shown again
        EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
        // A refused show must not touch the pause hook: a pause here would have no close to end
        // it.
        EXPECT_EQ(events.Take(), std::vector<std::string>{"failedToShow"});
    }
}

TEST(AdService, ScriptedShowFailureAndAutomaticClose) {
    auto settings = Quiet();
    // With a delay of zero the ad closes by itself, so this test never calls CloseFullScreen.
    settings.closeAfter = 0;
    AdService service(settings);
    // One entry covers one show: the show of a fails, and b then falls back to the normal
    // behaviour.
    service.ScriptShows(AdKind::Interstitial, {false});
    Events events;
    auto a = service.CreateInterstitialAd("u");
    auto b = service.CreateInterstitialAd("u");
    a->SetHandlers(events.FullScreen());
    b->SetHandlers(events.FullScreen());
    a->LoadAd(AdRequest());
    b->LoadAd(AdRequest());
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    events.Take();
    a->Show();
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    EXPECT_EQ(events.Take(), std::vector<std::string>{"failedToShow"});
    b->Show();
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    // No pause or resume appears because no pause hook is set in this test.
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"opened", "impression", "paid", "closed"}));
}

TEST(AdService, DestroyDropsPendingEventsUnlessLateDeliveryIsSet) {
    for (bool late : {false, true}) {
        auto settings = Quiet();
        // Times are in seconds. A fixed 50 ms leaves room for Destroy to run while the load is
        // still pending.
        settings.minLatency = settings.maxLatency = 0.05;
        settings.deliverAfterDestroy = late;
        AdService service(settings);
        Events events;
        auto view = service.CreateBannerView("b", AdSize::Banner(), AdPosition::Top);
        // The handlers are filled by position, and the first of the five is the loaded event.
        view->SetHandlers({[&] { events.Add("loaded"); }, nullptr, nullptr, nullptr, nullptr});
        view->LoadAd(AdRequest());
        view->Destroy();
        // Sleeps past the 50 ms latency, so a late event is already due when the wait below
        // starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
        // Late delivery brings back the event alone; the destroyed banner stays invisible in both
        // cases.
        EXPECT_EQ(events.Take().size(), late ? 1u : 0u);
        EXPECT_TRUE(service.VisibleBanners().empty());
    }
}

TEST(AdService, BannerIsDrawnOnceLoadedAndShownAndRefreshes) {
    auto settings = Quiet();
    // A refresh every 10 ms lets the test see several within a short time.
    settings.bannerRefresh = 0.01;
    AdService service(settings);
    Events events;
    auto view = service.CreateBannerView("b", AdSize::Leaderboard(), AdPosition::BottomLeft);
    view->SetHandlers({[&] { events.Add("loaded"); }, nullptr, nullptr, nullptr, nullptr});
    // Show before any load is remembered: nothing is drawn yet, and the banner appears after
    // LoadAd without a second Show.
    view->Show();
    EXPECT_TRUE(service.VisibleBanners().empty());
    view->LoadAd(AdRequest());
    // LoadAd accounts for one loaded event, so reaching three takes at least two refreshes.
    // Polling gives a slow machine more time than a fixed sleep would.
    ASSERT_TRUE(testwait::WaitUntil([&] { return events.Count() >= 3; })) << "the banner stopped loading";
    auto strips = service.VisibleBanners();
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_EQ(strips[0].size, AdSize::Leaderboard());
    EXPECT_EQ(strips[0].position, AdPosition::BottomLeft);
    view->Destroy();
    EXPECT_TRUE(service.VisibleBanners().empty());
    // Refreshes are not recorded as requests; only the explicit LoadAd counts.
    EXPECT_EQ(service.Requests(AdKind::Banner).size(), 1u);
}

TEST(AdService, OneShotLoadFailureGivesNoAdAndRecordsOrientation) {
    AdService service(Quiet());
    service.ScriptLoads(AdKind::AppOpen, {false});
    std::shared_ptr<AppOpenAd> got;
    std::optional<AdError> error;
    // Tells a callback that brought no ad apart from a callback that never came, since got is null
    // either way.
    bool called = false;
    service.LoadAppOpenAd("ao", Orientation::Portrait, AdRequest(), [&](auto ad, auto e) {
        got = ad;
        error = e;
        called = true;
    });
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    EXPECT_TRUE(called);
    EXPECT_FALSE(got);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->ToString(), "No fill.");
    auto requests = service.Requests(AdKind::AppOpen);
    ASSERT_EQ(requests.size(), 1u);
    // The orientation is recorded with the request, so it can be read even though the load failed.
    EXPECT_EQ(requests[0].orientation, Orientation::Portrait);
}

TEST(AdService, DestroyingAShownAdTakesItOffScreenWithoutAClose) {
    AdService service(Quiet());
    Events events;
    service.SetAppPauseHook([&](bool paused) { events.Add(paused ? "pause" : "resume"); });
    auto ad = service.CreateRewardedAd("r");
    ad->SetHandlers(events.FullScreen());
    ad->LoadAd(AdRequest());
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    ad->Show();
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    // Drops the load and show events, the pause among them, so that only the effect of Destroy is
    // left to compare.
    events.Take();
    ad->Destroy();
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    // The app has to resume or it would stay paused with no ad on the screen. Neither a close nor
    // a reward is reported, so code that waits for closed is not told.
    EXPECT_EQ(events.Take(), std::vector<std::string>{"resume"});
    EXPECT_FALSE(service.ShownFullScreen());
    EXPECT_EQ(service.Calls("destroy", AdKind::Rewarded).size(), 1u);
}

TEST(AdService, ALoadedAdExpires) {
    auto settings = Quiet();
    settings.expireAfter = 1.0; // wide enough that a busy machine still sees the ad loaded first
    AdService service(settings);
    Events events;
    auto ad = service.CreateInterstitialAd("u");
    ad->SetHandlers(events.FullScreen());
    ad->LoadAd(AdRequest());
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    EXPECT_TRUE(ad->IsLoaded());
    // Polls up to 1000 times at 10 ms, about ten seconds against an expiry of one, and stops as
    // soon as the ad has expired.
    for (int i = 0; i < 1000 && ad->IsLoaded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(ad->IsLoaded());
    events.Take();
    ad->Show();
    EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
    // An expired ad fails to show just like one that has already been shown.
    EXPECT_EQ(events.Take(), std::vector<std::string>{"failedToShow"});
    EXPECT_FALSE(service.ShownFullScreen());
}

// A long play keeps the stand-in's records bounded: requests and calls as a ring of the last few hundred, and
// ads that are gone (destroyed, or whose handle was dropped) forgotten past a cap.
TEST(AdServiceRecords, ALongPlayKeepsTheRecordsBounded) {
    AdService service;
    // Each round makes one request, so three times the cap fills the ring and then replaces its
    // whole content twice.
    const int rounds = 3 * static_cast<int>(AdService::kKeptRecords);
    for (int i = 0; i < rounds; ++i) {
        auto ad = service.CreateInterstitialAd("unit-" + std::to_string(i));
        ad->LoadAd(AdRequest::Builder().AddExtra("npa", "1").Build());
        EXPECT_TRUE(service.WaitIdle()) << "the ad service never went idle";
        // Even rounds destroy the ad, odd rounds merely drop the handle at the end of the body.
        // The cap on ad records has to hold for both.
        if (i % 2 == 0)
            ad->Destroy();
    }
    const auto requests = service.Requests();
    EXPECT_EQ(requests.size(), AdService::kKeptRecords);
    // Rounds count from 0, so the newest unit is rounds - 1; the ring must discard the oldest
    // entries, not refuse new ones.
    EXPECT_EQ(requests.back().adUnitId, "unit-" + std::to_string(rounds - 1));
    EXPECT_LE(service.Calls().size(), AdService::kKeptRecords);
    EXPECT_LE(service.AdRecordCount(), AdService::kKeptAds);
    // The newest ones are still what the records say.
    EXPECT_EQ(service.Calls().back().adUnitId, "unit-" + std::to_string(rounds - 1));
}
