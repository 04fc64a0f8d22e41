// The game's names, which the program gives the engine at start-up (and the tests' main gives it too, so a test
// sees every layer in the same slot as the game): the physics layers beside the engine's own ("Floor" = 8,
// "Arms" = 9, "Mouth" = 10, and "Shelf" = 12, every surface that is not floor: furniture tops, shelves, pans,
// containers), the sorting layers back to front, the store's application id, the window title and the folder name
// of the data and cache folders. Scene files name the layers, so they are installed before any scene loads.
#pragma once

#include "engine/core/context.h"

engine::Vocabulary GameVocabulary();
