/*
 * Gathers the registration calls of the engine layers and game subsystems into one function, run
 * in a fixed sequence. A component type left out of this chain cannot be created from scene data
 * by its name.
 */
#include "game/components.h"

#include "engine/data/component_registry.h"
#include "engine/top/register.h"
#include "game/ads/register.h"
#include "game/house/register.h"
#include "game/minigames/register.h"
#include "game/parents/parents_components.h"
#include "game/play/register.h"
#include "game/services/services_components.h"
#include "game/shell/activate_object.h"
#include "game/shell/back_key.h"
#include "game/shell/register.h"
#include "game/texts/texts_components.h"

// Each engine layer and game subsystem adds its registration call here as it lands.
void RegisterGameComponents() {
    RegisterAdsComponents();
    RegisterServicesComponents();
    engine::RegisterEngineTypes();
    RegisterTextsComponents();
    RegisterParentsComponents();
    RegisterPlayComponents();
    RegisterHouseComponents();
    RegisterMinigamesComponents();
    RegisterShellComponents();
    // These two types are registered directly here, each under the exact text that scene data has
    // to use.
    engine::ComponentRegistry::Register<ActivateObject>("ActivateObject");
    engine::ComponentRegistry::Register<BackKey>("BackKey");
}
