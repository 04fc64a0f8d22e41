/*
 * Runs one chain of steps, each started by the end of the one before: analytics ready,
 * configuration fetch, picture download, publication. Work finished on a service's thread comes
 * back through MainQueue, so the manager's own fields are not touched from there. An exit before
 * the last step leaves state_ at Defaults and does not touch the picture and link that buttons
 * read. failure_ is cleared at the start of a read and filled only when a step fails.
 */
#include "game/services/remote_config_manager.h"

#include <cctype>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/platform/link_rule.h"
#include "game/services/firebase_manager.h"
#include "services/http/http_client.h"
#include "services/remote_config/remote_config.h"

RemoteConfigManager::RemoteConfigReady RemoteConfigManager::OnRemoteConfigReady;
engine::Ref<RemoteConfigManager> RemoteConfigManager::Instance;

namespace {

// A download finished and decoded on the client's thread; the routine reads it on the main thread.
struct PictureDownload {
    bool done = false;
    services::HttpResult result;
    std::optional<engine::Result<engine::Picture>> picture; // when the transfer succeeded
};

} // namespace

RemoteConfigManager::RemoteConfigManager() = default;
RemoteConfigManager::~RemoteConfigManager() = default;

void RemoteConfigManager::Awake() {
    // The first live manager keeps the role; OnEnable compares against it to keep later ones idle.
    if (!Instance) {
        Instance = this;
    }
}

void RemoteConfigManager::OnEnable() {
    // A later duplicate stays idle: it must not start a second read.
    if (Instance.Get() != this) {
        return;
    }
    subscription_ = FirebaseManager::OnFirebaseInitialized.Subscribe([this] { IniciarRemoteConfig(); });
    // Only an Idle manager moves to Listening: one that is disabled and enabled again must not
    // overwrite the state of a read already under way or ended.
    if (state_ == ReadState::Idle) {
        state_ = ReadState::Listening;
    }
}

// Ends only the wait for analytics. A fetch already started still reaches FetchComplete as long as
// the manager exists.
void RemoteConfigManager::OnDisable() {
    FirebaseManager::OnFirebaseInitialized.Unsubscribe(subscription_);
    subscription_ = 0;
}

void RemoteConfigManager::IniciarRemoteConfig() {
    engine::Log("initRemote");
    state_ = ReadState::Fetching;
    failure_ = {};
    config_ = std::make_unique<services::RemoteConfigService>();
    // Gives all four keys the value "DEFAULT", which CargarRemoteConfigCross tests to recognise
    // that no picture is configured.
    config_->SetDefaultsAsync({
        {m_crossPromo_Android.m_image, kDefaultValue},
        {m_crossPromo_Android.m_link, kDefaultValue},
        {m_crossPromo_iOS.m_image, kDefaultValue},
        {m_crossPromo_iOS.m_link, kDefaultValue},
    });
    // The callback carries a Ref instead of this and resolves it only inside the posted task, so a
    // manager destroyed during the fetch is skipped.
    config_->FetchAndActivateAsync(
        [self = engine::Ref<RemoteConfigManager>(this)](services::FetchStatus s, engine::Error error) {
            engine::MainQueue::Post([self, s, error = std::move(error)] {
                if (RemoteConfigManager* m = self.Get()) {
                    m->FetchComplete(s, error);
                }
            });
        });
}

void RemoteConfigManager::FetchComplete(services::FetchStatus status, const engine::Error& error) {
    // Set before the outcome is known, so a failed fetch or an unconfigured picture needs no state
    // change of its own; the routine moves on to Downloading when it has an address.
    state_ = ReadState::Defaults;
    if (status == services::FetchStatus::Completed) {
        StartRoutine(CargarRemoteConfigCross());
        return;
    }
    engine::Log("remote configuration not loaded (" + std::string(services::FetchStatusName(status)) +
                "): " + error.message);
    failure_ = error;
}

