/*
 * Drives the ad manager frame by frame against a scripted ad service that records its calls. A
 * typical test sets up the world and service, builds the manager with MakeManager, steps frames
 * until it is initialised and loaded, then compares log lines, recorded requests and the manager's
 * own flags. Load and show outcomes are scripted before the step that uses them, and the manager
 * reacts to service events on a later Frame. TakeLogs empties the log, so a test calls it just
 * before the step whose lines it wants to compare exactly.
 */
#include "ads_fixture.h"

#include "engine/platform/open_url.h"

using Format = Ads::AdFormat;
using Metric = Ads::AdMetric;

namespace {
// Reads the "npa" extra from the recorded request; a missing extra and a value other than "1" both
// count as not set.
bool HasNpa(const services::ads::RecordedRequest& r) {
    return r.request.Extra("npa") == "1";
}
} // namespace

TEST_F(AdsFixture, NothingIsRequestedBeforeTheServiceIsReady) {
    services::ads::AdServiceSettings settings;
    settings.initNeverCompletes = true;
    NewWorld(settings);
    Ads& m = MakeManager(AllFormats);
    Frames(3);
    // A banner show is kept as a wish while the service is not ready, hence "Banner ENABLED" and
    // no request. The full-screen shows further down are refused outright instead.
    m.ShowBanner();
    Frames(50);
    EXPECT_TRUE(service_->Requests().empty());
    EXPECT_FALSE(m.IsSDKInitialized());
    EXPECT_EQ(TakeLogs(), (std::vector<std::string>{"Initializing Google Mobile Ads...", "Banner ENABLED"}));
    m.ShowInterstitialAd();
    m.ShowRewarded();
    m.ShowRewardedInterstitial();
    EXPECT_EQ(TakeLogs(),
              (std::vector<std::string>{"Admob SDK not initialized. Show interstitial cancelled",
                                        "Admob SDK not initialized. Show rewarded ad cancelled",
                                        "Admob SDK not initialized. Show rewarded interstitial ad cancelled"}));
}

TEST_F(AdsFixture, StartUpRaisesFiveStatesBeforeInitialisingThenRequestsEveryLoopFormatInTheFirstReadyFrame) {
    std::vector<Format> states;
    // 99 is a value the listener cannot plausibly store, so the later check for 0 also proves that
    // the listener ran. Each event overwrites it, which makes the check cover the last state
    // raised too.
    size_t initCallsAtStates = 99;
    engine::Subscription<Format, bool> sub(Ads::OnAdStateChanged, [&](Format f, bool loaded) {
        if (!loaded)
            states.push_back(f);
        initCallsAtStates = service_->Calls("initialize", AdKind::Banner).size();
    });
    Ads& m = MakeManager(AllFormats);
    Frame();
    EXPECT_EQ(states, (std::vector<Format>{Format::BANNER, Format::INTERSTITIAL, Format::REWARDED,
                                           Format::REWARDED_INTERSTITIAL, Format::APP_OPEN_AD}));
    EXPECT_EQ(initCallsAtStates, 0u);
    // Initialize calls are looked up under the Banner kind even in tests that use no banner.
    EXPECT_EQ(service_->Calls("initialize", AdKind::Banner).size(), 1u);
    EXPECT_TRUE(service_->IOSAppPauseOnBackground());
    sub.Reset();

    Frame(); // the ready step runs, then the loop in the same frame
    EXPECT_TRUE(m.IsSDKInitialized());
    EXPECT_TRUE(Logged("[OnGMAInitializedEvent]: version " + service_->Version()));
    EXPECT_EQ(RequestCount(AdKind::Interstitial), 1u);
    EXPECT_EQ(RequestCount(AdKind::Rewarded), 1u);
    EXPECT_EQ(RequestCount(AdKind::RewardedInterstitial), 1u);
    EXPECT_EQ(RequestCount(AdKind::AppOpen), 1u);
    // The banner is enabled but not requested, because it waits for a ShowBanner call that this
    // test never makes.
    EXPECT_EQ(RequestCount(AdKind::Banner), 0u);
}

