/*
 * Runs the banner and four full-screen ad formats of Google Mobile Ads for the game: it
 * initializes the service, requests ads at spaced intervals, shows them on demand and reports
 * their state. Service callbacks may arrive on other threads, so they pass through Anchor::Call
 * and Post, and the flags change on the main queue. Update starts requests; RunEvent moves the
 * full-screen formats from requested to loaded, showing and closed, while banner events have their
 * own steps matched by view id. Awake must run before Start, which picks the ad ids and timers,
 * and most requests wait for m_isSDKInitialized.
 */
#include "game/ads/admob_ads_manager.h"

#include "engine/core/main_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/reflection.h"
#include "engine/platform/open_url.h"
#include "services/ads/ad_engine_link.h"
#include "services/ads/ad_layout.h"

#include <cmath>
#include <mutex>

using services::ads::AdError;
using services::ads::AdRequest;
using services::ads::AdValue;
using services::ads::Reward;

// Lets service threads reach the manager while it exists: a handler call holds the lock, and the manager clears
// the pointer under the same lock when it goes, so no call runs on a destroyed manager.
struct AdmobAdsManager::Anchor {
    // Guards the pointer below and is held for the whole of a Call. It is not recursive: a
    // function given to Call must not enter Call again on the same thread, or it would deadlock.
    std::mutex mutex;
    AdmobAdsManager* manager = nullptr;

    // Runs fn on the manager, or drops it silently once the pointer is cleared. The functions
    // passed in this file hand their work to Post, so the lock is held briefly and game code does
    // not run under it.
    template <class Fn> void Call(Fn fn) {
        std::lock_guard lock(mutex);
        if (manager)
            fn(*manager);
    }
};

namespace {
// 14400 seconds. Google's app-open ads expire four hours after loading, so an older one counts as
// not loaded and Update may replace it.
constexpr double kAppOpenMaxAgeSeconds = 4 * 3600.0;

// Translates by name rather than by casting, so the two enums need not share values. Anything
// outside the four fixed orientations becomes AutoRotation.
services::ads::Orientation ServiceOrientation(engine::ScreenOrientation o) {
    switch (o) {
    case engine::ScreenOrientation::Portrait:
        return services::ads::Orientation::Portrait;
    case engine::ScreenOrientation::PortraitUpsideDown:
        return services::ads::Orientation::PortraitUpsideDown;
    case engine::ScreenOrientation::LandscapeLeft:
        return services::ads::Orientation::LandscapeLeft;
    case engine::ScreenOrientation::LandscapeRight:
        return services::ads::Orientation::LandscapeRight;
    default:
        return services::ads::Orientation::AutoRotation;
    }
}
} // namespace

// ---- Metrics ----

void AdmobAdsManager::Metrics::AddMetric(AdMetric metric) {
    // The enum value is the index into the counters, so AdMetric must stay dense and start at
    // zero.
    m_values[static_cast<int>(metric)] += 1;
    BalanceRequests();
}

// Keeps REQUEST from falling below FILL plus NOFILL. A banner view can load again after a single
// LoadAd: with one request and a second fill, answered is 2 and REQUEST is raised from 1 to 2.
void AdmobAdsManager::Metrics::BalanceRequests() {
    int32_t answered = m_values[static_cast<int>(AdMetric::FILL)] + m_values[static_cast<int>(AdMetric::NOFILL)];
    if (m_values[static_cast<int>(AdMetric::REQUEST)] < answered)
        m_values[static_cast<int>(AdMetric::REQUEST)] = answered;
}

// ---- plumbing ----

template <class Step> void AdmobAdsManager::Post(Step step) const {
    // Queues a step for the main thread. It captures the weak-style self_ instead of this, and
    // looks the manager up when the step runs, so a step still queued after the manager has gone
    // does nothing. self_ is set in Awake; anything posted earlier would have no manager to find.
    engine::MainQueue::Post([self = self_, step = std::move(step)]() mutable {
        if (AdmobAdsManager* m = self.Get())
            step(*m);
    });
}

// Engine time, used for request gaps and ad spacing. The age of an app-open ad uses UTC time
// instead.
float AdmobAdsManager::Clock() const {
    return static_cast<float>(engine::Time::Now());
}

// The comparison is strict: with a gap of 30 and a request at 100, it is still false at 130 and
// true just after.
bool AdmobAdsManager::GapPassed(float gap, float lastRequest) const {
    return gap < Clock() - lastRequest;
}

// m_lastTimeFullScreenAdShown is stamped when an ad closes, so the pause between ads is counted
// from the end of the last one. App-open ads do not stamp it. Of the show methods,
// ShowInterstitialAd alone obeys this spacing.
bool AdmobAdsManager::SpacingPassed() const {
    return Clock() - m_lastTimeFullScreenAdShown > m_timeBetweenFullScreenAdShow;
}

void AdmobAdsManager::Log(std::string_view text, AdLogContext context) const {
    // The text becomes a string only when someone listens: most lines are fixed texts, made for nobody.
    if (!OnLogSent.Empty())
        OnLogSent.Raise(std::string(text), context);
}

// Built afresh for each load, so it reflects the current m_canCollectDataGDPR. The "npa" extra set
// to "1" is how Google's ads are asked to be non-personalized; without the extra, the service's
// own default applies.
AdRequest AdmobAdsManager::RequestBuilder() const {
    AdRequest::Builder builder;
    if (!m_canCollectDataGDPR)
        builder.AddExtra("npa", "1");
    return builder.Build();
}

// Updates the counters of one format before raising the event, so listeners receive the totals
// after BalanceRequests has corrected them.
void AdmobAdsManager::AddMetric(AdFormat format, AdMetric metric) {
    Metrics& metrics = m_metrics[static_cast<int>(format)];
    metrics.AddMetric(metric);
    if (!OnMetricsUpdated.Empty())
        OnMetricsUpdated.Raise(format, metrics.GetValue(AdMetric::REQUEST), metrics.GetValue(AdMetric::FILL),
                               metrics.GetValue(AdMetric::NOFILL));
}

