/*
 * Runs a game world one Step at a time and decides when scenes, objects, components and routines
 * come to life and go. Step makes its world the current one, advances the clocks, then takes
 * hooks, Start, Update, routines and LateUpdate over shared lists. Destruction has two stages:
 * callbacks and marking with freePending_, then Sweep, which drops raw pointers and frees memory.
 * Deferred requests wait in queues that FlushDestroyed empties at the end of the step. The world's
 * component, routine and hook lists are walked by index up to a length read beforehand, so entries
 * added by callbacks wait for a later pass.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <utility>

#include "engine/core/input_queue.h"
#include "engine/core/keys.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"

namespace engine {

namespace {
World* g_current = nullptr;
// Routine entries kept for reuse (and room in the running list), so routines started in play make no allocation.
constexpr std::size_t kKeptRoutines = 64;
const auto g_processStart = std::chrono::steady_clock::now();
// One hook shared by all worlds, built on first use so that it does not depend on the
// initialisation order of globals.
std::function<void(bool)>& PauseHook() {
    static std::function<void(bool)> hook;
    return hook;
}
} // namespace

// stopped means the routine must not go on; running means its body is on the call stack, so its
// coroutine frame must not be destroyed yet. owner serves for comparison, ownerRef tells whether
// the owner still exists.
struct World::RoutineEntry {
    uint64_t id;
    Component* owner;
    Ref<Component> ownerRef;
    Routine routine;
    bool stopped = false;
    bool running = false;
};

World::World() {
    previous_ = g_current;
    g_current = this;
    // Built directly rather than through CreateScene, which keeps it out of scenes_ and stops it
    // from becoming the active scene.
    persistent_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", "");
    persistent_->persistent_ = true;
    persistent_->live_ = true;
    Scene& first = CreateScene("Untitled");
    active_ = &first;
    routines_.reserve(kKeptRoutines);
    spareRoutines_.reserve(kKeptRoutines);
}

World::~World() {
    // Scenes first (their components' OnDisable/OnDestroy may still use other layers), then the extensions.
    while (!scenes_.empty())
        DestroySceneNow(*scenes_.back());
    // This only empties the persistent scene; the Scene itself stays until the extensions are
    // gone.
    DestroySceneNow(*persistent_);
    routines_.clear();
    spareRoutines_.clear();
    // Reverse order of recording. If the constructor of extension A asks for B, B is recorded
    // first, so A is destroyed while B still exists.
    for (auto it = extensionOrder_.rbegin(); it != extensionOrder_.rend(); ++it)
        extensions_.erase(*it);
    persistent_.reset();
    if (g_current == this)
        g_current = previous_;
}

World* World::Current() {
    return g_current;
}

// ---- scenes ----

Scene& World::CreateScene(std::string name, std::string path) {
    auto s = std::make_unique<Scene>(*this, std::move(name), std::move(path));
    s->live_ = true;
    Scene& ref = *s;
    scenes_.push_back(std::move(s));
    if (!active_)
        active_ = &ref;
    return ref;
}

void World::SetActiveScene(Scene& scene) {
    // The persistent scene can't be made active; the request is ignored.
    if (&scene == persistent_.get())
        return;
    active_ = &scene;
}

std::vector<Scene*> World::LoadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_)
        out.push_back(s.get());
    return out;
}

Scene* World::FindScene(std::string_view name) const {
    for (auto& s : scenes_)
        if (s->Name() == name)
            return s.get();
    return nullptr;
}

// Takes ownership of a scene built elsewhere. It is linked to this world, listed and live before
// its objects are activated, so their callbacks can already find it.
Scene& World::AdoptScene(std::unique_ptr<Scene> scene) {
    Scene& ref = *scene;
    scene->world_ = this;
    scenes_.push_back(std::move(scene));
    ref.live_ = true;
    // A copy, since the callbacks run by RefreshActive may change roots_.
    std::vector<SceneObject*> roots = ref.roots_;
    for (SceneObject* r : roots)
        r->RefreshActive();
    if (!active_)
        active_ = &ref;
    return ref;
}

void World::DestroySceneNow(Scene& scene) {
    if (&scene != persistent_.get())
        sceneUnloading_.Raise(scene);
    std::vector<SceneObject*> roots = scene.roots_;
    for (SceneObject* r : roots)
        if (!r->freePending_)
            DestroyImmediate(*r, true);
    Sweep();
    if (&scene == persistent_.get())
        return;
    // Cleared before the scene is freed, so active_ never points at a dead scene; the first
    // remaining scene takes over below, or none if the list is empty.
    if (active_ == &scene)
        active_ = nullptr;
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& p) { return p.get() == &scene; });
    if (it != scenes_.end()) {
        // Taken out of the list before it is destroyed, so scenes_ has no null or dying entry
        // while the Scene destructor runs.
        std::unique_ptr<Scene> owned = std::move(*it);
        scenes_.erase(it);
        owned.reset();
    }
    if (!active_ && !scenes_.empty())
        active_ = scenes_.front().get();
}

// Cuts the world's ties to a scene without running OnDisable or OnDestroy. It must be called while
// the components are still allocated, because the final erase reads their freePending_ flags.
void World::ForgetScene(Scene& s) {
    for (auto& o : s.objects_) {
        o->freePending_ = true;
        o->Invalidate();
        for (auto& c : o->components_) {
            c->freePending_ = true;
            c->Invalidate();
            StopRoutinesOf(*c);
        }
    }
    std::erase_if(components_, [](Component* c) { return c->freePending_; });
}

// ---- components and destruction ----

void World::RegisterComponent(Component& c) {
    // The list does not own its entries. Its order sets the order of Start, Update and LateUpdate.
    components_.push_back(&c);
}

// Only collects; the callers do the invalidating. Parents come before children: A with children B
// and D, where B has child C, gives A, B, C, D.
static void InvalidateTree(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.GetTransform().Children())
        InvalidateTree(c->Object(), out);
}

// The whole tree is invalidated and its routines stop at once, while OnDisable, OnDestroy and
// freeing wait for FlushDestroyed. Only the root is queued, since DestroyImmediate collects the
// tree again.
void World::ScheduleDestroy(SceneObject& o) {
    std::vector<SceneObject*> tree;
    InvalidateTree(o, tree);
    for (SceneObject* x : tree) {
        for (auto& c : x->components_) {
            StopRoutinesOf(*c);
            c->Invalidate();
        }
        x->GetTransform().Invalidate();
        x->Invalidate();
    }
    destroyObjects_.push_back(&o);
}

void World::ScheduleDestroy(Component& c) {
    StopRoutinesOf(c);
    c.Invalidate();
    destroyComponents_.push_back(&c);
}

// Works in passes over the whole tree: every OnDisable comes before the first OnDestroy, and
// marking comes last. Nothing is freed here, so the pointers in tree stay usable until a Sweep.
void World::DestroyImmediate(SceneObject& root, bool callbacks) {
    if (root.freePending_)
        return;
    std::vector<SceneObject*> tree;
    InvalidateTree(root, tree);
    if (callbacks) {
        // Indexes and a fresh size on each turn, because a callback may add components to the
        // object.
        for (SceneObject* o : tree)
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (c->enabledCalled_ && !c->freePending_) {
                    // Cleared before the call, so a nested destruction started by OnDisable does
                    // not deliver it twice. destroyCalled_ below works the same way.
                    c->enabledCalled_ = false;
                    c->OnDisable();
                }
            }
        for (SceneObject* o : tree)
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                // A component that never awoke gets no OnDestroy.
                if (c->awoken_ && !c->destroyCalled_ && !c->freePending_) {
                    c->destroyCalled_ = true;
                    c->OnDestroy();
                }
            }
    }
    // Only the root is unlinked; its descendants go together with it.
    root.GetTransform().DetachFromParentList();
    for (SceneObject* o : tree) {
        o->activeInHierarchy_ = false;
        o->freePending_ = true;
        for (auto& c : o->components_) {
            StopRoutinesOf(*c);
            c->freePending_ = true;
            c->Invalidate();
        }
        o->GetTransform().Invalidate();
        o->Invalidate();
    }
}

// Destroys one component while its object stays. FlushDestroyed calls it for components that
// ScheduleDestroy has already invalidated; the memory goes in the next Sweep.
void World::DestroyComponentNow(Component& c) {
    if (c.freePending_)
        return;
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
    if (c.awoken_ && !c.destroyCalled_) {
        c.destroyCalled_ = true;
        c.OnDestroy();
    }
    StopRoutinesOf(c);
    c.freePending_ = true;
}

void World::DestroyNow(SceneObject& o) {
    DestroyImmediate(o, true);
    Sweep();
}

// The raw pointer lists must be purged first, since their predicates read objects and components
// that the scene sweep then frees.
void World::Sweep() {
    std::erase_if(destroyObjects_, [](SceneObject* o) { return o->freePending_; });
    // A queued component also goes when its object is dying, because the object owns it.
    std::erase_if(destroyComponents_, [](Component* c) { return c->freePending_ || c->Object().freePending_; });
    std::erase_if(components_, [](Component* c) { return c->freePending_; });
    // Components destroyed on their own (object stays).
    auto sweepObject = [](SceneObject& o) {
        std::erase_if(o.components_, [](const std::unique_ptr<Component>& c) { return c->freePending_; });
    };
    auto sweepScene = [&](Scene& s) {
        // Objects marked for freeing take their components with them, so only the surviving ones
        // need their component lists swept.
        for (auto& o : s.objects_)
            if (!o->freePending_)
                sweepObject(*o);
        std::erase_if(s.objects_, [](const std::unique_ptr<SceneObject>& o) { return o->freePending_; });
    };
    for (auto& s : scenes_)
        sweepScene(*s);
    if (persistent_)
        sweepScene(*persistent_);
}

void World::FlushDestroyed() {
    // Callbacks may destroy more; repeat until nothing is left.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        // The queue is moved out, so destructions requested by callbacks land in a fresh one for
        // the next turn. The clear matters because a moved-from vector has unspecified contents.
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        // Components go before objects. If both were queued, the component gets its callbacks here
        // and is marked, so DestroyImmediate skips its callbacks later.
        for (Component* c : comps)
            if (!c->Object().freePending_)
                DestroyComponentNow(*c);
        auto objs = std::move(destroyObjects_);
        destroyObjects_.clear();
        for (SceneObject* o : objs)
            DestroyImmediate(*o, true);
        Sweep();
    }
}

// ---- routines ----

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
    // A routine that has already finished gives an empty handle without a warning, even if the
    // owner is inactive.
    if (routine.Done())
        return {};
    if (!owner.Alive() || !owner.object_ || !owner.Object().ActiveInHierarchy()) {
        LogWarning("StartRoutine: '" + (owner.object_ ? owner.Name() : std::string("?")) +
                   "' is inactive or destroyed; the routine is dropped");
        return {};
    }
    if (spareRoutines_.empty()) {
        // A few at once: a new peak of routines running together is met once, not once per routine.
        for (int i = 0; i < 8; ++i)
            spareRoutines_.push_back(std::make_unique<RoutineEntry>());
    }
    std::unique_ptr<RoutineEntry> e = std::move(spareRoutines_.back());
    spareRoutines_.pop_back();
    *e = RoutineEntry{};
    // Ids are not reused although entries are. If the entry of routine 5 is recycled for routine
    // 9, a leftover handle to 5 matches nothing.
    e->id = nextRoutine_++;
    e->owner = &owner;
    e->ownerRef = Ref<Component>(&owner);
    e->routine = std::move(routine);
    const RoutineHandle h{e->id};
    routines_.push_back(std::move(e));
    return h;
}

// A running routine is only flagged, as destroying its frame from inside its own body would pull
// the stack from under it. ResumeEntry releases it once control is back.
static void StopEntry(auto& e) {
    if (e.stopped)
        return;
    e.stopped = true;
    if (!e.running)
        e.routine = Routine{};
}

void World::StopRoutine(RoutineHandle h) {
    if (!h)
        return;
    for (auto& e : routines_)
        if (e->id == h.id) {
            StopEntry(*e);
            routinesDirty_ = true;
        }
}

void World::StopRoutinesOf(const Component& owner) {
    for (auto& e : routines_)
        if (e->owner == &owner && !e->stopped) {
            StopEntry(*e);
            routinesDirty_ = true;
        }
}

// Counts entries that are not stopped, including those merely waiting; the running flag plays no
// part.
size_t World::RunningRoutineCount() const {
    size_t n = 0;
    for (auto& e : routines_)
        n += e->stopped ? 0 : 1;
    return n;
}

// Resumes the innermost routine, then climbs through the ones awaiting it. With A awaiting B
// awaiting C, leaf is C; when C finishes, leaf becomes B and B resumes. If B then waits, the climb
// ends and the next pass starts from the current leaf.
void World::ResumeEntry(RoutineEntry& e) {
    e.running = true;
    Routine::Handle top = e.routine.Raw();
    top.promise().leaf.resume();
    // A finished inner routine hands control back to the one awaiting it, without nesting stack frames.
    for (;;) {
        Routine::Handle cur = top.promise().leaf;
        if (!cur.done())
            break;
        Routine::Handle parent = cur.promise().parent;
        if (!parent)
            break;
        top.promise().leaf = parent;
        // The inner routine may have stopped the whole chain in its last stretch, in which case
        // the outer bodies must not continue.
        if (e.stopped)
            break;
        parent.resume();
    }
    e.running = false;
    // Only now is no body of this chain on the stack, so the coroutine can be released.
    if (top.done() || e.stopped) {
        e.stopped = true;
        e.routine = Routine{};
        routinesDirty_ = true;
    }
}

void World::RunRoutines(bool endOfFrame) {
    // Routines started during the pass wait for a later one. The list may reallocate meanwhile,
    // but each entry is allocated separately, so the reference e stays valid.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.stopped)
            continue;
        if (!e.ownerRef) {
            StopEntry(e);
            routinesDirty_ = true;
            continue;
        }
        // The wait that counts is that of the innermost routine; the outer ones are held up by it.
        const WaitState& w = e.routine.Raw().promise().leaf.promise().wait;
        bool ready = false;
        if (endOfFrame) {
            // Step raises endOfFramePass_ just before this pass. In pass 5 a stamp of 4 is ready,
            // while a stamp of 5 has to wait for pass 6, which keeps a loop of such waits to one
            // turn per frame.
            ready = w.kind == WaitKind::EndOfFrame && w.stamp < endOfFramePass_;
        } else if (w.stamp < frame_) {
            switch (w.kind) {
            case WaitKind::Seconds:
                // The small tolerance absorbs rounding in the summed clock: with until at 1.0, a
                // clock at 0.9999995 is enough.
                ready = now_ + 1e-6 >= w.until;
                break;
            case WaitKind::Realtime:
                // Realtime follows the sum of unscaled step lengths, not the wall clock.
                ready = unscaledNow_ + 1e-6 >= w.until;
                break;
            case WaitKind::NextFrame:
                ready = true;
                break;
            case WaitKind::Predicate:
                ready = !w.predicate || w.predicate();
                break;
            case WaitKind::Operation:
                ready = !w.operationRef || w.operationRef->IsDone();
                break;
            // EndOfFrame waits land here in the normal pass and stay unready until the
            // end-of-frame one.
            default:
                break;
            }
        }
        if (ready && !e.stopped)
            ResumeEntry(e);
    }
    CompactRoutines();
}

void World::CompactRoutines() {
    if (!routinesDirty_)
        return;
    // Finished entries are kept (a few) for the next routines, so starting one makes no allocation once warm.
    std::size_t kept = 0;
    // Packs the surviving entries to the front in their old order: a, stopped b, c becomes a, c. A
    // stopped entry whose body is still on the stack is kept too; ResumeEntry sets the dirty flag
    // again when it returns.
    for (auto& e : routines_) {
        if (!(e->stopped && !e->running))
            routines_[kept++] = std::move(e);
        else if (spareRoutines_.size() < kKeptRoutines) {
            // A parked entry must not keep a coroutine frame or an owner reference.
            e->routine = Routine{};
            e->ownerRef = {};
            spareRoutines_.push_back(std::move(e));
        }
    }
    routines_.resize(kept);
    routinesDirty_ = false;
}

// ---- hooks ----

World::HookId World::AddPhaseHook(FramePhase phase, std::function<void(World&)> fn) {
    const HookId id = nextHook_++;
    hooks_.push_back({id, phase, std::move(fn)});
    return id;
}

// Only marks the hook, so a hook may remove itself while it runs. Step erases marked hooks at its
// end.
void World::RemovePhaseHook(HookId id) {
    for (auto& h : hooks_)
        if (h.id == id)
            h.removed = true;
}

void World::RunHooks(FramePhase phase) {
    const size_t n = hooks_.size();
    for (size_t i = 0; i < n; ++i) {
        if (hooks_[i].removed || hooks_[i].phase != phase)
            continue;
        hooks_[i].fn(*this);
    }
}

// ---- the frame ----

void World::RunPendingStarts() {
    // A component that is inactive or disabled stays pending and is looked at again on each step.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->started_ || !c->awoken_ || !c->IsActiveAndEnabled())
            continue;
        c->started_ = true;
        c->Start();
    }
}

void World::RunUpdates(bool late) {
    // Needs components_ not to shrink during the loop; deferred destruction leaves the list alone
    // until FlushDestroyed. Components without Start yet are skipped, so Start precedes the first
    // Update.
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c->started_ || !c->IsActiveAndEnabled())
            continue;
        if (late)
            c->LateUpdate();
        else
            c->Update();
    }
}

// Does not compare with the old state, so a repeated call notifies again. Inactive components hear
// of it too, provided they are alive and awoken.
void World::SetPaused(bool paused) {
    paused_ = paused;
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c->Alive() && c->awoken_)
            c->OnApplicationPause(paused);
    }
    if (PauseHook())
        PauseHook()(paused);
}

// Returning the old hook lets the caller restore or chain it; an empty function switches the hook
// off.
std::function<void(bool paused)> World::SetPauseHook(std::function<void(bool paused)> hook) {
    return std::exchange(PauseHook(), std::move(hook));
}

void World::Step(float dt) {
    World* saved = g_current;
    g_current = this;
    // Raised before anything else runs, so the first step is frame 1.
    ++frame_;
    LogHistory::NextFrame();
    unscaledDelta_ = dt;
    // With dt 0.02 and scale 0.5 the game clock gains 0.01 and the unscaled clock 0.02. A scale
    // changed during the step counts from the next one.
    deltaTime_ = dt * timeScale_;
    now_ += deltaTime_;
    unscaledNow_ += dt;

    InputQueue::BeginFrame();
    const auto& events = InputQueue::FrameEvents();
    Keys::BeginFrame(events);
    // Handled in arrival order before the Input hooks run. Quit only sets a flag, and the step
    // carries on to its end.
    for (const InputEvent& e : events) {
        if (e.type == InputEvent::Type::Pause)
            SetPaused(true);
        else if (e.type == InputEvent::Type::Resume)
            SetPaused(false);
        else if (e.type == InputEvent::Type::Quit)
            RequestQuit();
    }
    RunHooks(FramePhase::Input);
    MainQueue::AdvanceFrameClock(dt);
    MainQueue::Drain();
    RunHooks(FramePhase::SceneLoads);
    RunPendingStarts();
    if (!launched_) {
        // The resume notice that a launch delivers, once.
        launched_ = true;
        // Goes straight to the components, so paused_ and the pause hook are untouched.
        const size_t n = components_.size();
        for (size_t i = 0; i < n; ++i)
            if (components_[i]->Alive() && components_[i]->awoken_)
                components_[i]->OnApplicationPause(false);
    }
    RunUpdates(false);
    RunRoutines(false);
    RunHooks(FramePhase::Tweens);
    RunUpdates(true);
    RunHooks(FramePhase::VisibilityChanges);
    RunHooks(FramePhase::PhysicsSync);
    RunHooks(FramePhase::Draw);
    ++endOfFramePass_;
    RunRoutines(true);
    RunHooks(FramePhase::EndOfFrame);
    // Last, so objects scheduled for destruction earlier in the step stay allocated while the
    // phases above walk their lists.
    FlushDestroyed();
    std::erase_if(hooks_, [](const Hook& h) { return h.removed; });
    g_current = saved ? saved : this;
}

// ---- Time ----

float Time::DeltaTime() {
    // Without a world the clocks read zero and the time scale reads 1.
    return g_current ? g_current->DeltaTime() : 0.f;
}
float Time::UnscaledDeltaTime() {
    return g_current ? g_current->UnscaledDeltaTime() : 0.f;
}
double Time::Now() {
    return g_current ? g_current->Now() : 0.0;
}
double Time::UnscaledNow() {
    return g_current ? g_current->UnscaledNow() : 0.0;
}
double Time::RealNow() {
    // Independent of any world and its time scale; the steady clock does not jump when the system
    // time is changed.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_processStart).count();
}
uint64_t Time::FrameCount() {
    return g_current ? g_current->FrameCount() : 0;
}
float Time::TimeScale() {
    return g_current ? g_current->TimeScale() : 1.f;
}
void Time::SetTimeScale(float s) {
    if (g_current)
        g_current->SetTimeScale(s);
}

} // namespace engine
