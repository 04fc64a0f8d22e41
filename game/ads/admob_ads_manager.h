// AdmobAdsManager: the one component that talks to the ad service. It starts the service on its first frame,
// keeps interstitial, rewarded, rewarded-interstitial and app-open ads requested under per-format gaps, shows the
// banner on request, spaces full-screen ads, counts requests and fills, and reports through static events.
// Service callbacks arrive on service threads; each handler only posts one step to the main-thread queue, so all
// state here is read and written on the main thread. Log lines go to OnLogSent listeners, never the engine log.
#pragma once

#include "engine/core/component.h"
#include "engine/core/notification.h"
#include "engine/platform/clock.h"
#include "engine/platform/screen.h"
#include "services/ads/ad_service.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
template <class S> class StructBuilder;
}

class AdmobAdsManager : public engine::Component {
public:
    enum class AdFormat { BANNER = 0, INTERSTITIAL = 1, REWARDED = 2, REWARDED_INTERSTITIAL = 3, APP_OPEN_AD = 4 };
    enum class AdLogContext {
        GENERAL = 0,
        BANNER = 1,
        INTERSTITIAL = 2,
        REWARDED = 3,
        REWARDED_INTERSTITIAL = 4,
        APP_OPEN_AD = 5
    };
    enum class BannerSize { STANDARD = 0, ADAPTIVE = 1 };
    enum class AdMetric { REQUEST = 0, FILL = 1, NOFILL = 2 };

    using ChildDirectedTag = services::ads::TagForChildDirectedTreatment;
    using AdPosition = services::ads::AdPosition;
    using ScreenOrientation = engine::ScreenOrientation;

    // Requests, fills and no-fills of one format; requests never fall below fills + no-fills.
    class Metrics {
    public:
        void AddMetric(AdMetric metric);
        int32_t GetValue(AdMetric metric) const { return m_values[static_cast<int>(metric)]; }

    private:
        void BalanceRequests();
        std::array<int32_t, 3> m_values{};
    };

    using LogSent = engine::Notification<const std::string&, AdLogContext>;
    using InterstitialClosed = engine::Notification<>;
    using RewardEarned = engine::Notification<>;
    using RewardedLoaded = engine::Notification<>;
    using RewardedInterstitialLoaded = engine::Notification<>;
    using AdStateChanged = engine::Notification<AdFormat, bool>;
    using MetricsUpdated = engine::Notification<AdFormat, int, int, int>;
    using AppOpenAdLoaded = engine::Notification<>;
    using AppOpenAdClosed = engine::Notification<>;