bool AdmobAdsManager::IsTablet() const {
    const engine::ScreenState& screen = engine::Screen::State();
    // An unknown density (0) says nothing about the size: treat it as a phone, not as an infinite diagonal.
    if (!(screen.dpi > 0))
        return false;
    // Pixels divided by dots per inch give inches, and the diagonal decides. 1280x800 at 160 dpi
    // is 8 by 5 inches, about 9.4, a tablet; 1600x800 at 400 dpi is 4 by 2 inches, about 4.5, a
    // phone.
    double w = screen.width / screen.dpi, h = screen.height / screen.dpi;
    return std::sqrt(w * w + h * h) >= 6.5;
}

// Reads the scene switches and says nothing about loading. A value outside the four full-screen
// formats gets the banner's answer.
bool AdmobAdsManager::IsUsingAdFormat(AdFormat adFormat) const {
    switch (adFormat) {
    case AdFormat::INTERSTITIAL:
        return m_useInterstitial;
    case AdFormat::REWARDED:
        return m_useRewarded;
    case AdFormat::REWARDED_INTERSTITIAL:
        return m_useRewardedInterstitial;
    case AdFormat::APP_OPEN_AD:
        return m_useAppOpenAd;
    default:
        return m_useBanner;
    }
}

// ---- scene data ----

void AdmobAdsManager::Reflect(engine::StructBuilder<AdmobAdsManager>& r) {
    using M = AdmobAdsManager;
    // The quoted names are the keys used by scene data, so renaming a member must leave its string
    // alone or existing scenes lose the setting. The test ad ids are not registered and so cannot
    // be set from a scene. Op makes a method callable by name, for instance from an event bound in
    // a scene.
    r.Field("m_testMode", &M::m_testMode)
        .Field("m_AutoRequest", &M::m_AutoRequest)
        .Field("m_tagForChildDirectedTreatment", &M::m_tagForChildDirectedTreatment)
        .Field("m_timeBetweenFullScreenAdShow", &M::m_timeBetweenFullScreenAdShow)
        .Field("m_useBanner", &M::m_useBanner)
        .Field("m_useInterstitial", &M::m_useInterstitial)
        .Field("m_useRewarded", &M::m_useRewarded)
        .Field("m_useRewardedInterstitial", &M::m_useRewardedInterstitial)
        .Field("m_useAppOpenAd", &M::m_useAppOpenAd)
        .Field("m_bannerPosition", &M::m_bannerPosition)
        .Field("m_bannerSize", &M::m_bannerSize)
        .Field("m_timeBetweenInterAdRequests", &M::m_timeBetweenInterAdRequests)
        .Field("m_timeBetweenRewardedAdRequests", &M::m_timeBetweenRewardedAdRequests)
        .Field("m_timeBetweenRewardedInterstitialAdRequests", &M::m_timeBetweenRewardedInterstitialAdRequests)
        .Field("m_appOpenAdOrientation", &M::m_appOpenAdOrientation)
        .Field("m_appOpenAdFrequency", &M::m_appOpenAdFrequency)
        .Field("m_timeBetweenAppOpenAdRequests", &M::m_timeBetweenAppOpenAdRequests)
        .Field("m_androidInterstitialID", &M::m_androidInterstitialID)
        .Field("m_androidBannerID", &M::m_androidBannerID)
        .Field("m_androidRewardedID", &M::m_androidRewardedID)
        .Field("m_androidRewardedInterstitialID", &M::m_androidRewardedInterstitialID)
        .Field("m_androidAppOpenAdID", &M::m_androidAppOpenAdID)
        .Field("m_iOSInterstitialID", &M::m_iOSInterstitialID)
        .Field("m_iOSBannerID", &M::m_iOSBannerID)
        .Field("m_iOSRewardedID", &M::m_iOSRewardedID)
        .Field("m_iOSRewardedInterstitialID", &M::m_iOSRewardedInterstitialID)
        .Field("m_iOSAppOpenAdID", &M::m_iOSAppOpenAdID)
        .Op("ShowBanner", &M::ShowBanner)
        .Op("HideBanner", &M::HideBanner)
        .Op("DestroyBanner", &M::DestroyBanner)
        .Op("ShowInterstitialAd", &M::ShowInterstitialAd)
        .Op("ShowRewarded", &M::ShowRewarded)
        .Op("ShowRewardedInterstitial", &M::ShowRewardedInterstitial)
        .Op("ShowAppOpenAd", &M::ShowAppOpenAd)
        .Op("SetAppPausedInternally", &M::SetAppPausedInternally);
}

// ---- engine moments ----

void AdmobAdsManager::Awake() {
    // The first manager wins. A later one marks itself removed so that its Start does nothing, and
    // leaves before creating an anchor; this is why OnDestroy and the destructor check anchor_ for
    // null.
    if (Instance) {
        removed_ = true;
        engine::Destroy(*this);
        return;
    }
    Instance = engine::Ref<AdmobAdsManager>(this);
    self_ = engine::Ref<AdmobAdsManager>(this);
    // Shared ownership lets the service's callbacks keep the anchor alive after the manager has
    // gone. They then find a null pointer inside it rather than freed memory.
    anchor_ = std::make_shared<Anchor>();
    anchor_->manager = this;
    // Links opened before this manager existed are counted as seen, so the first Update does not
    // take them for a fresh departure from the app.
    urlsSeen_ = engine::Application::OpenedUrls().size();
}

// The pointer is cleared first, so events caused by destroying the ads find no manager. The lock
// is released before the Destroy calls, because a handler run from inside Destroy would try to
// take it again.
void AdmobAdsManager::OnDestroy() {
    if (anchor_) {
        std::lock_guard lock(anchor_->mutex);
        anchor_->manager = nullptr;
    }
    if (m_bannerAd)
        m_bannerAd->Destroy();
    if (m_interstitialAd)
        m_interstitialAd->Destroy();
    if (m_rewardedAd)
        m_rewardedAd->Destroy();
    if (m_rewardedInterstitialAd)
        m_rewardedInterstitialAd->Destroy();
    if (m_appOpenAd)
        m_appOpenAd->Destroy();
}

// Repeats the clearing for a manager that is destroyed without OnDestroy having run. After
// OnDestroy it changes nothing.
AdmobAdsManager::~AdmobAdsManager() {
    if (anchor_) {
        std::lock_guard lock(anchor_->mutex);
        anchor_->manager = nullptr;
    }
}