TEST_F(AdsFixture, ABannerWishMadeBeforeTheServiceIsReadyIsHonouredWhenItIs) {
    // No frame runs before ShowBanner, so the wish is recorded while initialisation is still
    // ahead. The frames that follow must then request, load and show the banner without a second
    // call.
    Ads& m = MakeManager([](Ads& a) { a.m_useBanner = true; });
    m.ShowBanner();
    EXPECT_EQ(TakeLogs(), std::vector<std::string>{"Banner ENABLED"});
    Frames(3);
    EXPECT_EQ(RequestCount(AdKind::Banner), 1u);
    EXPECT_TRUE(Logged("Requesting banner..."));
    EXPECT_TRUE(Logged("[Banner.OnLoadedEvent]"));
    EXPECT_TRUE(Logged("Banner is loaded -> Showing banner..."));
    ASSERT_EQ(service_->VisibleBanners().size(), 1u);
    TakeLogs();
    m.ShowBanner(); // loaded: shows again, no new request
    EXPECT_EQ(TakeLogs(), std::vector<std::string>{"Banner is loaded -> Showing banner..."});
    EXPECT_EQ(RequestCount(AdKind::Banner), 1u);
    m.DestroyBanner();
    EXPECT_EQ(TakeLogs(), (std::vector<std::string>{"Banner DISABLED", "Banner destroyed"}));
    EXPECT_TRUE(service_->VisibleBanners().empty());
}

TEST_F(AdsFixture, WithoutAutoRequestOnlyTheRewardedFormatsAreRequested) {
    // Turning off m_AutoRequest holds back the interstitial and app-open requests, but the two
    // rewarded formats are still requested by the frame loop. Thirty frames also show that a
    // loaded rewarded ad is not requested a second time.
    MakeManager([](Ads& a) {
        AllFormats(a);
        a.m_AutoRequest = false;
    });
    Frames(30);
    EXPECT_EQ(RequestCount(AdKind::Interstitial), 0u);
    EXPECT_EQ(RequestCount(AdKind::AppOpen), 0u);
    EXPECT_EQ(RequestCount(AdKind::Rewarded), 1u);
    EXPECT_EQ(RequestCount(AdKind::RewardedInterstitial), 1u);
}

