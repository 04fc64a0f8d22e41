#include "game/components.h"

#include "game/ads/register.h"
#include "game/services/services_components.h"

// Each engine layer and game subsystem adds its registration call here as it lands.
void RegisterGameComponents() {
    RegisterAdsComponents();
    RegisterServicesComponents();
}
