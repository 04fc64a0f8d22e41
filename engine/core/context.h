// The engine's settings for one run, filled once by the program (the app from its flags and environment, the test
// main, a bench) and installed before anything else runs: the names the game gives its layers and itself, and the
// knobs that scripts and tests turn. Nothing in the engine, its backends or the services reads the environment;
// they read this. Zero and empty values mean "the engine's default".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/layers.h"

namespace engine {

// What the engine calls things on the game's behalf.
struct Vocabulary {
    Layers::Names physicsLayers = Layers::BuiltInNames();
    std::vector<std::string> sortingLayers = {"Default", "UI"}; // back to front; "Default" is always present
    std::string applicationId;                                  // reverse-domain, as the stores know it
    std::string title;                                          // the window's title
    std::string folderName = "engine";                          // the data and cache folders' name
};

struct Context {
    Vocabulary names;
};

// The installed context; a default one until a program installs its own.
const Context& CurrentContext();
// Only the set-up (engine/setup) calls this, which also hands each layer its part.
void SetCurrentContext(Context context);

} // namespace engine
