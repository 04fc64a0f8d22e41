/*
 * Runs the life of scene objects: creation, activation, component callbacks, moves between scenes
 * and requests for destruction. Activity is cached in activeInHierarchy_ and flows downwards:
 * RefreshActive derives it from the object's own flag and its parent's cached flag, delivers the
 * callbacks, then visits the children. An object must therefore be linked to its parent or scene
 * before it is refreshed. Ownership stays with the scene, and the actual work of destruction goes
 * to the current World.
 */
#include "engine/core/scene_object.h"

#include <algorithm>
#include <cassert>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// The type is written engine::Scene because the member function Scene() hides the plain name
// inside this class. The scene is only noted here; Adopt and AttachInitial do the placing.
SceneObject::SceneObject(std::string name, engine::Scene* scene)
    : name_(std::move(name)), scene_(scene), transform_(*this) {}

SceneObject::~SceneObject() {
    // Components go while transform_ is still valid; left to implicit member destruction, they
    // would go after Invalidate.
    components_.clear();
    transform_.Invalidate();
}

std::string SceneObject::Path() const {
    std::string p = name_;
    for (const Transform* t = transform_.Parent(); t; t = t->Parent())
        p = t->Object().Name() + "/" + p;
    return p;
}

// Reads the parent's cached flag, not its whole chain, so a parent has to be refreshed before its
// children. A root depends on its scene being live, and an object without a scene is never active.
bool SceneObject::ParentActive() const {
    if (held_)
        return false;
    if (const Transform* p = transform_.Parent())
        return p->Object().activeInHierarchy_;
    return scene_ && scene_->Live();
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    RefreshActive();
}

void SceneObject::RefreshActive() {
    // If the result is unchanged the subtree is left alone, since children depend only on this
    // cached flag. Turning on an object under an inactive parent thus stores activeSelf_ and ends
    // here.
    const bool want = activeSelf_ && Alive() && ParentActive();
    if (want == activeInHierarchy_)
        return;
    // Stored before any callback runs, so callbacks see the new state and a component they add to
    // an activated object is woken at once by AddComponent.
    activeInHierarchy_ = want;
    World* world = World::Current();
    if (want) {
        // By index, because Awake or OnEnable may add components and reallocate the list. Those
        // newcomers are reached here too, but their flags are already set, so they get no second
        // call.
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (!c->Alive())
                continue;
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            // Asked again after Awake, which may have destroyed or disabled the component or
            // deactivated the object. enabledCalled_ pairs each OnEnable with one OnDisable.
            if (c->Alive() && c->enabled_ && activeInHierarchy_ && !c->enabledCalled_) {
                c->enabledCalled_ = true;
                c->OnEnable();
            }
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            // Alive() is not asked: a destroyed component that had OnEnable still gets its
            // OnDisable unless freePending_ is set.
            if (c->enabledCalled_ && !c->freePending_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
            if (world)
                world->StopRoutinesOf(*c);
        }
    }
    // Children follow; a callback above may have changed this object's state again, so ask it afresh.
    // The children are listed first on one stack shared by the nested calls (by index: it may grow meanwhile),
    // so a change of activity makes no allocation once the stack is big enough.
    static std::vector<Transform*> pending;
    // With three children at base 0, the slots are 0 to 2; a nested call for the first child
    // starts at 3 and shrinks the stack back to 3 before the second is visited.
    const std::size_t base = pending.size();
    const auto& children = transform_.Children();
    pending.insert(pending.end(), children.begin(), children.end());
    const std::size_t end = pending.size();
    for (std::size_t i = base; i < end; ++i)
        pending[i]->Object().RefreshActive();
    pending.resize(base);
}

// Changes ownership and scene_ only. The caller takes the top object out of the old root list
// before this call and links it to its new place afterwards.
void SceneObject::MoveToScene(engine::Scene& target) {
    std::vector<SceneObject*> subtree{this};
    // The list grows while it is walked, so it ends up holding every level of the subtree, parents
    // before children.
    for (size_t i = 0; i < subtree.size(); ++i)
        for (Transform* c : subtree[i]->transform_.Children())
            subtree.push_back(&c->Object());
    for (SceneObject* o : subtree) {
        engine::Scene* from = o->scene_;
        if (from == &target)
            continue;
        std::unique_ptr<SceneObject> owned = from ? from->Release(*o) : nullptr;
        if (owned)
            target.Adopt(std::move(owned));
        o->scene_ = &target;
    }
}

