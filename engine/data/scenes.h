// Scene loading. A registry maps scene names to files (by default every content/scenes/*.json by its stem).
// A scene file is JSON: {"objects": [{"name", "active", "layer", "transform": {"position", "rotation", "scale"},
// "components": [{"type": "Draggable", "enabled": true, <fields>...}], "children": [...]}]}.
// LoadAsync parses off the main thread and instantiates on it in the next frame's scene-load slot: progress
// reaches 0.9 when parsed and stays there while activation is held (IsReadyToActivate). Single mode destroys the
// other scenes (not the persistent one) first, then makes the new one active, then fires SceneLoaded and the
// completion; additive mode completes without switching the active scene. A bad file fails the load with one
// error line naming file, object path and field; the running scenes stay. Never hangs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/error.h"
#include "engine/core/notification.h"
#include "engine/core/scene.h"

namespace engine {

class SceneObject;
class Transform;

class Scenes {
public:
    // `file` is relative to the content directory or absolute.
    static void Register(std::string name, std::string file);
    static void RegisterContentScenes();
    static std::optional<std::string> FileFor(std::string_view name);

    static AsyncOperationPtr LoadAsync(std::string_view name, LoadMode mode = LoadMode::Single);
    // Starts reading `name`'s file ahead of its load (while a cover slides down), so its pictures are prepared by
    // the time it is built; the next LoadAsync of that name takes the parse. Unknown names do nothing.
    static void Prefetch(std::string_view name);
    // Picture files (.png, .svg) a parsed scene names are handed to `hook` on the parsing thread, so the drawing
    // layer can prepare them off the main thread; `done` runs on the main thread after each scene is built.
    static void SetPictureHooks(std::function<void(const std::vector<std::string>&)> hook, std::function<void()> done);
    // Sound files (.wav, .ogg) a parsed scene names, handed to `hook` on the parsing thread likewise.
    static void SetSoundHook(std::function<void(const std::vector<std::string>&)> hook);
    // Same from text (tests); `fileLabel` is the name used in messages.
    static AsyncOperationPtr LoadTextAsync(std::string text, std::string sceneName, LoadMode mode,
                                           std::string fileLabel = "<text>");
    static AsyncOperationPtr UnloadAsync(Scene& scene);

    // Synchronous load between frames (the app's --scene, tests): the scene, or the error, which is also logged.
    static Result<Scene*> LoadNow(std::string_view name, LoadMode mode = LoadMode::Single);
    static Result<Scene*> LoadTextNow(std::string_view text, std::string sceneName, LoadMode mode = LoadMode::Single,
                                      std::string fileLabel = "<text>");
    // Builds the objects of a scene-format text under `parent` (or as roots of the active scene), Awake included;
    // the first root made, or the error, which is also logged.
    static Result<SceneObject*> InstantiateText(std::string_view text, Transform* parent,
                                                std::string fileLabel = "<text>");

    static Scene* Active();
    static void SetActive(Scene& scene);
    static Scene* GetByName(std::string_view name);
    static Notification<Scene&, LoadMode>& SceneLoaded();
};

} // namespace engine
