/*
 * Takes a run from settings to a loaded scene and back down again. Prepare fills state the whole
 * process shares (preferences, screen, language, random seed, components, hooks, scene list); a
 * Game then owns one world with its house store, and Start loads a scene by name. Prepare comes
 * first because Start looks names up among the scenes it registers. Finish needs the Game still
 * alive, while Shutdown follows its destruction.
 */
#include "app/session.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/platform/system_info.h"
#include "engine/render/camera.h"
#include "game/components.h"
#include "services/ads/ad_service.h"

using namespace engine;

namespace session {

namespace {

// The first scene file by name, for content without a splash.
std::string FirstScene() {
    std::error_code ec;
    std::string first;
    // Directory order is unspecified, so the smallest stem is kept. The comparison is by text:
    // "10_B" comes before "2_A". A folder that cannot be opened gives an empty loop, and so an
    // empty name.
    for (auto& e : std::filesystem::directory_iterator(ContentPath("scenes"), ec))
        if (e.path().extension() == ".json") {
            const std::string stem = e.path().stem().string();
            if (first.empty() || stem < first)
                first = stem;
        }
    return first;
}

} // namespace

void Prepare(const Settings& settings) {
    Prefs::Reload();
    Screen::SetSize(settings.width, settings.height);
    if (settings.hasSafeArea)
        Screen::SetSafeArea(settings.safeArea);
    if (!settings.language.empty())
        SystemInfo::SetLanguage(SystemInfo::LanguageName(settings.language));
    // Zero is a seed like any other; only a negative value leaves the generator as it was.
    if (settings.seed >= 0)
        Random::SetSeed(static_cast<uint64_t>(settings.seed));

    RegisterGameComponents();
    // The engine's two hooks: pausing saves the preferences; a world that shows something can be touched.
    World::SetPauseHook([](bool paused) {
        if (paused)
            Prefs::Save();
    });
    Camera::SetEnabledHook(InstallPointerInput);
    Scenes::RegisterContentScenes();
}

// The store is built on a reference to the world, so world_ must stay declared before house_:
// members are built in that order and destroyed in reverse.
Game::Game() : world_(std::make_unique<World>()), house_(std::make_unique<HouseStore>(*world_)) {}

bool Game::Start(const std::string& requested) {
    // The splash starts the game; without one, the first scene file does.
    std::string scene = requested;
    if (scene.empty())
        scene = Scenes::FileFor("01_Splash") ? std::string("01_Splash") : FirstScene();
    if (scene.empty()) {
        LogError("No scene to start: content/scenes is empty (content directory " + ContentDir() + ")");
        return false;
    }
    return static_cast<bool>(Scenes::LoadNow(scene, LoadMode::Single));
}

void Game::Finish() {
    house_->SaveNow();
    Prefs::Save();
    LogHistory::FlushRepeats();
}

void Shutdown() {
    services::ads::AdService::SetDefault(nullptr);
}

} // namespace session