TEST_F(AdsFixture, AFailedLoadIsAskedAgainOnlyAfterTheFormatsGap) {
    struct Case {
        AdKind kind;
        void (*use)(Ads&);
        float gap;
    };
    // The last number is the wait in engine seconds between a failed load and the next request: 20
    // for interstitials, 1 for the other formats here.
    const Case cases[] = {
        {AdKind::Interstitial, [](Ads& a) { a.m_useInterstitial = true; }, 20},
        {AdKind::Rewarded, [](Ads& a) { a.m_useRewarded = true; }, 1},
        {AdKind::RewardedInterstitial, [](Ads& a) { a.m_useRewardedInterstitial = true; }, 1},
        {AdKind::AppOpen, [](Ads& a) { a.m_useAppOpenAd = true; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(services::ads::KindName(c.kind));
        NewWorld();
        // Two failures are scripted so that the second request is also answered with a failure;
        // the test needs only the times at which both requests go out.
        service_->ScriptLoads(c.kind, {false, false});
        MakeManager(c.use);
        double first = -1, second = -1;
        // Runs until the second request is seen. The 60 second limit leaves room for the 20 second
        // gap and ends the loop if a request never comes, in which case the asserts below fail on
        // the -1 left in place.
        while (engine::Time::Now() < 60 && second < 0) {
            size_t before = RequestCount(c.kind);
            Frame(0.05f);
            // A growing request count marks the frame of a request; the first such time goes to
            // first, the next one to second.
            if (RequestCount(c.kind) > before)
                (first < 0 ? first : second) = engine::Time::Now();
        }
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        // Time moves in steps of 0.05, so the request may come a few frames late: for the
        // interstitial a difference from just under 20 up to 20.2 passes. The small allowance
        // below the gap covers rounding.
        EXPECT_GT(second - first, c.gap - 1e-3);
        EXPECT_LT(second - first, c.gap + 0.2);
    }
}

TEST_F(AdsFixture, NpaGoesWithEveryRequestExactlyWhenTheChildDirectedTagIsTrue) {
    using Tag = Ads::ChildDirectedTag;
    for (Tag tag : {Tag::Unspecified, Tag::False, Tag::True}) {
        SCOPED_TRACE(static_cast<int>(tag));
        NewWorld();
        Ads& m = MakeManager([tag](Ads& a) {
            AllFormats(a);
            a.m_tagForChildDirectedTreatment = tag;
        });
        // The loop does not request a banner by itself, so this call is needed to bring the number
        // of requests to five, one for each format.
        m.ShowBanner();
        Frames(5);
        EXPECT_EQ(service_->GetRequestConfiguration().tagForChildDirectedTreatment, tag);
        auto requests = service_->Requests();
        ASSERT_EQ(requests.size(), 5u);
        for (const auto& r : requests)
            EXPECT_EQ(HasNpa(r), tag == Tag::True) << services::ads::KindName(r.kind);
    }
}

TEST(AdMetrics, RequestsNeverFallBelowAnsweredLoads) {
    struct Case {
        std::vector<Metric> steps;
        int requests, fills, noFills;
    };
    // An answer that arrives without a counted request raises the request count along with its
    // own. In the last case NOFILL gives 1 request, FILL makes it 2 and the real REQUEST makes it
    // 3, with one fill and one no-fill.
    const Case cases[] = {
        {{Metric::REQUEST, Metric::FILL}, 1, 1, 0},
        {{Metric::FILL}, 1, 1, 0},
        {{Metric::REQUEST, Metric::REQUEST, Metric::NOFILL}, 2, 0, 1},
        {{Metric::NOFILL, Metric::FILL, Metric::REQUEST}, 3, 1, 1},
    };
    for (const Case& c : cases) {
        Ads::Metrics metrics;
        for (Metric s : c.steps) {
            metrics.AddMetric(s);
            // Checked after each step rather than at the end, so a count that is out of balance
            // for a moment and corrected later still fails.
            EXPECT_GE(metrics.GetValue(Metric::REQUEST),
                      metrics.GetValue(Metric::FILL) + metrics.GetValue(Metric::NOFILL));
        }
        EXPECT_EQ(metrics.GetValue(Metric::REQUEST), c.requests);
        EXPECT_EQ(metrics.GetValue(Metric::FILL), c.fills);
        EXPECT_EQ(metrics.GetValue(Metric::NOFILL), c.noFills);
    }
}

TEST_F(AdsFixture, EveryCounterChangeIsReportedOnceAndKeepsTheBalance) {
    services::ads::AdServiceSettings settings;
    // A half fill rate with a fixed seed gives a mix of fills and failures, so both answer
    // counters are exercised. The check on the rewarded NOFILL count at the end confirms that
    // failures did occur.
    settings.fillRate = 0.5;
    settings.seed = 11;
    NewWorld(settings);
    int updates = 0;
    bool balanced = true;
    engine::Subscription<Format, int, int, int> sub(Ads::OnMetricsUpdated, [&](Format, int r, int f, int n) {
        // Checks the reported numbers at the moment of each report; once one report is out of
        // balance the flag stays false.
        ++updates;
        balanced = balanced && r >= f + n;
    });
    Ads& m = MakeManager(AllFormats);
    m.ShowBanner();
    RunFor(30);
    // Every counter starts at zero and a step adds one, so the sum of all counters over the five
    // formats is the number of changes, and must equal the number of reports.
    int expected = 0;
    for (Format f :
         {Format::BANNER, Format::INTERSTITIAL, Format::REWARDED, Format::REWARDED_INTERSTITIAL, Format::APP_OPEN_AD}) {
        const auto& metrics = m.m_metrics[static_cast<int>(f)];
        expected +=
            metrics.GetValue(Metric::REQUEST) + metrics.GetValue(Metric::FILL) + metrics.GetValue(Metric::NOFILL);
    }
    EXPECT_TRUE(balanced);
    EXPECT_EQ(updates, expected); // nothing was balanced upwards here, so one report per count
    EXPECT_GT(m.m_metrics[static_cast<int>(Format::REWARDED)].GetValue(Metric::NOFILL), 0);
}

TEST_F(AdsFixture, InterstitialRefusalsComeInOrderAndAgreeWithWillInterstitialBeShown) {
    struct Case {
        const char* name;
        std::function<void(Ads&)> configure;
        std::function<void(AdsFixture&, Ads&)> prepare;
        std::string line;
    };
    // Each case pairs a state with the single line it must log. The "not enabled" case has no ad
    // loaded either, yet must log the enabled check, which shows that this check comes before the
    // loaded one. The "spacing" case puts the last ad 10 seconds back, inside the 30 second
    // spacing.
    const Case cases[] = {
        {"not initialised", [](Ads& a) { a.m_useInterstitial = true; },
         [](AdsFixture&, Ads& a) { a.m_isSDKInitialized = false; },
         "Admob SDK not initialized. Show interstitial cancelled"},
        {"not enabled", [](Ads&) {}, [](AdsFixture&, Ads&) {},
         "Interstitial is not enabled. Show interstitial cancelled"},
        {"spacing", [](Ads& a) { a.m_useInterstitial = true; },
         [](AdsFixture&, Ads& a) { a.m_lastTimeFullScreenAdShown = static_cast<float>(engine::Time::Now()) - 10; },
         "Max interstitial interval has not been reached. Show interstitial cancelled"},
        {"not loaded", [](Ads& a) { a.m_useInterstitial = true; }, [](AdsFixture&, Ads&) {},
         "Interstitial not loaded. Show interstitial cancelled"},
        {"loaded", [](Ads& a) { a.m_useInterstitial = true; }, [](AdsFixture&, Ads&) {},
         "Interstitial is loaded -> Showing interstitial..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewWorld();
        if (std::string(c.name) == "not loaded")
            service_->ScriptLoads(AdKind::Interstitial, {false}); // and the 20 s gap keeps it unloaded
        Ads& m = MakeManager(c.configure);
        Frames(3);
        // The state is changed after the start-up frames, since those frames initialise the
        // manager and would otherwise overwrite a cleared m_isSDKInitialized.
        c.prepare(*this, m);
        TakeLogs();
        // The prediction is taken before the show, because showing changes the state it is based
        // on. It is compared below with what the service really put on screen a frame later.
        bool will = m.WillInterstitialBeShown();
        m.ShowInterstitialAd();
        EXPECT_EQ(TakeLogs(), std::vector<std::string>{c.line});
        Frame();
        bool shown = service_->ShownFullScreen().has_value();
        EXPECT_EQ(will, shown);
        EXPECT_EQ(shown, std::string(c.name) == "loaded");
        // Only a show that goes ahead leaves the internal pause mark; a refused one must not, or
        // the next real resume would be skipped.
        EXPECT_EQ(m.m_appPausedInternally, shown);
    }
}

TEST_F(AdsFixture, RewardedRefusalLines) {
    Ads& m = MakeManager();
    Frames(2);
    TakeLogs();
    m.ShowRewarded();
    m.ShowRewardedInterstitial();
    // The formats are enabled with no frame in between, so nothing has been requested yet and the
    // same two calls now get past the enabled check and stop at the loaded check.
    m.m_useRewarded = m.m_useRewardedInterstitial = true;
    m.ShowRewarded();
    m.ShowRewardedInterstitial();
    EXPECT_EQ(TakeLogs(), (std::vector<std::string>{
                              "Rewarded ad is not enabled. Show rewarded ad cancelled",
                              "Rewarded Interstitial ad is not enabled. Show rewarded interstitialad cancelled",
                              "Rewarded ad not loaded. Show rewarded ad cancelled",
                              "Rewarded Interstitial ad not loaded. Show rewarded interstitial ad cancelled"}));
}

// Shows an ad of the kind and closes it; returns when the close step has run.
static void ShowAndClose(AdsFixture& f, Ads& m, AdKind kind) {
    // A kind other than interstitial or rewarded ends in the last branch, so an app-open ad cannot
    // be shown through this helper.
    if (kind == AdKind::Interstitial)
        m.ShowInterstitialAd();
    else if (kind == AdKind::Rewarded)
        m.ShowRewarded();
    else
        m.ShowRewardedInterstitial();
    // The show call only asks for the ad; it takes a frame before the service has it on screen.
    // Closing works the same way, so the second Frame below lets the manager handle the close
    // before the caller looks at its state.
    f.Frame();
    ASSERT_TRUE(f.service_->ShownFullScreen()) << services::ads::KindName(kind);
    f.service_->CloseFullScreen();
    f.Frame();
}

TEST_F(AdsFixture, AnInterstitialWaitsForTheSpacingAfterAnyFullScreenAdEnds) {
    for (AdKind kind : {AdKind::Interstitial, AdKind::Rewarded, AdKind::RewardedInterstitial}) {
        SCOPED_TRACE(services::ads::KindName(kind));
        NewWorld();
        Ads& m =
            MakeManager([](Ads& a) { a.m_useInterstitial = a.m_useRewarded = a.m_useRewardedInterstitial = true; });
        Frames(3);
        ShowAndClose(*this, m, kind);
        // The time is stamped when the ad closes, not when it was opened, so the 30 second spacing
        // runs from the end of the ad.
        float ended = m.m_lastTimeFullScreenAdShown;
        EXPECT_NEAR(ended, engine::Time::Now(), 1e-3);
        // Stops about half a second short of the spacing. This is also longer than the 20 second
        // request gap, so a new interstitial has had time to load.
        while (engine::Time::Now() < ended + 29.5)
            Frame(0.5f);
        // With an ad loaded, the refusal that follows can come only from the spacing and not from
        // a missing ad.
        ASSERT_TRUE(m.m_interstitialAd && m.m_interstitialAd->IsLoaded());
        TakeLogs();
        EXPECT_FALSE(m.WillInterstitialBeShown());
        m.ShowInterstitialAd();
        EXPECT_EQ(TakeLogs(), std::vector<std::string>{
                                  "Max interstitial interval has not been reached. Show interstitial cancelled"});
        // Steps just past 30 seconds, with 0.01 to spare so that rounding does not decide the
        // result.
        while (engine::Time::Now() <= ended + 30.01)
            Frame(0.1f);
        EXPECT_TRUE(m.WillInterstitialBeShown());
        m.ShowInterstitialAd();
        EXPECT_EQ(TakeLogs(), std::vector<std::string>{"Interstitial is loaded -> Showing interstitial..."});
    }
}

TEST_F(AdsFixture, TabletRuleAndBannerHeight) {
    struct Case {
        int w, h;
        float dpi;
        Ads::BannerSize size;
        bool tablet;
        float height;
    };
    // Heights are fractions of the screen height. A standard phone banner of 50 units at 440 dpi
    // is 50 * 440 / 160 = 137.5 pixels, or about 0.072 of 1920; a tablet uses 90 units, so 240 dpi
    // gives 135 pixels, or about 0.053 of 2560. The adaptive case expects 0.15.
    const Case cases[] = {
        {1080, 1920, 440, Ads::BannerSize::STANDARD, false, 50 * 440 / 160.0f / 1920},
        {1600, 2560, 240, Ads::BannerSize::STANDARD, true, 90 * 240 / 160.0f / 2560},
        {1080, 2340, 420, Ads::BannerSize::STANDARD, false, 0.0561f},
        {1920, 1080, 320, Ads::BannerSize::ADAPTIVE, false, 0.15f},
        {1080, 1920, 0, Ads::BannerSize::STANDARD, false, 0}, // unknown density: a phone, not a tablet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "@" + std::to_string(c.dpi));
        NewWorld();
        // The screen is set after NewWorld and before the manager is built, so the manager sees
        // the case's size from its first step. Copying the current state keeps its other fields as
        // they were.
        engine::ScreenState s = engine::Screen::State();
        s.width = c.w;
        s.height = c.h;
        s.dpi = c.dpi;
        engine::Screen::Set(s);
        Ads& m = MakeManager([&](Ads& a) {
            a.m_useBanner = true;
            a.m_bannerSize = c.size;
        });
        EXPECT_NEAR(m.GetBannerHeight(), c.height, 1e-3);
        m.ShowBanner();
        Frames(3);
        auto requests = service_->Requests(AdKind::Banner);
        ASSERT_EQ(requests.size(), 1u);
        // The requested size must follow the same tablet decision as the height: a leaderboard on
        // a tablet, a plain banner on a phone. An adaptive banner is requested at full width
        // whatever the device.
        if (c.size == Ads::BannerSize::STANDARD)
            EXPECT_EQ(*requests[0].size,
                      c.tablet ? services::ads::AdSize::Leaderboard() : services::ads::AdSize::Banner());
        else
            EXPECT_EQ(*requests[0].size, services::ads::AdSize::AnchoredAdaptiveFullWidth());
    }
}

TEST_F(AdsFixture, TestModeUsesTheTestUnitsAndASecondManagerRemovesItself) {
    Ads& m = MakeManager([](Ads& a) {
        a.m_testMode = true;
        a.m_useInterstitial = true;
        a.m_androidInterstitialID = "real-unit";
    });
    // The second component must give way as soon as it is added, before a frame runs, and leave
    // Instance pointing at the first. Otherwise initialize would be called twice, which the last
    // check rules out.
    auto& other = engine::CreateObject("Other").AddComponent<Ads>();
    EXPECT_FALSE(other.Alive());
    EXPECT_EQ(Ads::Instance.Get(), &m);
    Frames(3);
    auto requests = service_->Requests(AdKind::Interstitial);
    ASSERT_EQ(requests.size(), 1u);
    // Test mode wins over the unit that was configured, so "real-unit" must not appear in the
    // request.
    EXPECT_EQ(requests[0].adUnitId, Ads::m_testAndroidInterstitialID);
    EXPECT_EQ(service_->Calls("initialize", AdKind::Banner).size(), 1u);
}

TEST_F(AdsFixture, TheFirstResumeShowsNoAppOpenAdAndLaterOnesDo) {
    Frame(); // the launch resume goes out before the manager exists
    Ads& m = MakeManager([](Ads& a) { a.m_useAppOpenAd = true; });
    Frames(3);
    ASSERT_TRUE(m.IsAppOpenAdLoaded());
    // The first resume the manager sees only clears m_appJustLaunchedPause, even though an ad is
    // loaded and ready. The second one shows the ad.
    world_->SetPaused(true);
    world_->SetPaused(false);
    EXPECT_FALSE(m.m_appOpenShowing);
    EXPECT_FALSE(m.m_appJustLaunchedPause);
    world_->SetPaused(true);
    world_->SetPaused(false);
    // m_appOpenShowing is set as soon as the show is asked for, while m_isShowingAppOpenAd follows
    // a frame later, once the service has put the ad up. A resume while the ad is up is refused
    // with a log line.
    EXPECT_TRUE(m.m_appOpenShowing);
    Frame();
    EXPECT_TRUE(m.m_isShowingAppOpenAd);
    world_->SetPaused(true);
    world_->SetPaused(false);
    EXPECT_TRUE(Logged("AppOpenAd is already being shown. Show AppOpenAd cancelled"));
    TakeLogs();
    service_->CloseFullScreen();
    Frame();
    // Under auto-request the dismissal step itself asks for the next one.
    auto logs = TakeLogs();
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs[0], "[AppOpenAd.OnOnDismissEvent]");
    EXPECT_EQ(logs[1], "Requesting App Open Ad...");
    EXPECT_EQ(RequestCount(AdKind::AppOpen), 2u);
}

TEST_F(AdsFixture, AnAppOpenAdIsFreshForJustUnderFourHours) {
    struct Case {
        int64_t age;
        bool shows;
    };
    // Three hours and 59 minutes is 14340 seconds and still fresh; exactly four hours, 14400, is
    // already too old, so the limit itself is excluded. An ad that seems to have loaded in the
    // future is refused as well.
    for (const Case& c : {Case{3 * 3600 + 59 * 60, true}, Case{4 * 3600, false}, Case{-60, false}}) {
        SCOPED_TRACE(c.age);
        NewWorld();
        // The clock is fixed before the ad loads, so its load time is exactly kEpoch and the age
        // set below is exact.
        engine::Clock::SetFixed(kEpoch);
        Ads& m = MakeManager([](Ads& a) { a.m_useAppOpenAd = true; });
        Frames(3);
        // Clears the launch mark by hand; with it set, the resume below would be skipped whatever
        // the ad's age.
        m.m_appJustLaunchedPause = false;
        engine::Clock::SetFixed(kEpoch + c.age); // a negative age is a clock set back
        EXPECT_EQ(m.IsAppOpenAdLoaded(), c.shows);
        m.OnApplicationPause(false);
        EXPECT_EQ(m.m_appOpenShowing, c.shows);
        if (!c.shows) {
            EXPECT_TRUE(Logged("AppOpenAd ad not loaded. Show AppOpenAd cancelled"));
            RunFor(1.5); // after the gap the loop asks for a fresh one, which releases the old
            EXPECT_EQ(RequestCount(AdKind::AppOpen), 2u);
            EXPECT_EQ(service_->Calls("destroy", AdKind::AppOpen).size(), 1u);
        }
    }
}

TEST_F(AdsFixture, AfterAnyFullScreenAdTheNextResumeIsSkippedOnce) {
    Ads& m = MakeManager([](Ads& a) {
        a.m_useAppOpenAd = true;
        a.m_useInterstitial = true;
    });
    Frames(3);
    m.m_appJustLaunchedPause = false;
    // Closing the interstitial leaves the internal pause mark set. The first resume after it uses
    // the mark up and shows nothing, so the second one is free to show the app-open ad.
    ShowAndClose(*this, m, AdKind::Interstitial);
    TakeLogs();
    m.OnApplicationPause(false);
    EXPECT_EQ(TakeLogs(), std::vector<std::string>{"App paused internally/intentionally. Show AppOpenAd cancelled"});
    m.OnApplicationPause(false);
    EXPECT_TRUE(m.m_appOpenShowing);
}

// ---- mended faults ----

TEST_F(AdsFixture, ARewardedAdStaysOnScreenUntilItClosesAfterTheReward) {
    Ads& m = MakeManager([](Ads& a) { a.m_useRewarded = true; });
    int rewards = 0;
    engine::Subscription<> sub(Ads::OnRewardEarned, [&] { ++rewards; });
    Frames(3);
    m.ShowRewarded();
    Frame();
    // The reward comes before the close; hold the close back to look at the frames in between.
    m.RewardedHandleUserEarnedReward({});
    Frames(20);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(service_->ShownFullScreen());
    EXPECT_EQ(service_->Calls("destroy", AdKind::Rewarded).size(), 0u);
    EXPECT_EQ(RequestCount(AdKind::Rewarded), 1u);
    // The reward was already delivered by hand above, so the service is told not to grant one of
    // its own on closing.
    service_->UpdateSettings([](auto& s) { s.grantReward = false; });
    service_->CloseFullScreen();
    Frame();
    EXPECT_FALSE(m.m_rewardedShowing);
    EXPECT_EQ(RequestCount(AdKind::Rewarded), 2u); // asked again in the close step
}

TEST_F(AdsFixture, ASpentRewardedInterstitialIsDroppedAndNotOfferedAgain) {
    // Covers both ways an ad can be used up: closed after it was shown, or refused by the service
    // when asked to show.
    for (bool failPresent : {false, true}) {
        SCOPED_TRACE(failPresent ? "failed to present" : "dismissed");
        NewWorld();
        if (failPresent)
            service_->ScriptShows(AdKind::RewardedInterstitial, {false});
        Ads& m = MakeManager([](Ads& a) {
            a.m_useRewardedInterstitial = true;
            // With auto-request off, the second request has to come from the frame loop rather
            // than from the close step.
            a.m_AutoRequest = false;
        });
        Frames(3);
        ASSERT_TRUE(m.IsRewardedInterstitialAdLoaded());
        m.ShowRewardedInterstitial();
        Frame();
        if (!failPresent) {
            service_->CloseFullScreen();
            Frame();
        }
        // Tests the mark only for the failed show. After a normal close it may still be set, since
        // the resume that follows the ad is the one to clear it.
        EXPECT_FALSE(m.m_appPausedInternally && failPresent);
        TakeLogs();
        // The frame loop, not a re-show of the spent ad, brings the next one.
        Frames(20);
        EXPECT_EQ(RequestCount(AdKind::RewardedInterstitial), 2u);
        EXPECT_EQ(service_->Calls("show", AdKind::RewardedInterstitial).size(), 1u);
    }
}

TEST_F(AdsFixture, AFailedBannerLoadDoesNotStopBannersForTheRun) {
    // One failure is scripted, so the first banner request fails and the second one fills.
    service_->ScriptLoads(AdKind::Banner, {false});
    Ads& m = MakeManager([](Ads& a) { a.m_useBanner = true; });
    m.ShowBanner();
    Frames(3);
    EXPECT_TRUE(Logged("[Banner.OnFailedToLoadEvent]: No fill."));
    EXPECT_FALSE(m.m_isBannerLoaded);
    m.ShowBanner(); // the next scene asks again
    Frames(3);
    EXPECT_EQ(RequestCount(AdKind::Banner), 2u);
    EXPECT_TRUE(m.m_isBannerLoaded);
    EXPECT_EQ(service_->VisibleBanners().size(), 1u);
}

TEST_F(AdsFixture, LateEventsOfADestroyedBannerViewAreIgnored) {
    services::ads::AdServiceSettings settings;
    // The load answer takes 50 ms and, with deliverAfterDestroy, still arrives after the banner is
    // gone. The 80 ms sleep below outlasts it in real time, and the frames after it give the
    // manager a chance to see the late event, which must be neither logged nor counted as a fill.
    settings.minLatency = settings.maxLatency = 0.05;
    settings.deliverAfterDestroy = true;
    NewWorld(settings);
    Ads& m = MakeManager([](Ads& a) { a.m_useBanner = true; });
    Frames(2);
    m.ShowBanner();
    ASSERT_TRUE(m.m_isBannerSystemRunning);
    m.DestroyBanner();
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    Frames(2);
    EXPECT_FALSE(Logged("[Banner.OnLoadedEvent]"));
    EXPECT_FALSE(m.m_isBannerLoaded);
    EXPECT_EQ(m.m_metrics[0].GetValue(Metric::FILL), 0);
}

TEST_F(AdsFixture, AFailedShowLeavesNoInternalPauseMark) {
    service_->ScriptShows(AdKind::Interstitial, {false});
    Ads& m = MakeManager([](Ads& a) {
        a.m_useInterstitial = true;
        a.m_useAppOpenAd = true;
    });
    Frames(3);
    m.m_appJustLaunchedPause = false;
    m.ShowInterstitialAd();
    // The mark is set when the show is asked for, before the service has answered. The failure,
    // handled in the next frame, has to take it back, or the next real resume would be mistaken
    // for the end of this ad.
    EXPECT_TRUE(m.m_appPausedInternally);
    Frame();
    EXPECT_TRUE(Logged("[Interstitial.OnFailedToShowEvent]"));
    EXPECT_FALSE(m.m_appPausedInternally);
    m.OnApplicationPause(false); // a real resume later shows the app-open ad
    EXPECT_TRUE(m.m_appOpenShowing);
}

TEST_F(AdsFixture, AnAppOpenAdThatFailedToPresentIsNotCountedAsLoaded) {
    service_->ScriptShows(AdKind::AppOpen, {false});
    Ads& m = MakeManager([](Ads& a) { a.m_useAppOpenAd = true; });
    Frames(3);
    m.m_appJustLaunchedPause = false;
    m.OnApplicationPause(false);
    Frame();
    EXPECT_TRUE(Logged("[AppOpenAd.OnFailedToShowEvent]"));
    EXPECT_FALSE(m.m_appOpenShowing);
    // An ad that failed to present is spent although it loaded and is still fresh by age. It must
    // stop counting as loaded so that the loop, after its one second gap, requests a new one.
    EXPECT_FALSE(m.IsAppOpenAdLoaded());
    RunFor(1.5);
    EXPECT_EQ(RequestCount(AdKind::AppOpen), 2u);
    EXPECT_TRUE(m.IsAppOpenAdLoaded());
}

TEST_F(AdsFixture, OpeningALinkMarksTheNextResumeAsTheAppsOwn) {
    Ads& m = MakeManager([](Ads& a) { a.m_useAppOpenAd = true; });
    Frames(3);
    m.m_appJustLaunchedPause = false;
    // The manager notices the opened link on the next frame and marks the coming pause as its own,
    // so returning from the browser shows no app-open ad. That resume uses the mark up.
    engine::Application::OpenURL("https://example.org/privacy");
    Frame();
    EXPECT_TRUE(m.m_appPausedInternally);
    world_->SetPaused(true);
    world_->SetPaused(false);
    EXPECT_TRUE(Logged("App paused internally/intentionally. Show AppOpenAd cancelled"));
    engine::Application::ClearOpenedUrls(); // fewer recorded links is not a new one
    Frame();
    EXPECT_FALSE(m.m_appPausedInternally);
}

TEST_F(AdsFixture, ASecondShowOfAnAdOnScreenDoesNotTakeItDown) {
    Ads& m = MakeManager([](Ads& a) {
        a.m_useRewardedInterstitial = true;
        a.m_useAppOpenAd = true;
    });
    Frames(3);
    m.ShowRewardedInterstitial();
    Frame();
    m.ShowRewardedInterstitial(); // the handle is still held while the ad is up
    Frame();
    // The second show fails, but the ad from the first is still up. This failure must not release
    // the handle, as it would for an ad that never appeared, or the later dismissal would not
    // reach the manager.
    EXPECT_TRUE(Logged("[RewardedInterstitial.OnFailedToShowEvent]"));
    EXPECT_TRUE(service_->ShownFullScreen());
    EXPECT_EQ(service_->Calls("destroy", AdKind::RewardedInterstitial).size(), 0u);
    service_->CloseFullScreen();
    Frame();
    EXPECT_TRUE(Logged("[RewardedInterstitial.OnOnDismissEvent]"));
    EXPECT_FALSE(m.m_rewardedInterstitialShowing);

    // Clears the launch mark and the mark left by the ad just closed, so that neither can block
    // the app-open ad in the second half.
    m.m_appJustLaunchedPause = false;
    m.m_appPausedInternally = false;
    m.ShowAppOpenAd();
    Frame();
    ASSERT_TRUE(m.m_isShowingAppOpenAd);
    // Calls Show on the ad itself, because the manager's own method would refuse while the ad is
    // up and the service would never report a failure.
    m.m_appOpenAd->Show(); // a repeated show of the ad on screen, as a resume right after the first could make
    Frame();
    EXPECT_TRUE(Logged("[AppOpenAd.OnFailedToShowEvent]"));
    EXPECT_TRUE(m.m_appOpenAd);
    EXPECT_TRUE(service_->ShownFullScreen());
}
