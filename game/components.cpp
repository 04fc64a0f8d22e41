#include "game/components.h"

#include "game/ads/register.h"

// Each engine layer and game subsystem adds its registration call here as it lands.
void RegisterGameComponents() {
    RegisterAdsComponents();
    RegisterParentsComponents();
    RegisterPhysicsComponents();
    RegisterServicesComponents();
    RegisterTextsComponents();
}