void AdmobAdsManager::Start() {
    if (removed_)
        return;
    // A service that is already set is kept as it is, and is not linked to the engine here. The
    // default one is linked when a world is current.
    if (!service_) {
        // The game's own service: it pauses and resumes the app around its ads, as a phone does.
        service_ = services::ads::AdService::Default();
        if (engine::World* world = engine::World::Current())
            services::ads::LinkAdServiceToEngine(*world, service_);
    }

    // The configuration is handed over before Initialize and before any request, so the
    // child-directed tag is in force from the first ad.
    services::ads::RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment = m_tagForChildDirectedTreatment;
    service_->SetRequestConfiguration(configuration);
    // Any tag other than True leaves this on. With True, RequestBuilder adds its extra to each
    // request.
    m_canCollectDataGDPR = m_tagForChildDirectedTreatment != ChildDirectedTag::True;
    service_->SetiOSAppPauseOnBackground(true);

    // The ids are copied once, here. Changing m_testMode later does not switch the ads already set
    // up or requested afterwards.
    if (m_testMode) {
        m_interstitialID = m_testAndroidInterstitialID;
        m_bannerID = m_testAndroidBannerID;
        m_rewardedID = m_testAndroidRewardedID;
        m_rewardedInterstitialID = m_testAndroidRewardedInterstitialID;
        m_appOpenAdID = m_testAndroidAppOpenAdID;
    } else {
        m_interstitialID = m_androidInterstitialID;
        m_bannerID = m_androidBannerID;
        m_rewardedID = m_androidRewardedID;
        m_rewardedInterstitialID = m_androidRewardedInterstitialID;
        m_appOpenAdID = m_androidAppOpenAdID;
    }

    // Setting each timer to minus its own gap makes the first request possible at once instead of
    // after a full wait. With a gap of 30 the timer is -30, and at time 0.02 the elapsed time is
    // 30.02, which passes.
    m_lastTimeFullScreenAdShown = -m_timeBetweenFullScreenAdShow;
    m_lastTimeInterAdRequested = -m_timeBetweenInterAdRequests;
    m_lastTimeRewardedInterstitialAdRequested = -m_timeBetweenRewardedInterstitialAdRequests;
    m_lastTimeRewardedAdRequested = -m_timeBetweenRewardedAdRequests;
    m_lastTimeAppOpenAdRequested = -m_timeBetweenAppOpenAdRequests;

    // Tells listeners that no format is ready yet, so they start from a known state before the
    // first load reports.
    for (AdFormat format : {AdFormat::BANNER, AdFormat::INTERSTITIAL, AdFormat::REWARDED,
                            AdFormat::REWARDED_INTERSTITIAL, AdFormat::APP_OPEN_AD})
        OnAdStateChanged.Raise(format, false);

    Log("Initializing Google Mobile Ads...", AdLogContext::GENERAL);
    // The callback owns a copy of the anchor, not the manager, so it may come late and from
    // another thread. HandleInitCompleteAction then moves the work to the main queue.
    service_->Initialize([anchor = anchor_](services::ads::InitializationStatus status) {
        anchor->Call([&](AdmobAdsManager& m) { m.HandleInitCompleteAction(std::move(status)); });
    });
}

// Runs each frame as the request loop. A format is asked for when its gap has passed, no answer is
// pending, nothing usable is loaded and none of its ads is showing. After a failed load the timer
// still holds the time of that request, so the retry waits out the gap.
void AdmobAdsManager::Update() {
    // The game sent the user out through a link this frame: the resume on their return is the app's own doing.
    size_t opened = engine::Application::OpenedUrls().size();
    if (opened > urlsSeen_)
        m_appPausedInternally = true;
    // Updated on each frame, so one opened link sets the mark once and not again on the following
    // frames.
    urlsSeen_ = opened;

    if (!m_isSDKInitialized)
        return;
    // Interstitial and app-open ads are requested here only with m_AutoRequest on. The two
    // rewarded formats below are requested in either case.
    if (m_AutoRequest) {
        if (m_useInterstitial && GapPassed(m_timeBetweenInterAdRequests, m_lastTimeInterAdRequested) &&
            !m_interstitialRequested && !IsInterstitialAdLoaded() && !m_interstitialShowing)
            RequestInterstitial();
        if (m_useAppOpenAd && GapPassed(m_timeBetweenAppOpenAdRequests, m_lastTimeAppOpenAdRequested) &&
            !m_appOpenAdRequested && !IsAppOpenAdLoaded() && !m_appOpenShowing)
            RequestAppOpenAd();
    }
    // The showing flag matters because RequestRewardedAd destroys the ad it holds. Without the
    // check, an ad that no longer counts as loaded while on screen could be destroyed under the
    // player.
    if (m_useRewarded && GapPassed(m_timeBetweenRewardedAdRequests, m_lastTimeRewardedAdRequested) &&
        !m_rewardedRequested && !IsRewardedAdLoaded() && !m_rewardedShowing)
        RequestRewardedAd();
    if (m_useRewardedInterstitial &&
        GapPassed(m_timeBetweenRewardedInterstitialAdRequests, m_lastTimeRewardedInterstitialAdRequested) &&
        !m_rewardedInterstitialRequested && !m_rewardedInterstitialAd && !m_rewardedInterstitialShowing)
        RequestRewardedInterstitialAd();
}

// Acts on the resume, not on the pause. A resume while m_appJustLaunchedPause is set belongs to
// the launch: it clears the flag and shows nothing. Later resumes go to ShowAppOpenAd, which
// decides whether the app was away for a reason of its own.
void AdmobAdsManager::OnApplicationPause(bool paused) {
    if (paused || !m_useAppOpenAd)
        return;
    if (m_appJustLaunchedPause) {
        m_appJustLaunchedPause = false;
        return;
    }
    ShowAppOpenAd();
}

