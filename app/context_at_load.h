// For programs whose main is not their own (the benches, the fuzz targets): including this installs the game's
// context, read from the environment, while the program loads, as the app's and the tests' mains do at their start.
#pragma once

#include "app/environment.h"

namespace contextatload {
inline const bool kInstalled = (InstallContextFromEnvironment(), true);
} // namespace contextatload
