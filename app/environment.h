// The one reading of the environment: the program's context from the game's names and the DOLLHOUSE_* variables
// (the README lists them). The app calls it at start, as do the tests' main, the benches and the fuzz targets, so
// each runs with the same names and knobs; below app/ nothing reads the environment.
#pragma once

#include "engine/core/context.h"
#include "engine/setup/setup.h"
#include "game/vocabulary.h"

inline engine::Context ContextFromEnvironment() {
    engine::Context c;
    c.names = GameVocabulary();
    return c;
}

// Reads the environment and installs the result: the whole start-up set-up of a program.
inline void InstallContextFromEnvironment() {
    engine::InstallContext(ContextFromEnvironment());
}
