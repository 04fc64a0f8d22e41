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

// The service stand-ins' scripted outcomes, as the environment gives them; each service parses its own.
struct ServiceKnobs {
    std::string reviewRequestError, reviewLaunchError; // error names ("NetworkError"); empty: none
    std::string reviewLatencyMs;                       // empty: at once
    std::optional<std::string> analyticsStatus;        // a dependency status name; absent: available
    std::optional<std::string> analyticsDelayMs;       // absent: the default delay
    std::string remoteConfigUrl;                       // empty: the document in the content folder
};

struct Context {
    Vocabulary names;
    std::optional<std::uint64_t> seed; // a fixed random sequence; absent: a fresh one each run
    bool noThreads = false;            // run a desktop build the browser's way, with no worker threads
    // No worker threads either, and the services' timers and completions on the frames' own time: with a seed, a
    // run repeats frame for frame.
    bool replayable = false;
    std::string renderer; // "software" forces the headless front end's software renderer
    std::string language; // the system language as a name ("Spanish"); empty: "English"
    bool logEcho = true;  // log lines also go to stderr
    // Folders. Explicit ones win over the defaults, which come from the platform's conventions (XDG) and the
    // vocabulary's folder name. The cache defaults to "cache" in an explicit data folder.
    std::string contentDir, dataDir, cacheDir;
    std::string defaultDataDir, defaultCacheDir;
    ServiceKnobs services;
};

// The installed context; a default one until a program installs its own.
const Context& CurrentContext();
// Only the set-up (engine/setup) calls this, which also hands each layer its part.
void SetCurrentContext(Context context);

} // namespace engine
