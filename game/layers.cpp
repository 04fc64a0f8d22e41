/*
 * Binds index 12 to its name in the engine's layer table.
 */
#include "game/layers.h"

#include "engine/core/layers.h"

void RegisterGameLayers() {
    engine::Layers::SetName(12, "Shelf");
}