void AdmobAdsManager::HandleInitCompleteAction(services::ads::InitializationStatus) {
    // The flag is set on the main queue, where Update and the show methods read it. A banner asked
    // for before this point was only remembered in m_showBanner, and is requested now.
    Post([](AdmobAdsManager& m) {
        m.Log("[OnGMAInitializedEvent]: version " + m.service_->Version(), AdLogContext::GENERAL);
        m.m_isSDKInitialized = true;
        if (m.m_showBanner)
            m.ShowBanner();
    });
}

// ---- banner ----

void AdmobAdsManager::ShowBanner() {
    if (!m_useBanner) {
        Log("Not using banners. Show banner cancelled", AdLogContext::BANNER);
        return;
    }
    if (!m_showBanner) {
        m_showBanner = true;
        Log("Banner ENABLED", AdLogContext::BANNER);
    }
    if (!m_isSDKInitialized)
        return;
    if (!m_isBannerSystemRunning) {
        RequestBanner();
        return;
    }
    if (!m_isBannerLoaded)
        return;
    Log("Banner is loaded -> Showing banner...", AdLogContext::BANNER);
    if (m_bannerAd)
        m_bannerAd->Show();
}

void AdmobAdsManager::RequestBanner() {
    if (!m_isSDKInitialized || m_isBannerSystemRunning)
        return;
    // Set before the view is created, so further ShowBanner calls wait for this view instead of
    // creating a second one.
    m_isBannerSystemRunning = true;
    Log("Requesting banner...", AdLogContext::BANNER);
    m_bannerAd = service_->CreateBannerView(m_bannerID, GetBannerSize(), m_bannerPosition);
    // Each handler carries the id of its view. The steps compare it with the held view, which
    // tells a late event of a destroyed banner from one of its replacement.
    uint64_t id = m_bannerAd->Id();
    services::ads::BannerHandlers handlers;
    handlers.loaded = [a = anchor_, id] { a->Call([&](AdmobAdsManager& m) { m.BannerHandleOnLoaded(id); }); };
    handlers.failedToLoad = [a = anchor_, id](AdError e) {
        a->Call([&](AdmobAdsManager& m) { m.BannerHandleOnFailedToLoad(id, std::move(e)); });
    };
    handlers.opened = [a = anchor_, id] { a->Call([&](AdmobAdsManager& m) { m.BannerHandleOnOpening(id); }); };
    handlers.closed = [a = anchor_, id] { a->Call([&](AdmobAdsManager& m) { m.BannerHandleOnClosed(id); }); };
    handlers.paid = [a = anchor_, id](AdValue v) {
        a->Call([&](AdmobAdsManager& m) { m.BannerHandleOnPaidEvent(id, v); });
    };
    // Handlers go in before LoadAd, so an answer that comes at once is not lost. The events are
    // posted, so the request below is counted before its fill or failure.
    m_bannerAd->SetHandlers(std::move(handlers));
    m_bannerAd->LoadAd(RequestBuilder());
    AddMetric(AdFormat::BANNER, AdMetric::REQUEST);
}

// Hiding gives up the view and does not keep it for later: the next ShowBanner has to request and
// load a new one.
void AdmobAdsManager::HideBanner() {
    DestroyBanner();
}

// Withdraws the wish as well as the view. Clearing m_showBanner keeps a banner asked for before
// initialization from appearing when initialization completes, and clearing the running flag lets
// a later ShowBanner start again.
void AdmobAdsManager::DestroyBanner() {
    m_showBanner = false;
    Log("Banner DISABLED", AdLogContext::BANNER);
    m_isBannerSystemRunning = false;
    m_isBannerLoaded = false;
    OnAdStateChanged.Raise(AdFormat::BANNER, false);
    if (m_isSDKInitialized) {
        Log("Banner destroyed", AdLogContext::BANNER);
        if (m_bannerAd) {
            m_bannerAd->Destroy();
            m_bannerAd.reset(); // its late events no longer match a held view
        }
    }
}

// A standard banner depends on the device: Leaderboard on a tablet, Banner on a phone. Any other
// setting takes the full-width adaptive size.
services::ads::AdSize AdmobAdsManager::GetBannerSize() const {
    if (m_bannerSize == BannerSize::STANDARD)
        return IsTablet() ? services::ads::AdSize::Leaderboard() : services::ads::AdSize::Banner();
    return services::ads::AdSize::AnchoredAdaptiveFullWidth();
}

// Gives the place the banner would take, whether or not one is loaded or shown. The result is
// empty when banners are off or the screen has no size.
engine::Rect AdmobAdsManager::BannerScreenRect() const {
    const engine::ScreenState& screen = engine::Screen::State();
    if (!m_useBanner || screen.width <= 0 || screen.height <= 0)
        return {};
    // The service's own layout, flipped to the engine's origin at the bottom left.
    const services::ads::PixelRect r =
        services::ads::LayoutBanner(GetBannerSize(), m_bannerPosition, screen.width, screen.height, screen.dpi);
    // The service measures y from the top. On a screen 800 high, a 50-high banner at the bottom
    // has y 750 there and becomes 800 - 750 - 50 = 0; one at the top has y 0 and becomes 750.
    return {r.x, static_cast<float>(screen.height) - r.y - r.h, r.w, r.h};
}

// Returns a share of the screen height, not pixels. The base height is in units of 1/160 inch: at
// 320 dpi an adaptive 90 becomes 180 pixels, which is about 0.14 of 1280. On a height of 1000 it
// would be 0.18 and is capped at 0.15. The standard size has no cap, and an unknown height gives
// 0.
float AdmobAdsManager::GetBannerHeight() const {
    const engine::ScreenState& screen = engine::Screen::State();
    float base = m_bannerSize == BannerSize::ADAPTIVE ? 90.0f : (IsTablet() ? 90.0f : 50.0f);
    float pixels = base * (screen.dpi / 160.0f);
    float share = screen.height > 0 ? pixels / screen.height : 0.0f;
    if (m_bannerSize == BannerSize::ADAPTIVE)
        return std::min(share, 0.15f);
    return share;
}

