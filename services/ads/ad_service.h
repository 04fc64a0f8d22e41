// The ad service stand-in: the asynchronous shape of a mobile ad service. Loads, shows and their events are
// delivered on the service's own worker threads (never the caller's), after a latency; fill, latency, show outcome,
// reward and close time come from settings and a seeded random source, or from per-kind scripts set by a test.
// Events of one ad arrive in order; different ads may be served at once on different threads. Every load is
// recorded with its request, every call (show, destroy, ...) too. Handles may be used from any thread.
#pragma once

#include "services/ads/ad_types.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services::ads {

namespace detail {
struct Core;
}

struct AdServiceSettings {
    uint64_t seed = 1;
    std::string version = "23.6.0-standin";
    bool initNeverCompletes = false; // the initialisation completion never comes
    double initLatency = 0.0;        // seconds
    double fillRate = 1.0;           // chance that a load fills
    double minLatency = 0.0;         // load latency, uniform in [min, max] seconds
    double maxLatency = 0.0;
    double showFailRate = 0.0;        // chance that a show fails to present
    bool grantReward = true;          // rewarded kinds earn their reward before closing
    double closeAfter = -1.0;         // seconds on screen before closing by itself; < 0: only CloseFullScreen closes
    double bannerRefresh = 0.0;       // seconds between banner refreshes (each a new loaded event); 0: none
    bool deliverAfterDestroy = false; // pending events of a destroyed ad still arrive, as late events do
    double expireAfter = 0;           // seconds a loaded full-screen ad stays showable; 0: forever
    int workerThreads = 2;
    std::string noFillText = "No fill.";
};

struct RecordedRequest {
    AdKind kind;
    std::string adUnitId;
    AdRequest request;
    std::optional<Orientation> orientation; // app-open loads only
    std::optional<AdSize> size;             // banners only
    std::optional<AdPosition> position;     // banners only
};

// A call made on the service or a handle: "initialize", "configure", "load", "show", "hide", "destroy", "close".
struct RecordedCall {
    std::string op;
    AdKind kind = AdKind::Banner;
    std::string adUnitId;
    uint64_t adId = 0;
};

// What the desktop draws: the full-screen ad on screen, and each banner that is loaded and shown.
struct FullScreenOverlay {
    uint64_t adId = 0;
    AdKind kind = AdKind::Interstitial;
    std::string adUnitId;
};
struct BannerStrip {
    uint64_t viewId = 0;
    std::string adUnitId;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
};

// Handlers of a full-screen ad. For the one-shot kinds (rewarded interstitial, app-open) "opened" is the
// presented event, "closed" the dismissed one and "failedToShow" the failed-to-present one. A handler is called
// on a service worker thread.
struct FullScreenHandlers {
    std::function<void()> loaded;
    std::function<void(AdError)> failedToLoad;
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(AdError)> failedToShow;
    std::function<void()> impression;
    std::function<void(AdValue)> paid;
    std::function<void(Reward)> rewardEarned; // rewarded ad only
};

class FullScreenAd {
public:
    FullScreenAd(std::weak_ptr<detail::Core> core, AdKind kind, std::string adUnitId, uint64_t id);
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;
    virtual ~FullScreenAd();

    void SetHandlers(FullScreenHandlers handlers);
    // True from its load until it is shown, expires or is destroyed.
    bool IsLoaded() const;
    // Releases the ad: no more events (unless the service delivers late ones), taken off screen if shown.
    void Destroy();
    AdKind Kind() const { return kind_; }
    const std::string& AdUnitId() const { return adUnitId_; }
    uint64_t Id() const { return id_; }

protected:
    void Load(const AdRequest& request, std::optional<Orientation> orientation,
              std::function<void(std::optional<AdError>)> done);
    void ShowAd(std::function<void(Reward)> onReward);
    std::weak_ptr<detail::Core> core_;

private:
    friend class AdService;
    AdKind kind_;
    std::string adUnitId_;
    uint64_t id_;
};

class InterstitialAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;
    void LoadAd(const AdRequest& request);
    void Show();
};

class RewardedAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;
    void LoadAd(const AdRequest& request);
    // The reward arrives through the handlers' rewardEarned, before the close.
    void Show();
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;
    // onReward is called on a worker thread when the user earned the reward, before the dismissal.
    void Show(std::function<void(Reward)> onReward);
};

