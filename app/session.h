// The game's start-up and shutdown, shared by the desktop executable and the page: what the front ends do alike
// between reading their flags and running frames. Each front end still owns its flags, its window or canvas and its
// frame loop.
#pragma once

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "game/house/house_store.h"

namespace session {

// What either front end may set before the game starts; -1 and empty mean "not given".
struct Settings {
    int width = 1280, height = 720;
    bool hasSafeArea = false;
    engine::Rect safeArea;
    std::string language;
    long long seed = -1;
};

// Reads the preferences from the data folder (set it first), sizes the logical screen, applies the language and
// the seed, registers the game's components and scenes and wires the engine's hooks. Before the front end opens.
void Prepare(const Settings& settings);

// The game's world and the house store that restores and saves the house in it. Made after the front end.
class Game {
public:
    Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Loads `scene`, or when empty the splash, or without one the first scene file. False (and logged) when there is
    // no scene to start or it does not load.
    bool Start(const std::string& scene);

    // Saves the house and the preferences and flushes the log's repeats: the end of a run.
    void Finish();

    engine::World& world() { return *world_; }

private:
    std::unique_ptr<engine::World> world_;
    // Made before the first load, so the house is restored ahead of every Start.
    std::unique_ptr<HouseStore> house_;
};

// After the game is gone: ends the ad service, whose workers' last steps (a destroyed ad resuming the game) would
// otherwise run while static objects such as the input queue are being destroyed.
void Shutdown();

} // namespace session