engine::Routine RemoteConfigManager::CargarRemoteConfigCross() {
    m_cross_promo_imgURL = config_->GetString(m_crossPromo_Android.m_image);
    // Nothing configured is not an error: the state stays Defaults and failure_ stays empty.
    if (m_cross_promo_imgURL == kDefaultValue) {
        co_return;
    }
    if (!http_) {
        http_ = std::make_unique<services::HttpClient>();
    }
    services::HttpRequest request;
    request.url = m_cross_promo_imgURL;
    request.connectTimeoutMs = kImageConnectTimeoutMs;
    request.totalTimeoutMs = kImageTotalTimeoutMs;
    request.maxBytes = kMaxImageBytes;
    request.maxRedirects = kMaxImageRedirects;
    request.schemes = {"https"};
    request.caFile = config_->Settings().caFile;
    state_ = ReadState::Downloading;
    // Owned by both the routine's frame and the client's callback, so a late result still has a
    // valid place to go if the routine has ended first.
    auto download = std::make_shared<PictureDownload>();
    http_->GetAsync(request, [download](services::HttpResult r) {
        // Decoded here, off the main thread: a large picture never stalls a frame.
        std::optional<engine::Result<engine::Picture>> picture;
        if (r.Ok()) {
            picture = PrepareCrossPromoPicture(r.body);
        }
        // Drops the encoded bytes, which may be up to 2 MiB, before the result is queued; the
        // routine reads only the status and the error.
        r.body = {};
        engine::MainQueue::Post([download, r = std::move(r), picture = std::move(picture)]() mutable {
            download->result = std::move(r);
            download->picture = std::move(picture);
            // Set last, once both results are in place, because the waiting routine reads them as
            // soon as it sees this flag.
            download->done = true;
        });
    });
    // The predicate holds a plain pointer: shared_ptr captures inside a co_await expression were released twice
    // by this compiler; the frame's `download` keeps the state alive.
    const PictureDownload* pending = download.get();
    co_await engine::Until([pending] { return pending->done; });

    const services::HttpResult& result = download->result;
    if (!result.Ok()) {
        engine::Log("cross-promotion picture not loaded (" + std::string(services::HttpStatusName(result.status)) +
                    "): " + result.error.message);
        failure_ = result.error;
        state_ = ReadState::Defaults;
        co_return;
    }
    // The optional is filled exactly when the transfer succeeded, and failed transfers returned
    // above, so it holds a value here. What is left to check is whether the decoding worked.
    engine::Result<engine::Picture>& picture = *download->picture;
    if (!picture) {
        engine::Log("cross-promotion picture not loaded: " + picture.error().message);
        failure_ = picture.error();
        state_ = ReadState::Defaults;
        co_return;
    }
    const std::string link = config_->GetString(m_crossPromo_Android.m_link);
    if (!engine::MayLeaveGame(link)) {
        // The picture shows the app the link opens: a refused link drops the picture too.
        engine::Log("cross-promotion link refused, keeping the default picture and link: " + link);
        failure_ = {engine::ErrorCode::RemoteConfigLinkRefused, "cross-promotion link refused: " + link};
        state_ = ReadState::Defaults;
        co_return;
    }
    // Made only after the link has passed, so a refused link never costs a sprite.
    CrossPromoSprite sprite = MakeCrossPromoSprite(m_cross_promo_imgURL, std::move(*picture));
    if (!sprite) {
        engine::Log("cross-promotion picture not loaded: no drawing device for it");
        failure_ = {engine::ErrorCode::PictureNoDevice, "no drawing device for the cross-promotion picture"};
        state_ = ReadState::Defaults;
        co_return;
    }
    // All three fields are set before the event is raised: RemoteButton reads the picture and link
    // inside its callback, and buttons enabled later test the flag instead of subscribing.
    m_crossPromoSprite = std::move(sprite);
    m_cross_promo_linkURL = link;
    m_crossPromoInfoLoaded = true;
    state_ = ReadState::Loaded;
    OnRemoteConfigReady.Raise();
}
