/*
 * Makes the shell's component types and the SimDevice names known to the engine under the strings
 * that data uses, with a static flag that turns later calls into no-ops.
 */
#include "game/shell/register.h"

#include "engine/data/component_registry.h"
#include "game/shell/safe_area.h"
#include "game/shell/scene_switch.h"
#include "game/shell/splash.h"
#include "game/shell/transition.h"

void RegisterShellComponents() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // A device added to SimDevice needs its own pair here before it can be found by name.
    engine::RegisterEnum<SimDevice>({{"iPhoneXSafeArea", SimDevice::iPhoneXSafeArea},
                                     {"iPhoneX", SimDevice::iPhoneX},
                                     {"Pixel3XL", SimDevice::Pixel3XL},
                                     {"Tablet", SimDevice::Tablet},
                                     {"SamsungGalaxyTabA", SimDevice::SamsungGalaxyTabA}});
    // The string is the key that scene files refer to, so it has to stay the same when a class is
    // renamed.
    engine::ComponentRegistry::Register<Splash_Tavrin>("Splash_Tavrin");
    engine::ComponentRegistry::Register<DDOL>("DDOL");
    engine::ComponentRegistry::Register<SceneSwitchAsync>("SceneSwitchAsync");
    engine::ComponentRegistry::Register<Transition>("Transition");
    engine::ComponentRegistry::Register<LoadScene>("LoadScene");
    engine::ComponentRegistry::Register<SafeAreaParental>("SafeAreaParental");
    engine::ComponentRegistry::Register<FitInSafeArea>("FitInSafeArea");
}
