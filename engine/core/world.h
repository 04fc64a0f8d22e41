// The World owns the scenes and runs the frame. Step(dt) does, in order:
//   Input (raw input drained, keys, pause/resume; hooks: pointer dispatch) -> main-thread queue ->
//   SceneLoads (hooks: load/unload completions) -> pending Start -> Update -> routines -> Tweens (hooks) ->
//   LateUpdate -> VisibilityChanges (hooks) -> PhysicsSync (hooks) -> Draw (hooks) -> end-of-frame routines ->
//   destruction of what was destroyed this frame.
// Other layers plug in through phase hooks and per-world extensions, so this layer knows none of them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/notification.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace engine {

enum class FramePhase { Input, SceneLoads, Tweens, VisibilityChanges, PhysicsSync, Draw, EndOfFrame, Count };

// Base of per-world state that another layer keeps (World::Extension<T>()).
class WorldExtension {
public:
    virtual ~WorldExtension() = default;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world being run (the latest one constructed that still exists).
    static World* Current();

    void Step(float dt);

    using HookId = uint64_t;
    HookId AddPhaseHook(FramePhase phase, std::function<void(World&)> fn);
    void RemovePhaseHook(HookId id);

    // Per-world state of another layer (constructed from World&), created on first use, destroyed after the scenes.
    template <class T> T& Extension() {
        auto it = extensions_.find(typeid(T));
        if (it == extensions_.end()) {
            auto made = std::make_unique<T>(*this);
            T& ref = *made;
            extensionOrder_.push_back(typeid(T));
            extensions_.emplace(typeid(T), std::move(made));
            return ref;
        }
        return static_cast<T&>(*it->second);
    }
    template <class T> T* FindExtension() {
        auto it = extensions_.find(typeid(T));
        return it == extensions_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Scenes. The persistent scene always exists and is not listed by LoadedScenes unless it has objects.
    Scene& CreateScene(std::string name, std::string path = {});
    Scene* ActiveScene() const { return active_; }
    void SetActiveScene(Scene& scene);
    Scene& PersistentScene() { return *persistent_; }
    // Every scene but the persistent one, in load order.
    std::vector<Scene*> LoadedScenes() const;
    Scene* FindScene(std::string_view name) const;
    // Destroys a scene and its objects now (OnDisable/OnDestroy run); used by loaders between frames' phases.
    void DestroySceneNow(Scene& scene);
    // Adds a fully built scene (objects created inactive-in-hierarchy) and activates its objects: Awake, OnEnable.
    Scene& AdoptScene(std::unique_ptr<Scene> scene);
    Notification<Scene&, LoadMode>& SceneLoaded() { return sceneLoaded_; }
    // Raised by DestroySceneNow before any object of the scene goes (not for the persistent scene).
    Notification<Scene&>& SceneUnloading() { return sceneUnloading_; }

    // Clocks. Game time advances by scaled dt, unscaled time by dt.
    double Now() const { return now_; }
    double UnscaledNow() const { return unscaledNow_; }
    float DeltaTime() const { return deltaTime_; }
    float UnscaledDeltaTime() const { return unscaledDelta_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s; }
    uint64_t FrameCount() const { return frame_; }
    uint64_t EndOfFramePass() const { return endOfFramePass_; }

    // Application pause: OnApplicationPause(paused) to every live component, then the pause hook. The game clock
    // keeps running.
    void SetPaused(bool paused);
    // Runs after every component heard of a pause or resume, in any world; the app saves the preferences here.
    // Returns the hook it replaces.
    static std::function<void(bool paused)> SetPauseHook(std::function<void(bool paused)> hook);
    bool Paused() const { return paused_; }
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Engine internals used by SceneObject / Component.
    void RegisterComponent(Component& c);
    void ScheduleDestroy(SceneObject& o);
    void ScheduleDestroy(Component& c);
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle h);
    void StopRoutinesOf(const Component& owner);
    size_t RunningRoutineCount() const;
    // Runs the end-of-frame destruction now (tests and loaders).
    void FlushDestroyed();
    // Immediate destruction (no deferral): OnDisable/OnDestroy then free. Used when unloading scenes.
    void DestroyNow(SceneObject& o);

    // Every live component in creation order.
    const std::vector<Component*>& AllComponents() const { return components_; }

private:
    struct Hook {
        HookId id;
        FramePhase phase;
        std::function<void(World&)> fn;
        bool removed = false;
    };
    struct RoutineEntry;

    void RunHooks(FramePhase phase);
    void RunPendingStarts();
    void RunUpdates(bool late);
    void RunRoutines(bool endOfFrame);
    void ResumeEntry(RoutineEntry& e);
    void CompactRoutines();
    void DestroyImmediate(SceneObject& o, bool callbacks);
    void DestroyComponentNow(Component& c);
    void Sweep();
    friend class Scene;
    void ForgetScene(Scene& s);

    std::deque<Hook> hooks_; // stable while a hook adds another
    HookId nextHook_ = 1;
    std::unordered_map<std::type_index, std::unique_ptr<WorldExtension>> extensions_;
    std::vector<std::type_index> extensionOrder_;

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    Notification<Scene&, LoadMode> sceneLoaded_;
    Notification<Scene&> sceneUnloading_;

    std::vector<Component*> components_;
    bool componentsDirty_ = false;
    std::vector<SceneObject*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::vector<SceneObject*> flushObjects_; // kept buffers FlushDestroyed swaps in
    std::vector<Component*> flushComponents_;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<std::unique_ptr<RoutineEntry>> spareRoutines_;
    uint64_t nextRoutine_ = 1;
    bool routinesDirty_ = false;

    double now_ = 0, unscaledNow_ = 0;
    float deltaTime_ = 0, unscaledDelta_ = 0, timeScale_ = 1;
    uint64_t frame_ = 0, endOfFramePass_ = 0;
    bool paused_ = false, quitRequested_ = false, launched_ = false;
    World* previous_ = nullptr;
};

// Static view of the current world's clocks, for game code.
class Time {
public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static double Now(); // game clock, seconds since launch
    static double UnscaledNow();
    static double RealNow(); // wall clock since process start
    static uint64_t FrameCount();
    static float TimeScale();
    static void SetTimeScale(float s);
};

// Every live component of type T in loaded scenes (active objects only unless includeInactive), creation order.
template <class T> std::vector<T*> FindComponents(bool includeInactive = false) {
    std::vector<T*> out;
    if (World* w = World::Current())
        for (Component* c : w->AllComponents())
            if (c->Alive() && (includeInactive || c->Object().ActiveInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c))
                    out.push_back(t);
    return out;
}
template <class T> T* FindComponent(bool includeInactive = false) {
    if (World* w = World::Current())
        for (Component* c : w->AllComponents())
            if (c->Alive() && (includeInactive || c->Object().ActiveInHierarchy()))
                if (auto* t = dynamic_cast<T*>(c))
                    return t;
    return nullptr;
}

} // namespace engine
