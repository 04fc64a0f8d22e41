/*
 * Replaces the room scene with the house by loading the house beside it, making it active, handing
 * its camera to the play code and only then unloading the room. Each step runs in the completion
 * of the one before. switching_ stays set from the request to whichever end is reached, so further
 * clicks are ignored meanwhile. The ToString methods are separate and share only Join.
 */
#include "game/shell/scene_switch.h"

#include <sstream>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/data/reflection.h"
#include "engine/data/scenes.h"
#include "engine/render/camera.h"
#include "game/play/game_manager.h"

namespace {

constexpr const char* kHouse = "02_Main";
constexpr const char* kRoom = "05_Room";

// The house scene loaded last (the one the switch just added).
engine::Scene* NewestHouse() {
    // Searches to the end instead of stopping at the first match, so it relies on LoadedScenes
    // listing scenes in load order.
    engine::Scene* found = nullptr;
    if (engine::World* w = engine::World::Current())
        for (engine::Scene* s : w->LoadedScenes())
            if (s->Name() == kHouse)
                found = s;
    return found;
}

// Gives text such as [1, 0.5, 0]; the stream's default format drops trailing zeros and keeps six
// significant digits.
std::string Join(std::initializer_list<float> values) {
    std::ostringstream out;
    out << '[';
    bool first = true;
    for (float v : values) {
        if (!first)
            out << ", ";
        out << v;
        first = false;
    }
    out << ']';
    return out.str();
}

} // namespace

void SceneSwitchAsync::Reflect(engine::StructBuilder<SceneSwitchAsync>& r) {
    r.Op("LoadScene", &SceneSwitchAsync::LoadScene);
}

void SceneSwitchAsync::OnPointerClick(engine::PointerEventData&) {
    LoadScene();
}

void SceneSwitchAsync::LoadScene() {
    if (switching_)
        return;
    switching_ = true;
    // Neither completion captures anything, so both can run after the component that started the
    // switch is gone.
    engine::Scenes::LoadAsync(kHouse, engine::LoadMode::Additive)->OnCompleted([](engine::AsyncOperation& op) {
        engine::Scene* house = op.Failed() ? nullptr : NewestHouse();
        // Without a house the room stays as it is, and clearing the flag lets a new click try
        // again.
        if (!house) {
            switching_ = false;
            return;
        }
        engine::Scenes::SetActive(*house);
        // The room's camera lives until the unload; play code must measure against the house's from now on.
        if (GameManager* game = GameManager::Instance.Get())
            if (auto* camera = dynamic_cast<engine::Camera*>(house->MainCamera()))
                game->MainCamera = camera;
        engine::Log("Unloading");
        engine::Scene* room = engine::Scenes::GetByName(kRoom);
        if (!room) {
            switching_ = false;
            return;
        }
        // The flag clears only when the unload has completed, so a new load cannot start while the
        // room is still being removed.
        engine::Scenes::UnloadAsync(*room)->OnCompleted([](engine::AsyncOperation&) { switching_ = false; });
    });
}

std::string SerializableVector3::ToString() const {
    return Join({x, y, z});
}

std::string SerializableQuaternion::ToString() const {
    return Join({x, y, z, w});
}
