// Scene files with the game's own components registered: any text must load or fail with a message, and a scene
// that loads must get through its first frames (creation, start, the first falls and tweens) without a crash.
// Seeded from the shipped scenes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/context_at_load.h"
#include "engine/core/context.h"
#include "engine/core/input_queue.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/screen.h"
#include "game/components.h"
#include "tests/game_singletons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::LogHistory::SetEcho(false);
        if (engine::CurrentContext().contentDir.empty())
            engine::SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
        const auto dir = std::filesystem::temp_directory_path() / ("scene-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        engine::SetDataDir(dir.string());
        RegisterGameComponents();
        engine::Scenes::RegisterContentScenes();
        engine::Screen::SetSize(1280, 720);
        return true;
    }();
    (void)ready;
    {
        engine::World world;
        if (engine::Scenes::LoadTextNow(std::string(reinterpret_cast<const char*>(data), size), "Fuzz"))
            for (int i = 0; i < 4; ++i)
                world.Step(1.0f / 60);
    }
    engine::InputQueue::Clear();
    engine::MainQueue::Clear();
    engine::Prefs::DeleteAll();
    ResetGameSingletons();
    return 0;
}