    // Settings (scene data) and runtime state, in declared order.
    bool m_testMode = false;
    bool m_AutoRequest = true;
    ChildDirectedTag m_tagForChildDirectedTreatment = ChildDirectedTag::Unspecified;
    bool m_canCollectDataGDPR = false;
    float m_timeBetweenFullScreenAdShow = 30;
    float m_lastTimeFullScreenAdShown = 0;
    bool m_useBanner = false;
    bool m_useInterstitial = false;
    bool m_useRewarded = false;
    bool m_useRewardedInterstitial = false;
    bool m_useAppOpenAd = false;
    AdPosition m_bannerPosition = AdPosition::Bottom;
    BannerSize m_bannerSize = BannerSize::ADAPTIVE;
    bool m_isBannerLoaded = false;
    bool m_showBanner = false;
    bool m_isBannerSystemRunning = false;
    float m_timeBetweenInterAdRequests = 20;
    float m_lastTimeInterAdRequested = 0;
    bool m_interstitialRequested = false;
    bool m_interstitialShowing = false;
    float m_timeBetweenRewardedAdRequests = 1;
    float m_lastTimeRewardedAdRequested = 0;
    bool m_rewardedRequested = false;
    bool m_rewardedShowing = false;
    float m_timeBetweenRewardedInterstitialAdRequests = 1;
    float m_lastTimeRewardedInterstitialAdRequested = 0;
    bool m_rewardedInterstitialRequested = false;
    bool m_rewardedInterstitialShowing = false;
    ScreenOrientation m_appOpenAdOrientation = ScreenOrientation::Portrait;
    int32_t m_appOpenAdFrequency = 2;
    float m_timeBetweenAppOpenAdRequests = 1;
    bool m_appOpenShowing = false;
    float m_lastTimeAppOpenAdRequested = 0;
    bool m_appOpenAdRequested = false;
    bool m_isShowingAppOpenAd = false;
    engine::DateTime m_appOpenAdLoadTime{};
    bool m_appPausedInternally = false;
    bool m_isSDKInitialized = false;
    std::string m_androidInterstitialID, m_androidBannerID, m_androidRewardedID, m_androidRewardedInterstitialID,
        m_androidAppOpenAdID;
    std::string m_iOSInterstitialID, m_iOSBannerID, m_iOSRewardedID, m_iOSRewardedInterstitialID, m_iOSAppOpenAdID;
    std::shared_ptr<services::ads::BannerView> m_bannerAd;
    std::shared_ptr<services::ads::InterstitialAd> m_interstitialAd;
    std::shared_ptr<services::ads::RewardedAd> m_rewardedAd;
    std::shared_ptr<services::ads::RewardedInterstitialAd> m_rewardedInterstitialAd;
    std::shared_ptr<services::ads::AppOpenAd> m_appOpenAd;
    std::array<Metrics, 5> m_metrics{};
    bool m_appJustLaunchedPause = true;
    bool m_checkForAppOpenAdAtStartup = true;

    static constexpr const char* m_testAndroidInterstitialID = "ca-app-pub-3940256099942544/1033173712";
    static constexpr const char* m_testAndroidBannerID = "ca-app-pub-3940256099942544/6300978111";
    static constexpr const char* m_testAndroidRewardedID = "ca-app-pub-3940256099942544/5224354917";
    static constexpr const char* m_testAndroidRewardedInterstitialID = "ca-app-pub-3940256099942544/5354046379";
    static constexpr const char* m_testAndroidAppOpenAdID = "ca-app-pub-3940256099942544/3419835294";
    static constexpr const char* m_testiOSInterstitialID = "ca-app-pub-3940256099942544/4411468910";
    static constexpr const char* m_testiOSBannerID = "ca-app-pub-3940256099942544/2934735716";
    static constexpr const char* m_testiOSRewardedID = "ca-app-pub-3940256099942544/1712485313";
    static constexpr const char* m_testiOSRewardedInterstitialID = "ca-app-pub-3940256099942544/6978759866";
    static constexpr const char* m_testiOSAppOpenAdID = "ca-app-pub-3940256099942544/5662855259";

    // The live manager; a destroyed one reads as missing.
    static inline engine::Ref<AdmobAdsManager> Instance;
    static inline std::string m_interstitialID, m_bannerID, m_rewardedID, m_rewardedInterstitialID, m_appOpenAdID;

    static inline LogSent OnLogSent;
    static inline InterstitialClosed OnInterstitialClosed;
    static inline RewardEarned OnRewardEarned;
    static inline RewardedLoaded OnRewardedLoaded;
    static inline RewardedInterstitialLoaded OnRewardedInterstitialLoaded;
    static inline AdStateChanged OnAdStateChanged;
    static inline MetricsUpdated OnMetricsUpdated;
    static inline AppOpenAdLoaded OnAppOpenAdLoaded;
    static inline AppOpenAdClosed OnAppOpenAdClosed;

    ~AdmobAdsManager() override;
    static void Reflect(engine::StructBuilder<AdmobAdsManager>& r);

    // Engine moments.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    bool IsSDKInitialized() const { return m_isSDKInitialized; }
    bool ShouldShowBanner() const { return m_showBanner; }
    bool IsAutoRequestEnabled() const { return m_AutoRequest; }
    bool IsUsingAdFormat(AdFormat adFormat) const;
    void SetAppPausedInternally() { m_appPausedInternally = true; }

