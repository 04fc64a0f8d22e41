// The game's physics layers beside the engine's fixed ones ("Default", "Floor" = 8, "Arms" = 9, "Mouth" = 10):
// "Shelf" (12) holds every surface that is not floor: furniture tops, shelves, pans, containers.
// Scene files name them, so they are registered before any scene loads.
#pragma once

void RegisterGameLayers();
