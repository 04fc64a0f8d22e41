#include "engine/data/scenes.h"

#include "engine/core/world.h"

namespace engine {

void Scenes::Register(std::string, std::string) {}
void Scenes::RegisterContentScenes() {}
std::optional<std::string> Scenes::FileFor(std::string_view) { return std::nullopt; }
AsyncOperationPtr Scenes::LoadAsync(std::string_view, LoadMode) {
    auto op = std::make_shared<AsyncOperation>();
    op->Fail("not implemented");
    return op;
}
AsyncOperationPtr Scenes::LoadTextAsync(std::string, std::string, LoadMode, std::string) { return LoadAsync("", {}); }
AsyncOperationPtr Scenes::UnloadAsync(Scene&) { return LoadAsync("", {}); }
Scene* Scenes::LoadNow(std::string_view, LoadMode, std::string*) { return nullptr; }
Scene* Scenes::LoadTextNow(std::string_view, std::string, LoadMode, std::string*, std::string) { return nullptr; }
SceneObject* Scenes::InstantiateText(std::string_view, Transform*, std::string*, std::string) { return nullptr; }
Scene* Scenes::Active() { return World::Current() ? World::Current()->ActiveScene() : nullptr; }
void Scenes::SetActive(Scene& scene) { scene.GetWorld().SetActiveScene(scene); }
Scene* Scenes::GetByName(std::string_view name) { return World::Current() ? World::Current()->FindScene(name) : nullptr; }
Notification<Scene&, LoadMode>& Scenes::SceneLoaded() { return World::Current()->SceneLoaded(); }

} // namespace engine