    // Banner.
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    float GetBannerHeight() const;
    // The strip of the screen (pixels, origin bottom left) the banner takes whenever the game uses banners, loaded
    // or not, so screens can keep clear of it without moving when an ad arrives; empty without banners.
    engine::Rect BannerScreenRect() const;

    // Full-screen formats.
    bool WillInterstitialBeShown() const;
    void ShowInterstitialAd();
    bool IsRewardedAdLoaded() const;
    void ShowRewarded();
    bool IsRewardedInterstitialAdLoaded() const;
    void ShowRewardedInterstitial();

    // App-open.
    bool IsAppOpenAdLoaded() const;
    void ShowAppOpenAd();
    int32_t GetAppOpenAdFrequency() const { return m_appOpenAdFrequency; }

    enum class AdEvent { Loaded, FailedToLoad, Opening, FailedToShow, Impression, RewardEarned, Closed, Paid };

    // Service handlers: callable from any thread; each only posts its step to the main-thread queue.
    void HandleInitCompleteAction(services::ads::InitializationStatus initstatus);
    void BannerHandleOnLoaded(uint64_t viewId);
    void BannerHandleOnFailedToLoad(uint64_t viewId, services::ads::AdError error);
    void BannerHandleOnOpening(uint64_t viewId);
    void BannerHandleOnClosed(uint64_t viewId);
    void BannerHandleOnPaidEvent(uint64_t viewId, services::ads::AdValue value);
    // The full-screen formats' events, each one step of the shared table (see RunEvent).
    void InterstitialHandleOnLoaded() { PostEvent(AdFormat::INTERSTITIAL, AdEvent::Loaded); }
    void InterstitialHandleOnFailedToLoad(services::ads::AdError error) {
        PostEvent(AdFormat::INTERSTITIAL, AdEvent::FailedToLoad, error.ToString());
    }
    void InterstitialHandleOnOpening() { PostEvent(AdFormat::INTERSTITIAL, AdEvent::Opening); }
    void InterstitialHandleOnFailedToShow(services::ads::AdError) {
        PostEvent(AdFormat::INTERSTITIAL, AdEvent::FailedToShow);
    }
    void InterstitialHandleOnDidRecordImpression() { PostEvent(AdFormat::INTERSTITIAL, AdEvent::Impression); }
    void InterstitialHandleOnClosed() { PostEvent(AdFormat::INTERSTITIAL, AdEvent::Closed); }
    void InterstitialHandleOnPaidEvent(services::ads::AdValue) { PostEvent(AdFormat::INTERSTITIAL, AdEvent::Paid); }
    void RewardedHandleOnLoaded() { PostEvent(AdFormat::REWARDED, AdEvent::Loaded); }
    void RewardedHandleOnFailedToLoad(services::ads::AdError error) {
        PostEvent(AdFormat::REWARDED, AdEvent::FailedToLoad, error.ToString());
    }
    void RewardedHandleOnOpening() { PostEvent(AdFormat::REWARDED, AdEvent::Opening); }
    void RewardedHandleOnFailedToShow(services::ads::AdError) { PostEvent(AdFormat::REWARDED, AdEvent::FailedToShow); }
    void RewardedHandleOnDidRecordImpression() { PostEvent(AdFormat::REWARDED, AdEvent::Impression); }
    void RewardedHandleUserEarnedReward(services::ads::Reward) { PostEvent(AdFormat::REWARDED, AdEvent::RewardEarned); }
    void RewardedHandleOnClosed() { PostEvent(AdFormat::REWARDED, AdEvent::Closed); }
    void RewardedHandleOnPaidEvent(services::ads::AdValue) { PostEvent(AdFormat::REWARDED, AdEvent::Paid); }
    void RewardedInterstitialHandleOnRequestResult(std::shared_ptr<services::ads::RewardedInterstitialAd> ad,
                                                   std::optional<services::ads::AdError> error);
    void RewardedInterstitialHandleOnOpening() { PostEvent(AdFormat::REWARDED_INTERSTITIAL, AdEvent::Opening); }
    void RewardedInterstitialHandleOnFailedToShow(services::ads::AdError) {
        PostEvent(AdFormat::REWARDED_INTERSTITIAL, AdEvent::FailedToShow);
    }
    void RewardedInterstitialHandleOnDidRecordImpression() {
        PostEvent(AdFormat::REWARDED_INTERSTITIAL, AdEvent::Impression);
    }
    void RewardedInterstitialHandleUserEarnedReward(services::ads::Reward) {
        PostEvent(AdFormat::REWARDED_INTERSTITIAL, AdEvent::RewardEarned);
    }
    void RewardedInterstitialHandleOnDismissEvent() { PostEvent(AdFormat::REWARDED_INTERSTITIAL, AdEvent::Closed); }
    void RewardedInterstitialHandleOnPaidEvent(services::ads::AdValue) {
        PostEvent(AdFormat::REWARDED_INTERSTITIAL, AdEvent::Paid);
    }
    void AppOpenAdHandleOnRequestResult(std::shared_ptr<services::ads::AppOpenAd> ad,
                                        std::optional<services::ads::AdError> error);
    void AppOpenAdHandleOnOpening() { PostEvent(AdFormat::APP_OPEN_AD, AdEvent::Opening); }
    void AppOpenAdHandleOnFailedToShow(services::ads::AdError) {
        PostEvent(AdFormat::APP_OPEN_AD, AdEvent::FailedToShow);
    }
    void AppOpenAdHandleOnDidRecordImpression() { PostEvent(AdFormat::APP_OPEN_AD, AdEvent::Impression); }
    void AppOpenAdHandleOnDismissEvent() { PostEvent(AdFormat::APP_OPEN_AD, AdEvent::Closed); }
    void AppOpenAdHandleOnPaidEvent(services::ads::AdValue) { PostEvent(AdFormat::APP_OPEN_AD, AdEvent::Paid); }

