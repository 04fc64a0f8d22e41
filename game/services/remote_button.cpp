/*
 * Chooses what the button shows each time it is enabled: the remote picture and link if the
 * manager already has them, else the Android defaults until OnRemoteConfigReady swaps them. Both
 * ways go through Show, which also sets the link that PressButton hands to the gate.
 */
#include "game/services/remote_button.h"

#include "game/parents/exit_gate.h"
#include "game/services/remote_config_manager.h"

void RemoteButton::OnEnable() {
    RemoteConfigManager* manager = RemoteConfigManager::Instance.Get();
    if (!manager) {
        return;
    }
    if (manager->m_crossPromoInfoLoaded) {
        Show(manager->m_crossPromoSprite, manager->m_cross_promo_linkURL);
        return;
    }
    // Reached only while the remote pair is not loaded. The callback holds a plain this, so
    // OnDisable must end the subscription.
    subscription_ = RemoteConfigManager::OnRemoteConfigReady.Subscribe([this] { GetRemoteInfo(); });
    Show(manager->m_defaultCrossPromoImage_Android.handle, manager->m_defaultCrossPromoLink_Android);
}

void RemoteButton::OnDisable() {
    RemoteConfigManager::OnRemoteConfigReady.Unsubscribe(subscription_);
    subscription_ = 0;
}

void RemoteButton::GetRemoteInfo() {
    if (RemoteConfigManager* manager = RemoteConfigManager::Instance.Get()) {
        Show(manager->m_crossPromoSprite, manager->m_cross_promo_linkURL);
    }
}

void RemoteButton::Show(const engine::SpriteRef& sprite, const std::string& url) {
    if (engine::Image* image = img.Get()) {
        image->SetSprite(sprite);
    }
    link = url;
}

void RemoteButton::PressButton() {
    if (link.empty()) {
        return;
    }
    LeaveGame(link);
}