// Banner steps ignore a view that is no longer held: a destroyed view may still report late.
void AdmobAdsManager::BannerHandleOnLoaded(uint64_t viewId) {
    Post([viewId](AdmobAdsManager& m) {
        if (!m.m_bannerAd || m.m_bannerAd->Id() != viewId)
            return;
        m.Log("[Banner.OnLoadedEvent]", AdLogContext::BANNER);
        m.AddMetric(AdFormat::BANNER, AdMetric::FILL);
        // Must be set before ShowBanner is called below, which otherwise returns as if the banner
        // were still loading.
        m.m_isBannerLoaded = true;
        OnAdStateChanged.Raise(AdFormat::BANNER, true);
        if (m.m_showBanner)
            m.ShowBanner();
    });
}

void AdmobAdsManager::BannerHandleOnFailedToLoad(uint64_t viewId, AdError error) {
    Post([viewId, error = std::move(error)](AdmobAdsManager& m) {
        if (!m.m_bannerAd || m.m_bannerAd->Id() != viewId)
            return;
        m.Log("[Banner.OnFailedToLoadEvent]: " + error.ToString(), AdLogContext::BANNER);
        m.AddMetric(AdFormat::BANNER, AdMetric::NOFILL);
        // A view that never loaded is let go, so the next ShowBanner asks again instead of never.
        if (!m.m_isBannerLoaded) {
            m.m_bannerAd->Destroy();
            m.m_bannerAd.reset();
            m.m_isBannerSystemRunning = false;
        }
    });
}

void AdmobAdsManager::BannerHandleOnOpening(uint64_t viewId) {
    Post([viewId](AdmobAdsManager& m) {
        if (m.m_bannerAd && m.m_bannerAd->Id() == viewId)
            m.Log("[Banner.OnOpeningEvent]", AdLogContext::BANNER);
    });
}

void AdmobAdsManager::BannerHandleOnClosed(uint64_t viewId) {
    Post([viewId](AdmobAdsManager& m) {
        if (m.m_bannerAd && m.m_bannerAd->Id() == viewId)
            m.Log("[Banner.OnClosedEvent]", AdLogContext::BANNER);
    });
}

void AdmobAdsManager::BannerHandleOnPaidEvent(uint64_t viewId, AdValue) {
    Post([viewId](AdmobAdsManager& m) {
        if (m.m_bannerAd && m.m_bannerAd->Id() == viewId)
            m.Log("[Banner.OnPaidEvent]", AdLogContext::BANNER);
    });
}

// ---- interstitial ----

bool AdmobAdsManager::IsInterstitialAdLoaded() const {
    return m_interstitialAd && m_interstitialAd->IsLoaded();
}

// Each early return leaves the timer and flags untouched, so a refused call does not delay the
// next real request. The pending flag is set before loading and cleared by RunEvent when the load
// succeeds or fails.
void AdmobAdsManager::RequestInterstitial() {
    const auto ctx = AdLogContext::INTERSTITIAL;
    if (!m_isSDKInitialized)
        return Log("Admob SDK not initialized. Request interstitial cancelled", ctx);
    if (!m_useInterstitial)
        return Log("Interstitial is not enabled. Request interstitial cancelled", ctx);
    if (IsInterstitialAdLoaded())
        return Log("Interstitial already loaded. Request interstitial cancelled", ctx);
    if (m_interstitialRequested)
        return Log("Interstitial already requested and waiting for response", ctx);
    Log("Requesting interstitial...", ctx);
    m_interstitialRequested = true;
    m_lastTimeInterAdRequested = Clock();
    // A spent or unloaded ad is released through the service before its replacement takes the
    // pointer.
    if (m_interstitialAd)
        m_interstitialAd->Destroy();
    m_interstitialAd = service_->CreateInterstitialAd(m_interstitialID);
    m_interstitialAd->SetHandlers(HandlersFor(AdFormat::INTERSTITIAL));
    m_interstitialAd->LoadAd(RequestBuilder());
    AddMetric(AdFormat::INTERSTITIAL, AdMetric::REQUEST);
}

// Tests the same four conditions as ShowInterstitialAd without logging or changing anything, so a
// caller can plan ahead of the show.
bool AdmobAdsManager::WillInterstitialBeShown() const {
    return m_isSDKInitialized && m_useInterstitial && SpacingPassed() && IsInterstitialAdLoaded();
}

void AdmobAdsManager::ShowInterstitialAd() {
    const auto ctx = AdLogContext::INTERSTITIAL;
    if (!m_isSDKInitialized)
        return Log("Admob SDK not initialized. Show interstitial cancelled", ctx);
    if (!m_useInterstitial)
        return Log("Interstitial is not enabled. Show interstitial cancelled", ctx);
    if (!SpacingPassed())
        return Log("Max interstitial interval has not been reached. Show interstitial cancelled", ctx);
    if (IsInterstitialAdLoaded()) {
        // The ad pauses and resumes the app. This mark makes ShowAppOpenAd skip that resume, so
        // closing an interstitial does not bring up an app-open ad.
        m_appPausedInternally = true;
        Log("Interstitial is loaded -> Showing interstitial...", ctx);
        // Set before Show so that Update makes no new request while the ad is up. RunEvent clears
        // it on closing or on a failed show.
        m_interstitialShowing = true;
        m_interstitialAd->Show();
        return;
    }
    Log("Interstitial not loaded. Show interstitial cancelled", ctx);
}

// ---- rewarded ----

bool AdmobAdsManager::IsRewardedAdLoaded() const {
    return m_rewardedAd && m_rewardedAd->IsLoaded();
}

// Does not refuse when an ad is already loaded: a direct call destroys that ad and loads another.
// Update checks for a loaded ad before calling, and RunEvent calls after a close, when the old ad
// is spent.
void AdmobAdsManager::RequestRewardedAd() {
    const auto ctx = AdLogContext::REWARDED;
    if (!m_isSDKInitialized)
        return Log("Admob SDK not initialized. Request rewarded ad cancelled", ctx);
    if (!m_useRewarded)
        return Log("Rewarded is not enabled. Request rewarded cancelled", ctx);
    if (m_rewardedRequested)
        return Log("Rewarded ad already requested and waiting for response", ctx);
    Log("Requesting rewarded ad...", ctx);
    m_rewardedRequested = true;
    m_lastTimeRewardedAdRequested = Clock();
    if (m_rewardedAd)
        m_rewardedAd->Destroy();
    m_rewardedAd = service_->CreateRewardedAd(m_rewardedID);
    m_rewardedAd->SetHandlers(HandlersFor(AdFormat::REWARDED));
    m_rewardedAd->LoadAd(RequestBuilder());
    AddMetric(AdFormat::REWARDED, AdMetric::REQUEST);
}

