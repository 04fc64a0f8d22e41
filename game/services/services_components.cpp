/*
 * Ties the service components to the names used in scene data: Reflect binds fields and callable
 * operations, and RegisterServicesComponents registers the types themselves. The strings are the
 * contract with saved scenes, so a member can be renamed freely while its string has to stay.
 */
#include "game/services/services_components.h"

#include "engine/data/component_registry.h"
#include "game/services/firebase_manager.h"
#include "game/services/remote_button.h"
#include "game/services/remote_config_manager.h"

void RemoteConfigManager::CrossPromoData::Reflect(engine::StructBuilder<CrossPromoData>& r) {
    r.Field("m_link", &CrossPromoData::m_link).Field("m_image", &CrossPromoData::m_image);
}

void RemoteConfigManager::Reflect(engine::StructBuilder<RemoteConfigManager>& r) {
    using M = RemoteConfigManager;
    // Binds what a scene supplies, namely keys and default pictures and links. The downloaded
    // picture, its address and the loaded flag belong to a running read and are left out.
    r.Field("m_crossPromo_Android", &M::m_crossPromo_Android)
        .Field("m_crossPromo_iOS", &M::m_crossPromo_iOS)
        .Field("m_defaultCrossPromoImage_iOS", &M::m_defaultCrossPromoImage_iOS)
        .Field("m_defaultCrossPromoImage_Android", &M::m_defaultCrossPromoImage_Android)
        .Field("m_defaultCrossPromoLink_iOS", &M::m_defaultCrossPromoLink_iOS)
        .Field("m_defaultCrossPromoLink_Android", &M::m_defaultCrossPromoLink_Android)
        .Op("IniciarRemoteConfig", &M::IniciarRemoteConfig);
}

void RemoteButton::Reflect(engine::StructBuilder<RemoteButton>& r) {
    // link is not bound here; Show fills it while the game runs.
    r.Field("img", &RemoteButton::img).Op("PressButton", &RemoteButton::PressButton);
}

void RegisterServicesComponents() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    engine::ComponentRegistry::Register<FirebaseManager>("FirebaseManager");
    engine::ComponentRegistry::Register<RemoteConfigManager>("RemoteConfigManager");
    engine::ComponentRegistry::Register<RemoteButton>("RemoteButton");
}
