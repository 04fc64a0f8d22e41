// A small world for game-component tests on the shared base (engine and game state back to the start): one active
// scene and a private data directory for the preference store.
#pragma once

#include "engine/core/input_queue.h"
#include "engine/core/keys.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/platform/clock.h"
#include "engine/platform/open_url.h"
#include "engine/platform/system_info.h"
#include "tests/fixture.h"

#include <filesystem>
#include <string>
#include <unistd.h>

class GameFixture : public DollhouseTest {
protected:
    void SetUp() override {
        // Process id plus test name keeps test processes that run side by side out of each other's
        // preference files.
        dataDir_ =
            std::filesystem::temp_directory_path() / ("dollhouse-test-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left over from an earlier run that had the same process id would otherwise
        // bring in old data.
        std::filesystem::remove_all(dataDir_);
        engine::SetDataDir(dataDir_.string());
        engine::SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
        // The order matters: the data directory is set first, then the store is read from it and
        // emptied, so that no key of an earlier test is left in memory.
        engine::Prefs::Reload();
        engine::Prefs::DeleteAll();
        scene_ = &world_.CreateScene("Test");
        world_.SetActiveScene(*scene_);
    }
    void TearDown() override { std::filesystem::remove_all(dataDir_); }

    void Step(int frames = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < frames; ++i)
            world_.Step(dt);
    }
    // Rounds up to whole steps: 0.04 s at 1/60 runs three steps, or 0.05 s. Zero seconds runs
    // none.
    void StepSeconds(float seconds, float dt = 1.0f / 60) {
        for (float t = 0; t < seconds; t += dt)
            world_.Step(dt);
    }
    // Just queues the event; a component can react to it once the world is stepped.
    void PressKey(const std::string& name) { engine::InputQueue::Push(engine::InputEvent::Key(name)); }

    engine::World world_;
    engine::Scene* scene_ = nullptr;
    std::filesystem::path dataDir_;
};