// Ignores the spacing between full-screen ads, since it does not ask SpacingPassed. Its closing
// still stamps the time, and so holds back the next interstitial.
void AdmobAdsManager::ShowRewarded() {
    const auto ctx = AdLogContext::REWARDED;
    if (!m_isSDKInitialized)
        return Log("Admob SDK not initialized. Show rewarded ad cancelled", ctx);
    if (!m_useRewarded)
        return Log("Rewarded ad is not enabled. Show rewarded ad cancelled", ctx);
    if (IsRewardedAdLoaded()) {
        m_appPausedInternally = true;
        Log("Rewarded ad is loaded -> Showing rewarded ad...", ctx);
        m_rewardedShowing = true;
        m_rewardedAd->Show();
        return;
    }
    Log("Rewarded ad not loaded. Show rewarded ad cancelled", ctx);
}

// ---- rewarded interstitial ----

bool AdmobAdsManager::IsRewardedInterstitialAdLoaded() const {
    // Holding the pointer means loaded: it is filled only from a successful result, and ReleaseAd
    // or a new request empties it.
    return m_rewardedInterstitialAd != nullptr;
}

void AdmobAdsManager::RequestRewardedInterstitialAd() {
    const auto ctx = AdLogContext::REWARDED_INTERSTITIAL;
    if (!m_isSDKInitialized)
        return Log("Admob SDK not initialized. Request rewarded interstitial ad cancelled", ctx);
    if (!m_useRewardedInterstitial)
        return Log("Rewarded is not enabled. Request rewarded interstitial cancelled", ctx);
    if (m_rewardedInterstitialRequested)
        return Log("Rewarded ad already requested and waiting for response", ctx);
    Log("Requesting rewarded interstitial ad...", ctx);
    m_rewardedInterstitialRequested = true;
    m_lastTimeRewardedInterstitialAdRequested = Clock();
    if (m_rewardedInterstitialAd) {
        m_rewardedInterstitialAd->Destroy();
        m_rewardedInterstitialAd.reset(); // a released ad must not be offered again
    }
    // This format has no object to hold while loading. The ad arrives in the result callback, and
    // until then m_rewardedInterstitialRequested is the sign that one is on its way.
    service_->LoadRewardedInterstitialAd(
        m_rewardedInterstitialID, RequestBuilder(),
        [a = anchor_](std::shared_ptr<services::ads::RewardedInterstitialAd> ad, std::optional<AdError> error) {
            a->Call([&](AdmobAdsManager& m) { m.RewardedInterstitialHandleOnRequestResult(ad, error); });
        });
    AddMetric(AdFormat::REWARDED_INTERSTITIAL, AdMetric::REQUEST);
}

void AdmobAdsManager::ShowRewardedInterstitial() {
    const auto ctx = AdLogContext::REWARDED_INTERSTITIAL;
    if (!m_isSDKInitialized)
        return Log("Admob SDK not initialized. Show rewarded interstitial ad cancelled", ctx);
    if (!m_useRewardedInterstitial)
        return Log("Rewarded Interstitial ad is not enabled. Show rewarded interstitialad cancelled", ctx);
    if (m_rewardedInterstitialAd) {
        m_appPausedInternally = true;
        Log("Rewarded Interstitial ad is loaded -> Showing rewarded interstitial ad...", ctx);
        m_rewardedInterstitialShowing = true;
        // The reward comes through the callback given to Show, so HandlersFor leaves rewardEarned
        // unset for this format.
        m_rewardedInterstitialAd->Show([a = anchor_](Reward r) {
            a->Call([&](AdmobAdsManager& m) { m.RewardedInterstitialHandleUserEarnedReward(r); });
        });
        return;
    }
    Log("Rewarded Interstitial ad not loaded. Show rewarded interstitial ad cancelled", ctx);
}

// ---- app-open ----

bool AdmobAdsManager::IsAppOpenAdLoaded() const {
    if (!m_appOpenAd)
        return false;
    double age = double(engine::Clock::UtcNow().unixSeconds - m_appOpenAdLoadTime.unixSeconds);
    // A clock set back gives a negative age: the ad's true age is unknown, so it is not fresh.
    return age >= 0 && age < kAppOpenMaxAgeSeconds;
}

void AdmobAdsManager::RequestAppOpenAd() {
    const auto ctx = AdLogContext::APP_OPEN_AD;
    if (!m_useAppOpenAd)
        return Log("OpenAppAd is not enabled. Request AppOpenAd cancelled", ctx);
    if (IsAppOpenAdLoaded())
        return Log("OpenAppAd already loaded. Request AppOpenAd cancelled", ctx);
    if (m_appOpenAdRequested)
        return Log("AppOpenAd already requested and waiting for response", ctx);
    Log("Requesting App Open Ad...", ctx);
    m_appOpenAdRequested = true;
    m_lastTimeAppOpenAdRequested = Clock();
    // Reached with an ad still held when that ad has grown too old. It is let go at once, so
    // nothing is offered while the new one loads.
    if (m_appOpenAd) {
        m_appOpenAd->Destroy();
        m_appOpenAd.reset();
    }
    service_->LoadAppOpenAd(m_appOpenAdID, ServiceOrientation(m_appOpenAdOrientation), RequestBuilder(),
                            [a = anchor_](std::shared_ptr<services::ads::AppOpenAd> ad, std::optional<AdError> error) {
                                a->Call([&](AdmobAdsManager& m) { m.AppOpenAdHandleOnRequestResult(ad, error); });
                            });
    AddMetric(AdFormat::APP_OPEN_AD, AdMetric::REQUEST);
}

