#include "game/components.h"

#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "game/ads/register.h"
#include "game/parents/parents_components.h"
#include "game/play/register.h"
#include "game/services/services_components.h"
#include "game/texts/texts_components.h"

// Each engine layer and game subsystem adds its registration call here as it lands.
void RegisterGameComponents() {
    engine::RegisterPhysicsComponents();
    engine::RegisterDrawingLayer();
    RegisterPlayComponents();
    RegisterTextsComponents();
    RegisterParentsComponents();
    RegisterAdsComponents();
    RegisterServicesComponents();
}
