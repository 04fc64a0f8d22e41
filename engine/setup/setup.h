// The one place that hands the engine its context: InstallContext stores it and gives each layer its part (the
// physics and sorting layer tables, the application's identity and language, the random seed, whether worker
// threads run). Programs call it once at start, before the first
// scene loads; tests call it from their shared main.
#pragma once

#include "engine/core/context.h"

namespace engine {

void InstallContext(Context context);

} // namespace engine