// Called on resume, and also available to scenes. The order of the checks matters: the pause mark
// is consumed before the loaded test, so a resume after another ad or an opened link clears it
// even when no app-open ad is ready.
void AdmobAdsManager::ShowAppOpenAd() {
    const auto ctx = AdLogContext::APP_OPEN_AD;
    if (!m_useAppOpenAd)
        return Log("AppOpenAd is not enabled. Show AppOpenAd cancelled", ctx);
    if (m_isShowingAppOpenAd)
        return Log("AppOpenAd is already being shown. Show AppOpenAd cancelled", ctx);
    if (m_appPausedInternally) {
        Log("App paused internally/intentionally. Show AppOpenAd cancelled", ctx);
        // The mark excuses one resume. Left set, it would suppress the app-open ad on the next
        // real return to the app.
        m_appPausedInternally = false;
        return;
    }
    if (IsAppOpenAdLoaded()) {
        m_checkForAppOpenAdAtStartup = false;
        Log("AppOpenAd is loaded -> Showing AppOpenAd...", ctx);
        m_appOpenShowing = true;
        m_appOpenAd->Show();
        return;
    }
    Log("AppOpenAd ad not loaded. Show AppOpenAd cancelled", ctx);
}

// Two formats hand their ad over in the request's result, and report its later events through its handlers.
void AdmobAdsManager::RewardedInterstitialHandleOnRequestResult(
    std::shared_ptr<services::ads::RewardedInterstitialAd> ad, std::optional<AdError> error) {
    // The queued step owns the ad until it runs. If the manager has gone by then, the step drops
    // its hold without touching anything else.
    Post([ad = std::move(ad), error = std::move(error)](AdmobAdsManager& m) mutable {
        const AdFormat format = AdFormat::REWARDED_INTERSTITIAL;
        if (error || !ad)
            return m.RunEvent(format, AdEvent::FailedToLoad, error ? error->ToString() : std::string());
        // The ad and its handlers are in place before the Loaded event is run, so a listener may
        // show the ad straight away. RunEvent is called directly because this step is already on
        // the main queue.
        m.m_rewardedInterstitialAd = std::move(ad);
        m.m_rewardedInterstitialAd->SetHandlers(m.HandlersFor(format));
        m.RunEvent(format, AdEvent::Loaded);
    });
}

void AdmobAdsManager::AppOpenAdHandleOnRequestResult(std::shared_ptr<services::ads::AppOpenAd> ad,
                                                     std::optional<AdError> error) {
    Post([ad = std::move(ad), error = std::move(error)](AdmobAdsManager& m) mutable {
        const AdFormat format = AdFormat::APP_OPEN_AD;
        if (error || !ad)
            return m.RunEvent(format, AdEvent::FailedToLoad, error ? error->ToString() : std::string());
        m.m_appOpenAd = std::move(ad);
        // Stamped before the Loaded event, because IsAppOpenAdLoaded judges by this time and a
        // listener may ask at once.
        m.m_appOpenAdLoadTime = engine::Clock::UtcNow();
        m.m_appOpenAd->SetHandlers(m.HandlersFor(format));
        m.RunEvent(format, AdEvent::Loaded);
    });
}

// ---- the full-screen formats' events, through one table ----

// What the shared event steps need to know of one full-screen format.
struct AdmobAdsManager::FullScreenFormat {
    const char* name; // in the log lines: "[Interstitial.OnLoadedEvent]"
    AdLogContext context;
    const char* closedEvent; // the closing event's name in its log line
    // True from the request until its success or failure has been processed.
    bool AdmobAdsManager::*requested;
    bool AdmobAdsManager::*showing;
    bool AdmobAdsManager::*onScreen; // presented and not yet dismissed, where the format keeps track of it
    // These events are static, so the table can hold their addresses without belonging to one
    // manager. Null means that the format raises OnAdStateChanged alone.
    engine::Notification<>* loaded;  // raised after the format's own loaded state, where it has one
    bool loadsThroughHandlers;       // else the request's result brings the ad
    bool earnsThroughHandlers;       // a reward comes through the ad's handlers
    // False for app-open ads, whose show method does not set the mark and so has none of its own
    // to take back.
    bool failedShowClearsPauseMark;  // no pause follows a show that never came up
};

const AdmobAdsManager::FullScreenFormat& AdmobAdsManager::FormatOf(AdFormat format) {
    using M = AdmobAdsManager;
    // The rows must keep the order of AdFormat from INTERSTITIAL on, with no gaps in the enum,
    // because the index is the distance from INTERSTITIAL. REWARDED_INTERSTITIAL is two steps on
    // and takes row 2. BANNER has no row and must not be passed.
    static const FullScreenFormat formats[] = {
        {"Interstitial", AdLogContext::INTERSTITIAL, "OnClosedEvent", &M::m_interstitialRequested,
         &M::m_interstitialShowing, nullptr, nullptr, true, false, true},
        {"Rewarded", AdLogContext::REWARDED, "OnClosedEvent", &M::m_rewardedRequested, &M::m_rewardedShowing, nullptr,
         &OnRewardedLoaded, true, true, true},
        {"RewardedInterstitial", AdLogContext::REWARDED_INTERSTITIAL, "OnOnDismissEvent",
         &M::m_rewardedInterstitialRequested, &M::m_rewardedInterstitialShowing, &M::rewardedInterstitialOnScreen_,
         &OnRewardedInterstitialLoaded, false, false, true},
        {"AppOpenAd", AdLogContext::APP_OPEN_AD, "OnOnDismissEvent", &M::m_appOpenAdRequested, &M::m_appOpenShowing,
         &M::m_isShowingAppOpenAd, &OnAppOpenAdLoaded, false, false, false},
    };
    return formats[static_cast<int>(format) - static_cast<int>(AdFormat::INTERSTITIAL)];
}

