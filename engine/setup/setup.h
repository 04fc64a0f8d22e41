// The one place that hands the engine its context and puts its global state back. InstallContext stores the
// context and gives each layer its part (the physics and sorting layer tables, the application's identity and
// language, the random seed, whether worker threads run); programs call it once at start, before the first scene
// loads. ResetEngineState returns every engine-wide store to what the installed context gives, as at start: the
// screen, input and keys, the main queue, the fixed clock, the recorded URLs, sounds and log lines, the render
// log's sink, the folders and the preference store's memory (not its file). The app's start and the tests' base
// fixture call it; no other code resets engine state by hand.
#pragma once

#include "engine/core/context.h"

namespace engine {

void InstallContext(Context context);
void ResetEngineState();

} // namespace engine
