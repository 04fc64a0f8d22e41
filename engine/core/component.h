// A behaviour attached to a SceneObject. The engine calls the moments: Awake once when its object is first
// active, OnEnable/OnDisable when it becomes active-and-enabled or stops being so, Start before its first
// Update, Update and LateUpdate each frame, OnApplicationPause, and OnDestroy at the end of the frame in which
// it was destroyed (after OnDisable). Once destroyed it gets no other call and every Ref to it reads missing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class SceneObject;
class Transform;

class Component : public EngineObject {
public:
    Component() = default;
    ~Component() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnDestroy() {}

    SceneObject& Object() const { return *object_; }
    Transform& GetTransform() const;
    const std::string& Name() const;
    // The registered type name ("Draggable"), or the C++ type's name when unregistered.
    std::string TypeName() const;
    // Where TypeName finds a registered name (null when the type has none); the data layer's registry sets it.
    using TypeNamer = const std::string* (*)(const Component&);
    static void SetTypeNamer(TypeNamer namer);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Starts a routine owned by this component (it has already run to its first wait). Returns an empty handle
    // when the routine has finished already or the object is inactive (then the routine is dropped).
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();
    // Calls fn after `seconds` of game time, unless the object is deactivated or destroyed before.
    RoutineHandle Invoke(std::function<void()> fn, double seconds);

    // Engine state, read by the world and the loaders.
    bool Awoken() const { return awoken_; }
    bool Started() const { return started_; }

private:
    friend class SceneObject;
    friend class World;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // OnEnable delivered without a matching OnDisable
    bool destroyCalled_ = false;
    bool freePending_ = false;
};

} // namespace engine

// SceneObject and the template bodies above.
#include "engine/core/scene_object.h"
