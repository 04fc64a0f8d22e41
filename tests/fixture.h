// The base of every test fixture that touches engine-wide or game-wide state: it puts the engine back to the
// installed context (engine::ResetEngineState) and clears the game's registered singletons before the fixture's
// own members are built, and again after they are gone, so no test sees another's screen, queues, clock, URLs,
// folders or singletons. A fixture sets only what it needs beyond that (a screen size, a data folder); one that
// plays a fresh launch in the middle of a test calls ResetState() again.
#pragma once

#include <gtest/gtest.h>

#include "engine/setup/setup.h"
#include "tests/game_singletons.h"

class DollhouseTest : public ::testing::Test {
protected:
    DollhouseTest() { ResetState(); }
    ~DollhouseTest() override { ResetState(); }

    static void ResetState() {
        engine::ResetEngineState();
        ResetGameSingletons();
    }
};
