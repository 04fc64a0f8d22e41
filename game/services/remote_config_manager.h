// Reads the cross-promotion picture and link from the remote configuration once analytics is ready.
// Every service completion is posted to the main-thread queue before it touches the manager. The picture is
// fetched over https only, with time, size and redirect limits, and must decode; the link must pass the link rule, else
// neither the picture nor the link is taken. OnRemoteConfigReady is raised once both are in place.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/notification.h"
#include "engine/data/assets.h"
#include "game/services/cross_promo_picture.h"

namespace engine {
template <class S> class StructBuilder;
}

namespace services {
class HttpClient;
class RemoteConfigService;
enum class FetchStatus;
} // namespace services

class RemoteConfigManager : public engine::Component {
public:
    struct CrossPromoData {
        std::string m_link;
        std::string m_image;
        static void Reflect(engine::StructBuilder<CrossPromoData>& r);
    };
    using RemoteConfigReady = engine::Notification<>;
    // Where the read stands; Defaults means it ended without loading (fetch failed, "DEFAULT", bad picture).
    enum class ReadState { Idle, Listening, Fetching, Downloading, Loaded, Defaults };

    static constexpr const char* kDefaultValue = "DEFAULT";
    static constexpr long kImageConnectTimeoutMs = 5000;
    static constexpr long kImageTotalTimeoutMs = 15000;
    static constexpr std::size_t kMaxImageBytes = 2u << 20;
    static constexpr long kMaxImageRedirects = 3;

    static RemoteConfigReady OnRemoteConfigReady;

    CrossPromoData m_crossPromo_Android{"cross_promo_url_android", "cross_promo_img_android"};
    CrossPromoData m_crossPromo_iOS{"cross_promo_url_ios", "cross_promo_img_ios"};
    std::string m_cross_promo_imgURL;
    std::string m_cross_promo_linkURL;
    engine::AssetRef<engine::Sprite> m_defaultCrossPromoImage_iOS;
    engine::AssetRef<engine::Sprite> m_defaultCrossPromoImage_Android;
    std::string m_defaultCrossPromoLink_iOS;
    std::string m_defaultCrossPromoLink_Android;
    bool m_crossPromoInfoLoaded = false;
    CrossPromoSprite m_crossPromoSprite;

    static engine::Ref<RemoteConfigManager> Instance;

    RemoteConfigManager();
    ~RemoteConfigManager() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void IniciarRemoteConfig();
    static void Reflect(engine::StructBuilder<RemoteConfigManager>& r);
    ReadState State() const { return state_; }
    // Why the last read kept the defaults (code None when nothing failed): the fetch's error, the picture's
    // transfer or decoding, or RemoteConfigLinkRefused.
    const engine::Error& Failure() const { return failure_; }

private:
    void FetchComplete(services::FetchStatus status, const engine::Error& error);
    engine::Routine CargarRemoteConfigCross();

    std::unique_ptr<services::RemoteConfigService> config_;
    std::unique_ptr<services::HttpClient> http_;
    engine::ListenerToken subscription_ = 0;
    ReadState state_ = ReadState::Idle;
    engine::Error failure_;
};
