// A loaded scene: it owns its objects (roots in order, each with its subtree), has a name and the file it came
// from, and a main-camera slot that the render layer's camera fills. The persistent scene holds the objects
// kept across loads. Scenes are created and destroyed by the World (directly or through the scene loader).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class SceneObject;
class Component;
class World;

enum class LoadMode { Single, Additive };

class Scene {
public:
    Scene(World& world, std::string name, std::string path);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }
    int Handle() const { return handle_; }
    bool IsPersistent() const { return persistent_; }
    World& GetWorld() const { return *world_; }

    const std::vector<SceneObject*>& RootObjects() const { return roots_; }
    // "Root/Child/..." from this scene's roots; destroyed objects are skipped.
    SceneObject* Find(std::string_view path, bool includeInactive = true) const;

    Component* MainCamera() const;
    void SetMainCamera(Component* camera);

    // Number of live objects (any depth).
    size_t ObjectCount() const;

    // Engine internals (object placement and ownership).
    bool Live() const { return live_; }
    void AddRoot(SceneObject& o, int index = -1);
    void RemoveRoot(SceneObject& o);
    std::unique_ptr<SceneObject> Release(SceneObject& o);
    void Adopt(std::unique_ptr<SceneObject> o);

private:
    friend class World;
    friend class SceneObject;

    World* world_;
    std::string name_, path_;
    int handle_;
    bool persistent_ = false;
    bool live_ = false; // adopted by the world: its objects can be active
    std::vector<SceneObject*> roots_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    Ref<Component> mainCamera_;
};

} // namespace engine