// Builds the callbacks for one ad. Each holds the anchor and the format, then goes through Call
// and PostEvent to RunEvent, so callbacks from any thread end up on the main queue.
services::ads::FullScreenHandlers AdmobAdsManager::HandlersFor(AdFormat format) const {
    const FullScreenFormat& f = FormatOf(format);
    auto on = [a = anchor_, format](AdEvent event) {
        // The generic lambda accepts whatever arguments a callback has and drops them, so one
        // helper fits events with and without a value. A load failure is wired separately because
        // its error text is needed.
        return [a, format, event](auto&&...) { a->Call([&](AdmobAdsManager& m) { m.PostEvent(format, event); }); };
    };
    services::ads::FullScreenHandlers h;
    // Formats that receive their ad in the request's result run Loaded and FailedToLoad from that
    // result, so these two callbacks stay unset for them.
    if (f.loadsThroughHandlers) {
        h.loaded = on(AdEvent::Loaded);
        h.failedToLoad = [a = anchor_, format](AdError e) {
            a->Call([&](AdmobAdsManager& m) { m.PostEvent(format, AdEvent::FailedToLoad, e.ToString()); });
        };
    }
    h.opened = on(AdEvent::Opening);
    h.failedToShow = on(AdEvent::FailedToShow);
    h.impression = on(AdEvent::Impression);
    if (f.earnsThroughHandlers)
        h.rewardEarned = on(AdEvent::RewardEarned);
    h.closed = on(AdEvent::Closed);
    h.paid = on(AdEvent::Paid);
    return h;
}

void AdmobAdsManager::PostEvent(AdFormat format, AdEvent event, std::string detail) {
    Post([format, event, detail = std::move(detail)](AdmobAdsManager& m) { m.RunEvent(format, event, detail); });
}

// Applies one event to the state of a full-screen format. It must run on the main queue, since it
// changes flags that Update reads and calls listeners directly. detail is used by FailedToLoad
// alone.
void AdmobAdsManager::RunEvent(AdFormat format, AdEvent event, const std::string& detail) {
    const FullScreenFormat& f = FormatOf(format);
    auto log = [&](const char* what) { Log(std::string("[") + f.name + "." + what + "]", f.context); };
    switch (event) {
    case AdEvent::Loaded:
        log("OnLoadedEvent");
        OnAdStateChanged.Raise(format, true);
        if (f.loaded)
            f.loaded->Raise();
        AddMetric(format, AdMetric::FILL);
        // Cleared after the listeners have run. A listener that requests another ad of this format
        // from inside the event therefore does not start a second load.
        this->*f.requested = false;
        return;
    case AdEvent::FailedToLoad:
        Log(std::string("[") + f.name + ".OnFailedToLoadEvent]: " + detail, f.context);
        OnAdStateChanged.Raise(format, false);
        AddMetric(format, AdMetric::NOFILL);
        // With the flag down, Update may try again once the format's gap has passed.
        this->*f.requested = false;
        return;
    case AdEvent::Opening:
        log("OnOpeningEvent");
        if (f.onScreen)
            this->*f.onScreen = true;
        // An ad coming up is no longer on offer, so listeners are told the format is unavailable
        // before it closes.
        OnAdStateChanged.Raise(format, false);
        return;
    case AdEvent::FailedToShow:
        // Lets Update request again. For an ad that failed before coming up, onScreen is still
        // false, so the two formats that track it release the ad; the others keep their pointer
        // and rely on IsLoaded.
        this->*f.showing = false;
        if (f.failedShowClearsPauseMark)
            m_appPausedInternally = false; // the mark would only swallow a real resume
        // An ad offered and refused is spent: holding it would offer it again (or count it as loaded for hours).
        // One already on screen (a second show of it failed) stays until its dismissal.
        if (f.onScreen && !(this->*f.onScreen))
            ReleaseAd(format);
        log("OnFailedToShowEvent");
        return;
    case AdEvent::Impression:
        log("OnDidRecordImpressionEvent");
        return;
    case AdEvent::RewardEarned:
        // The ad is still on screen until its close: keeping the showing flag stops the loop from releasing it.
        log("OnUserEarnedRewardEvent");
        OnRewardEarned.Raise();
        return;
    case AdEvent::Paid:
        log("OnPaidEvent");
        return;
    case AdEvent::Closed:
        log(f.closedEvent);
        // An app-open ad does not stamp the closing time, so it does not hold back an
        // interstitial. For the other formats the time is taken here, before listeners of the
        // close are called.
        if (format == AdFormat::APP_OPEN_AD) {
            OnAppOpenAdClosed.Raise();
            m_appOpenAd.reset();
        } else {
            m_lastTimeFullScreenAdShown = Clock();
        }
        // Lowered before the new request or the interstitial's listeners, so neither meets a
        // format that still seems to be showing.
        this->*f.showing = false;
        if (f.onScreen)
            this->*f.onScreen = false;
        // An interstitial ends here without an immediate request. Update asks for the next one,
        // subject to the gap.
        if (format == AdFormat::INTERSTITIAL)
            return OnInterstitialClosed.Raise();
        // A dismissed ad is spent: drop it so it is neither offered again nor counted as loaded.
        if (format == AdFormat::REWARDED_INTERSTITIAL)
            ReleaseAd(format);
        // Replaces the closed ad at once, without waiting for the gap; the request restarts the
        // timer. With m_AutoRequest off, the rewarded formats are left to Update.
        if (m_AutoRequest)
            Request(format);
        return;
    }
}

// Destroys the service's ad first and then empties the pointer, which for the rewarded
// interstitial is also its loaded state. An empty pointer is skipped, so releasing twice is
// harmless. Banners are not handled here; DestroyBanner looks after their view and flags.
void AdmobAdsManager::ReleaseAd(AdFormat format) {
    auto release = [](auto& ad) {
        if (ad) {
            ad->Destroy();
            ad.reset();
        }
    };
    switch (format) {
    case AdFormat::INTERSTITIAL:
        return release(m_interstitialAd);
    case AdFormat::REWARDED:
        return release(m_rewardedAd);
    case AdFormat::REWARDED_INTERSTITIAL:
        return release(m_rewardedInterstitialAd);
    case AdFormat::APP_OPEN_AD:
        return release(m_appOpenAd);
    default:
        return;
    }
}

// Passes on to the format's own request method, whose checks still apply, so a call may end in a
// log line and no load. A banner is ignored.
void AdmobAdsManager::Request(AdFormat format) {
    switch (format) {
    case AdFormat::INTERSTITIAL:
        return RequestInterstitial();
    case AdFormat::REWARDED:
        return RequestRewardedAd();
    case AdFormat::REWARDED_INTERSTITIAL:
        return RequestRewardedInterstitialAd();
    case AdFormat::APP_OPEN_AD:
        return RequestAppOpenAd();
    default:
        return;
    }
}
