/*
 * Enters the component classes of this area in the engine's registry, each under a string equal to
 * its class name, so they can be found by that name.
 */
#include "game/parents/parents_components.h"

#include "engine/data/component_registry.h"
#include "game/parents/android_rate.h"
#include "game/parents/app_version_text.h"
#include "game/parents/exit_gate.h"
#include "game/parents/new_house.h"
#include "game/parents/open_hyperlinks.h"
#include "game/parents/parental_controller.h"
#include "game/parents/rate_pop_up.h"
#include "game/play/game_manager.h"

void RegisterParentsComponents() {
    engine::ComponentRegistry::Register<ParentalController>("ParentalController");
    engine::ComponentRegistry::Register<ExitGate>("ExitGate");
    engine::ComponentRegistry::Register<NewHouse>("NewHouse");
    engine::ComponentRegistry::Register<OpenHyperlinks>("OpenHyperlinks");
    engine::ComponentRegistry::Register<RatePopUp>("RatePopUp");
    engine::ComponentRegistry::Register<AndroidRate>("AndroidRate");
    engine::ComponentRegistry::Register<AppVersionText>("AppVersionText");
    // RatePopUp::Start gives up without asking when there is no GameManager instance, so the
    // prompt depends on this type being available too.
    engine::ComponentRegistry::Register<GameManager>("GameManager");
}