class AppOpenAd : public FullScreenAd {
public:
    using FullScreenAd::FullScreenAd;
    void Show();
};

struct BannerHandlers {
    std::function<void()> loaded; // again on each refresh
    std::function<void(AdError)> failedToLoad;
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(AdValue)> paid;
};

class BannerView {
public:
    BannerView(std::weak_ptr<detail::Core> core, std::string adUnitId, AdSize size, AdPosition position, uint64_t id);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void SetHandlers(BannerHandlers handlers);
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();
    const std::string& AdUnitId() const { return adUnitId_; }
    AdSize Size() const { return size_; }
    AdPosition Position() const { return position_; }
    uint64_t Id() const { return id_; }

private:
    void SetVisible(bool visible);
    std::weak_ptr<detail::Core> core_;
    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    uint64_t id_;
};

using RewardedInterstitialLoadCallback =
    std::function<void(std::shared_ptr<RewardedInterstitialAd>, std::optional<AdError>)>;
using AppOpenLoadCallback = std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)>;

class AdService {
public:
    explicit AdService(AdServiceSettings settings = {});
    ~AdService(); // stops the workers; pending events are dropped
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    // The service the game uses, created on first use with a player's settings (some latency, 90 % fill, banner
    // refresh each minute); AdServiceSettings' own defaults (instant, always filled) suit tests.
    static std::shared_ptr<AdService> Default();
    static void SetDefault(std::shared_ptr<AdService> service);

    void Initialize(std::function<void(InitializationStatus)> onComplete);
    bool IsInitialized() const;
    std::string Version() const;
    void SetRequestConfiguration(RequestConfiguration configuration);
    RequestConfiguration GetRequestConfiguration() const;
    void SetiOSAppPauseOnBackground(bool pause);
    bool IOSAppPauseOnBackground() const;

    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position);
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId);
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId);
    void LoadRewardedInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                                    RewardedInterstitialLoadCallback onResult);
    void LoadAppOpenAd(const std::string& adUnitId, Orientation orientation, const AdRequest& request,
                       AppOpenLoadCallback onResult);

    // Called on a worker thread with true when a full-screen ad (or a clicked banner) takes the screen and false
    // when it gives it back, as a phone pauses and resumes the application.
    void SetAppPauseHook(std::function<void(bool paused)> hook);

    // Scripting for tests: the next loads (or shows) of a kind take these outcomes before the random source.
    void ScriptLoads(AdKind kind, std::vector<bool> fills);
    void ScriptShows(AdKind kind, std::vector<bool> presents);
    void UpdateSettings(const std::function<void(AdServiceSettings&)>& change);
    AdServiceSettings Settings() const;

    // The records of requests and calls keep the last kKeptRecords; ad records beyond kKeptAds drop the oldest
    // destroyed or released ones, so a long play does not grow.
    static constexpr size_t kKeptRecords = 500;
    static constexpr size_t kKeptAds = 256;
    std::vector<RecordedRequest> Requests() const;
    size_t AdRecordCount() const;
    std::vector<RecordedRequest> Requests(AdKind kind) const;
    std::vector<RecordedCall> Calls() const;
    std::vector<RecordedCall> Calls(const std::string& op, AdKind kind) const;

    std::optional<FullScreenOverlay> ShownFullScreen() const;
    // Whether a full-screen ad is up, without copying it (asked for every pointer event).
    bool FullScreenShown() const;
    std::vector<BannerStrip> VisibleBanners() const;
    // The same into the caller's storage, which keeps its capacity: painting every frame allocates nothing.
    bool ShownFullScreen(FullScreenOverlay& out) const;
    void VisibleBanners(std::vector<BannerStrip>& out) const;
    // The user pressed the overlay's close button; false when no full-screen ad is on screen.
    bool CloseFullScreen();
    // The user tapped a banner: it opens and closes again.
    bool ClickBanner(uint64_t viewId);

    // Blocks until no event is due or being delivered, for at most `limit`; false when the limit came first.
    [[nodiscard]] bool WaitIdle(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

private:
    std::shared_ptr<detail::Core> core_;
};

} // namespace services::ads