    // The service in use: the default one, linked to the engine, unless another was set before Start.
    const std::shared_ptr<services::ads::AdService>& Service() const { return service_; }
    void SetService(std::shared_ptr<services::ads::AdService> service) { service_ = std::move(service); }

private:
    void RequestBanner();
    services::ads::AdSize GetBannerSize() const;
    void RequestInterstitial();
    bool IsInterstitialAdLoaded() const;
    void RequestRewardedAd();
    void RequestRewardedInterstitialAd();
    void RequestAppOpenAd();

    services::ads::AdRequest RequestBuilder() const;
    void AddMetric(AdFormat format, AdMetric metric);
    void Log(std::string_view text, AdLogContext context) const;
    bool IsTablet() const;
    bool GapPassed(float gap, float lastRequest) const;
    bool SpacingPassed() const;
    float Clock() const;

    // Posts a step that runs on the main thread if this manager still exists then.
    template <class Step> void Post(Step step) const;

    struct FullScreenFormat;
    static const FullScreenFormat& FormatOf(AdFormat format);
    services::ads::FullScreenHandlers HandlersFor(AdFormat format) const;
    void PostEvent(AdFormat format, AdEvent event, std::string detail = {});
    // The step of one full-screen format's event, on the main thread.
    void RunEvent(AdFormat format, AdEvent event, const std::string& detail = {});
    void ReleaseAd(AdFormat format);
    void Request(AdFormat format);

    struct Anchor;
    std::shared_ptr<services::ads::AdService> service_;
    std::shared_ptr<Anchor> anchor_;            // how service threads reach this manager
    engine::Ref<AdmobAdsManager> self_;         // set once in Awake, before any handler can run
    bool removed_ = false;                      // a later duplicate that removed itself
    size_t urlsSeen_ = 0;                       // links the application had opened at the last frame
    bool rewardedInterstitialOnScreen_ = false; // presented and not yet dismissed
};
