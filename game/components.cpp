#include "game/components.h"

#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "game/ads/register.h"
#include "game/house/register.h"
#include "game/minigames/register.h"
#include "game/play/register.h"
#include "game/shell/register.h"

// Each engine layer and game subsystem adds its registration call here as it lands.
void RegisterGameComponents() {
    engine::RegisterPhysicsComponents();
    engine::RegisterDrawingLayer();
    RegisterPlayComponents();
    RegisterHouseComponents();
    RegisterMinigamesComponents();
    RegisterShellComponents();
    RegisterAdsComponents();
}