// Expects an object with no parent and no place in a root list yet, as nothing is detached first.
// The local pose is kept as it is and so becomes relative to the parent, unlike the default of
// SetParent.
void SceneObject::AttachInitial(Transform* parent) {
    if (parent) {
        transform_.parent_ = parent;
        parent->children_.push_back(&transform_);
    } else if (scene_) {
        scene_->AddRoot(*this);
    }
    transform_.MarkDirty();
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.object_ = this;
    components_.push_back(std::move(component));
    if (World* w = World::Current())
        w->RegisterComponent(c);
    // On an inactive object both calls wait until RefreshActive first activates it. The flags are
    // set before the calls so that a nested refresh cannot repeat them.
    if (activeInHierarchy_ && Alive()) {
        c.awoken_ = true;
        c.Awake();
        if (c.Alive() && c.enabled_ && activeInHierarchy_ && !c.enabledCalled_) {
            c.enabledCalled_ = true;
            c.OnEnable();
        }
    }
    return c;
}

SceneObject& SceneObject::InertHolder() {
    // Made on first use and never freed, so references to it hold until the program ends.
    static SceneObject* const holder = [] {
        auto* o = new SceneObject("(missing)", nullptr);
        o->activeSelf_ = false;
        o->GetTransform().Invalidate();
        o->Invalidate();
        return o;
    }();
    return *holder;
}

Component& SceneObject::AttachInert(std::unique_ptr<Component> component) {
    SceneObject& holder = InertHolder();
    Component& c = *component;
    c.object_ = &holder;
    c.enabled_ = false;
    c.Invalidate();
    // Put straight into the list, because AddComponent would register it with the world.
    holder.components_.push_back(std::move(component));
    return c;
}

void SceneObject::RemoveComponent(Component& component) {
    Destroy(component);
}

std::vector<Component*> SceneObject::Components() const {
    std::vector<Component*> out;
    for (auto& c : components_)
        if (c->Alive())
            out.push_back(c.get());
    return out;
}

void Destroy(SceneObject& object) {
    if (!object.Alive())
        return;
    if (World* w = World::Current())
        w->ScheduleDestroy(object);
}

void Destroy(Component& component) {
    if (!component.Alive())
        return;
    if (World* w = World::Current())
        w->ScheduleDestroy(component);
}

SceneObject& CreateObject(std::string name, Transform* parent) {
    World* w = World::Current();
    assert(w && "CreateObject needs a World");
    // Without a parent there must be an active scene, as the result is used unchecked.
    Scene* scene = parent ? parent->Object().Scene() : w->ActiveScene();
    auto owned = std::make_unique<SceneObject>(std::move(name), scene);
    SceneObject& o = *owned;
    scene->Adopt(std::move(owned));
    o.AttachInitial(parent);
    // Comes after placement, since the flag is read from the parent or scene. Components added
    // later to an active object then wake immediately.
    o.RefreshActive();
    return o;
}

void KeepAcrossLoads(SceneObject& object) {
    World* w = World::Current();
    if (!w || !object.Alive())
        return;
    Transform& t = object.GetTransform();
    if (t.Parent()) {
        LogWarning("KeepAcrossLoads: '" + object.Name() + "' is not a root object; keeping its root");
        KeepAcrossLoads(t.Root().Object());
        return;
    }
    Scene& p = w->PersistentScene();
    if (object.Scene() == &p)
        return;
    // Must precede MoveToScene, which changes Scene(); afterwards the old scene could no longer be
    // reached through the object and would keep it as a root.
    if (object.Scene())
        object.Scene()->RemoveRoot(object);
    object.MoveToScene(p);
    p.AddRoot(object);
}

SceneObject* FindObject(std::string_view path, bool includeInactive) {
    World* w = World::Current();
    if (!w)
        return nullptr;
    std::vector<Scene*> order;
    if (w->ActiveScene())
        order.push_back(w->ActiveScene());
    for (Scene* s : w->LoadedScenes())
        if (s != w->ActiveScene())
            order.push_back(s);
    order.push_back(&w->PersistentScene());
    for (Scene* s : order)
        if (SceneObject* o = s->Find(path, includeInactive))
            return o;
    return nullptr;
}

} // namespace engine
