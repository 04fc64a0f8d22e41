/*
 * Makes the piano's manager and key classes known by name to scene files, once however often it is
 * called.
 */
#include "game/minigames/register.h"

#include "engine/data/component_registry.h"
#include "game/minigames/piano.h"

void RegisterMinigamesComponents() {
    static bool done = false;
    if (done)
        return;
    done = true;
    engine::ComponentRegistry::Register<MusicMiniGameManager>("MusicMiniGameManager");
    engine::ComponentRegistry::Register<TeclaMusicalScript>("TeclaMusicalScript");
}
