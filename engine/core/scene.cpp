/*
 * Keeps a scene's two lists of objects: objects_ owns objects of every depth in one flat list,
 * while roots_ holds plain pointers in top-level order. The two change separately, so moving a
 * root to another scene means RemoveRoot, then Release and Adopt for ownership, then AddRoot. Path
 * look-ups start from roots_ and leave deeper levels to Transform::Find.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {
namespace {
int NextHandle() {
    static int h = 0;
    return ++h;
}
} // namespace

Scene::Scene(World& world, std::string name, std::string path)
    : world_(&world), name_(std::move(name)), path_(std::move(path)), handle_(NextHandle()) {}

Scene::~Scene() {
    // Whatever is still here is freed without callbacks (the world destroys live scenes properly first).
    world_->ForgetScene(*this);
    // Cleared by hand so that the objects go while mainCamera_, declared after them, still exists.
    roots_.clear();
    objects_.clear();
}

Component* Scene::MainCamera() const {
    return mainCamera_.Get();
}
void Scene::SetMainCamera(Component* camera) {
    mainCamera_ = Ref<Component>(camera);
}

SceneObject* Scene::Find(std::string_view path, bool includeInactive) const {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    // "/Root/A/B" gives first "Root" and rest "A/B"; "Root/" leaves rest empty and means the root
    // itself.
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (SceneObject* r : roots_) {
        if (!r->Alive() || r->Name() != first)
            continue;
        Transform* t = rest.empty() ? &r->GetTransform() : r->GetTransform().Find(rest);
        // A miss or an inactive match moves on to the next root, which may have the same name.
        if (t && (includeInactive || t->Object().ActiveInHierarchy()))
            return &t->Object();
    }
    return nullptr;
}

size_t Scene::ObjectCount() const {
    size_t n = 0;
    for (auto& o : objects_)
        n += o->Alive() ? 1 : 0;
    return n;
}

void Scene::AddRoot(SceneObject& o, int index) {
    if (index < 0 || index >= static_cast<int>(roots_.size()))
        roots_.push_back(&o);
    else
        roots_.insert(roots_.begin() + index, &o);
}

void Scene::RemoveRoot(SceneObject& o) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &o), roots_.end());
}

std::unique_ptr<SceneObject> Scene::Release(SceneObject& o) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == &o; });
    if (it == objects_.end())
        return nullptr;
    // Moved out first, so erase drops an empty pointer and not the object.
    std::unique_ptr<SceneObject> out = std::move(*it);
    objects_.erase(it);
    return out;
}

void Scene::Adopt(std::unique_ptr<SceneObject> o) {
    o->scene_ = this;
    objects_.push_back(std::move(o));
}

} // namespace engine
