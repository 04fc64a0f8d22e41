// A node of a scene: name, active flag, physics layer index, a Transform and components. Look-ups by type skip
// components that were destroyed. Destroy() is deferred to the end of the frame but takes effect for handles and
// look-ups at once. Copying an object with its components' settings is Instantiate() in engine/data/instantiate.h.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;
class World;

class SceneObject : public EngineObject {
public:
    // Objects are made through CreateObject / Instantiate / scene loading, which place them in a scene.
    SceneObject(std::string name, engine::Scene* scene);
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Names from the root joined by "/".
    std::string Path() const;

    void SetActive(bool active);
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }

    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    engine::Scene* Scene() const { return scene_; }

    template <class T, class... Args> T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        AddComponent(std::move(c));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> component);
    // Same as Destroy(component).
    void RemoveComponent(Component& component);

    template <class T> T* GetComponent() const {
        for (auto& c : components_)
            if (c->Alive())
                if (auto* t = dynamic_cast<T*>(c.get()))
                    return t;
        return nullptr;
    }
    // Calls fn(T&) for each live component of type T, in order, without making a list (hot paths).
    template <class T, class Fn> void ForEachComponent(Fn&& fn) const {
        for (std::size_t i = 0; i < components_.size(); ++i) // by index: fn may add components
            if (components_[i]->Alive())
                if (auto* t = dynamic_cast<T*>(components_[i].get()))
                    fn(*t);
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (c->Alive())
                if (auto* t = dynamic_cast<T*>(c.get()))
                    out.push_back(t);
        return out;
    }
    // This object, then its ancestors; only active objects unless includeInactive.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &transform_; t; t = t->Parent()) {
            const SceneObject& o = t->Object();
            if (!includeInactive && !o.ActiveInHierarchy())
                continue;
            if (auto* c = o.GetComponent<T>())
                return c;
        }
        return nullptr;
    }
    // This object, then descendants depth-first in sibling order; inactive ones only when includeInactive.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_)
            return nullptr;
        if (auto* c = GetComponent<T>())
            return c;
        for (Transform* child : transform_.Children())
            if (auto* c = child->Object().GetComponentInChildren<T>(includeInactive))
                return c;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // The same appended to the caller's list, for code that keeps one between calls.
    template <class T> void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        CollectInChildren(out, includeInactive);
    }
    // Every live component, in the order added.
    std::vector<Component*> Components() const;
    const std::vector<std::unique_ptr<Component>>& RawComponents() const { return components_; }

    // Engine internals.
    // Recomputes the cached active-in-hierarchy flag here and below, delivering Awake/OnEnable/OnDisable.
    void RefreshActive();
    bool ParentActive() const;
    // Moves this object and its subtree into another scene's ownership.
    void MoveToScene(engine::Scene& target);
    // A held object (under construction) counts as inactive in the hierarchy whatever its flags say.
    void SetHeld(bool held) { held_ = held; }
    // Places a new object under `parent` (or as a root of its scene) without moving it between scenes.
    void AttachInitial(Transform* parent);

private:
    friend class World;
    friend class Transform;
    friend class Scene;
    template <class T> friend T& InertObject();
    // The holder of the inert stand-ins: in no scene, never active, already destroyed.
    static SceneObject& InertHolder();
    // Attaches a stand-in component to the holder without telling the world, so it never gets a call.
    static Component& AttachInert(std::unique_ptr<Component> component);
    template <class T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_)
            return;
        for (auto& c : components_)
            if (c->Alive())
                if (auto* t = dynamic_cast<T*>(c.get()))
                    out.push_back(t);
        for (Transform* child : transform_.Children())
            child->Object().CollectInChildren(out, includeInactive);
    }

    std::string name_;
    bool freePending_ = false;
    bool held_ = false;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // set when the object joins an active hierarchy
    int layer_ = 0;
    engine::Scene* scene_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Deferred to the end of the frame; handles and look-ups see it gone at once. Null-safe and idempotent.
void Destroy(SceneObject& object);
void Destroy(Component& component);
inline void Destroy(SceneObject* object) {
    if (object)
        Destroy(*object);
}
inline void Destroy(Component* component) {
    if (component)
        Destroy(*component);
}

// A new root object in the active scene (or under `parent`).
SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
// Moves a root object (and its subtree) to the persistent scene, which survives single-mode loads.
void KeepAcrossLoads(SceneObject& object);
inline void DontDestroyOnLoad(SceneObject& object) {
    KeepAcrossLoads(object);
}

// "Root/Child/..." looked up in every loaded scene, the active one first; active objects only when !includeInactive.
SceneObject* FindObject(std::string_view path, bool includeInactive = false);

template <class T> T& InertObject() {
    static T* const inert = [] {
        if constexpr (std::is_same_v<T, SceneObject>) {
            return &SceneObject::InertHolder();
        } else if constexpr (std::is_same_v<T, Transform>) {
            return &SceneObject::InertHolder().GetTransform();
        } else if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
            // No stand-in can be made for this type: the log line already said which handle it was.
            std::abort();
            return static_cast<T*>(nullptr);
        } else if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T*>(&SceneObject::AttachInert(std::make_unique<T>()));
        } else {
            T* object = new T();
            object->Invalidate();
            return object;
        }
    }();
    return *inert;
}

} // namespace engine

#include "engine/core/scene.h"

namespace engine {
template <class T> T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}
template <class T> std::vector<T*> Component::GetComponents() const {
    return object_->GetComponents<T>();
}
template <class T> T* Component::GetComponentInParent(bool includeInactive) const {
    return object_->GetComponentInParent<T>(includeInactive);
}
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return object_->GetComponentsInChildren<T>(includeInactive);
}
} // namespace engine
