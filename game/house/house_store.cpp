/*
 * Turns the live objects of house scenes into a plain snapshot and back. The constructor reads the
 * saved file first, then listens for scene loads, unloads and the end of each frame. A load
 * indexes the scene by path and puts its saved entry back through Apply; an unload, a pause or a
 * counted change leads through Capture into house_, which Submit serialises for the writer thread.
 * house_ and the scene indexes stay on the main thread, while mutex_ guards the waiting document,
 * the stop and writing flags and the results of finished writes.
 */
#include "game/house/house_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/data/content.h"
#include "engine/data/file_io.h"
#include "engine/data/scenes.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite_renderer.h"
#include "game/play/arm.h"
#include "game/play/draggable.h"
#include "game/play/house_changes.h"
#include "game/play/image_collection.h"
#include "game/play/markers.h"
#include "game/play/mouth.h"
#include "game/play/opneable.h"
#include "game/play/progress.h"
#include "game/play/switch.h"
#include "game/shell/transition.h"

using engine::SceneObject;
using engine::Transform;
using engine::Vec3;

HouseStore* HouseStore::Instance = nullptr;

namespace {

constexpr size_t kMaxFileBytes = engine::kMaxDataFileBytes;
// Frames after a load whose changes are the scene settling (first-frame falls, switches showing their state).
constexpr int kSettleFrames = 2;
// How far outside everything the house draws an item may rest before its saved place counts as absurd.
constexpr float kHouseMargin = 0.5f;

// Visits the object before its children, depth first. Nothing here tests whether an object is
// active, so switched-off ones are visited too; the indexes need them, because a saved item may be
// inactive.
void EachObject(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
    fn(o);
    Transform& t = o.GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i)
        EachObject(t.GetChild(i)->Object(), fn);
}

void EachObject(const engine::Scene& scene, const std::function<void(SceneObject&)>& fn) {
    for (SceneObject* r : scene.RootObjects())
        if (r->Alive())
            EachObject(*r, fn);
}

// One component of the five kinds is enough. Scenes without any are neither indexed nor saved, so
// menus leave no entry in the file.
bool IsHouseScene(const engine::Scene& scene) {
    bool found = false;
    EachObject(scene, [&](SceneObject& o) {
        found = found || o.GetComponent<Draggable>() || o.GetComponent<Opneable>() || o.GetComponent<Switch>() ||
                o.GetComponent<ImageCollection>() || o.GetComponent<Progress>();
    });
    return found;
}

// Walks up from o and stops before root, so root's own name is left out: for root Doll and object
// Doll/Head/Hat the result is "Head/Hat". For root itself it is empty, which FindBelow turns back
// into root.
std::string RelativePath(const SceneObject& root, const SceneObject& o) {
    std::string p;
    for (const Transform* t = &o.GetTransform(); t && t != &root.GetTransform(); t = t->Parent())
        p = p.empty() ? t->Object().Name() : t->Object().Name() + "/" + p;
    return p;
}

SceneObject* FindBelow(SceneObject& root, const std::string& relative) {
    if (relative.empty())
        return &root;
    Transform* t = root.GetTransform().Find(relative);
    return t ? &t->Object() : nullptr;
}

// Everything the house draws or stands on that is not carried about.
struct Bounds {
    // False until the first point arrives. The zeros in the corners are placeholders and must not
    // be merged with real points, or the box would always reach the origin.
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    void Add(float x, float y) {
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
            return;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    bool Contains(Vec3 p) const {
        // An empty box accepts every point, since a scene that gave no bounds offers nothing to
        // judge by. Otherwise the edges are widened by the margin: with x1 = 5, an item at 5.4 is
        // accepted and one at 5.6 is refused.
        return !any || (p.x >= x0 - kHouseMargin && p.x <= x1 + kHouseMargin && p.y >= y0 - kHouseMargin &&
                        p.y <= y1 + kHouseMargin);
    }
};

Bounds HouseBounds(const engine::Scene& scene) {
    Bounds b;
    EachObject(scene, [&](SceneObject& o) {
        // Looks at the parents as well, so the sprites and colliders of a draggable's parts are
        // left out too. Movable things must not widen the area that their own places are checked
        // against.
        if (o.GetComponentInParent<Draggable>())
            return;
        engine::Rect r;
        if (auto* s = o.GetComponent<engine::SpriteRenderer>(); s && s->WorldBounds(r)) {
            b.Add(r.x, r.y);
            b.Add(r.x + r.width, r.y + r.height);
        }
        if (auto* c = o.GetComponent<engine::BoxCollider2D>()) {
            const engine::Vec2 half = c->Size() * 0.5f, at = c->Offset();
            // Transforms the four corners one by one instead of the centre and size, so a rotated
            // or scaled collider still adds its true extent in world space.
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) {
                    const Vec3 p = o.GetTransform().TransformPoint({at.x + sx * half.x, at.y + sy * half.y, 0});
                    b.Add(p.x, p.y);
                }
        }
    });
    return b;
}

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vec3 V(const std::array<float, 3>& a) {
    return {a[0], a[1], a[2]};
}

} // namespace

// ---- life ----

HouseStore::HouseStore(engine::World& world, double writeGapSeconds) : world_(world), writeGap_(writeGapSeconds) {
    Instance = this;
    path_ = (std::filesystem::path(engine::DataDir()) / "house.json").string();
    backupPath_ = path_ + ".bak";
    const std::string lockPath = path_ + ".lock";
#ifndef __EMSCRIPTEN__
    if (engine::EnsureDataDir()) {
        // The descriptor stays open for the life of the store, because the lock belongs to it:
        // closing it, or the end of the process, releases the lock. No stale lock survives a
        // crash, even though the lock file itself remains.
        lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // LOCK_NB makes a lock held elsewhere fail at once instead of stalling the start. This run
        // then drops its descriptor and sets readOnly_, which makes Submit return before it
        // writes.
        if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(lockFd_);
            lockFd_ = -1;
            readOnly_ = true;
            engine::Log("House: " + lockPath +
                        " is held by another run; this one shows the saved house but does not "
                        "save it");
        }
        // Temporary files of a run killed while saving; holding the lock, this run is the only one that saves.
        if (!readOnly_) {
            std::error_code ec;
            const std::string stem = std::filesystem::path(path_).filename().string() + ".tmp";
            for (const auto& e : std::filesystem::directory_iterator(engine::DataDir(), ec))
                if (e.path().filename().string().starts_with(stem))
                    std::filesystem::remove(e.path(), ec);
        }
    }
#endif
    // Must come before the subscriptions and the loop below, since OnSceneLoaded restores from
    // house_.
    LoadFile();
    loadedToken_ = world_.SceneLoaded().Subscribe([this](engine::Scene& s, engine::LoadMode) { OnSceneLoaded(s); });
    unloadingToken_ = world_.SceneUnloading().Subscribe([this](engine::Scene& s) { OnSceneUnloading(s); });
    hook_ = world_.AddPhaseHook(engine::FramePhase::EndOfFrame, [this](engine::World&) { EndOfFrame(); });
    // Scenes already there (a load before the store existed) are indexed as they are now.
    for (engine::Scene* s : world_.LoadedScenes())
        OnSceneLoaded(*s);
}

HouseStore::~HouseStore() {
    // The callbacks capture this, so they are removed before anything is torn down. Nothing is
    // captured here: only a document already handed to Submit is still written, so a caller
    // wanting the latest state saved calls SaveNow first.
    world_.RemovePhaseHook(hook_);
    world_.SceneLoaded().Unsubscribe(loadedToken_);
    world_.SceneUnloading().Unsubscribe(unloadingToken_);
    {
        std::unique_lock lock(mutex_);
        // Set under the mutex so that the worker cannot miss it between testing its wait condition
        // and going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join(); // the worker writes what is still pending before it ends
    // Released only after the worker has ended, so another run cannot get the lock while this one
    // is still writing.
    if (lockFd_ >= 0)
        ::close(lockFd_);
    // Another store may have taken over Instance since; its pointer must not be cleared.
    if (Instance == this)
        Instance = nullptr;
}

// ---- the file ----

void HouseStore::LoadFile() {
    engine::RemoveStaleTemporaries(path_);
    engine::RemoveStaleTemporaries(backupPath_);
    const engine::FileRead file = engine::ReadRegularFile(path_, kMaxFileBytes);
    // A missing file is not treated as damage, so the backup is left alone and house_ stays empty.
    // diskIsGood_ also stays false, as there is no earlier file to keep.
    if (file.status == engine::FileRead::Status::Missing)
        return; // a first run
    std::string error = file.reason;
    HouseSnapshot parsed;
    if (file.ok() && ParseHouse(file.text, parsed, error)) {
        house_ = std::move(parsed);
        // Lets the first save of this run turn the file just read into the backup. On the backup
        // route below the flag stays false, so the unreadable main file cannot replace the backup
        // that was just used.
        diskIsGood_ = true;
        lastWritten_ = house_.generation;
    } else {
        engine::LogError("House: " + path_ + ": " + error + "; trying the backup");
        if (!LoadBackup())
            return;
        house_ = *backup_;
    }
    // A new start: what was eaten or thrown away is given back, so the scene's layout places it again.
    for (auto& entry : house_.scenes) {
        auto& scene = entry.second; // not a structured binding: the browser build's compiler cannot capture one
        // Hands go first, because the test looks up the lost items that the next statement
        // removes. In the other order a hand would keep naming an item that no longer has an
        // entry.
        std::erase_if(scene.hands, [&](const auto& h) {
            return std::any_of(scene.items.begin(), scene.items.end(),
                               [&](const SavedItem& i) { return i.lost && i.path == h.second; });
        });
        std::erase_if(scene.items, [](const SavedItem& i) { return i.lost; });
    }
}

bool HouseStore::LoadBackup() {
    // The backup is read at most once per store, and the outcome is remembered whether it was good
    // or bad. Later calls return the same answer without reading or logging again.
    if (!backupTried_) {
        backupTried_ = true;
        const engine::FileRead file = engine::ReadRegularFile(backupPath_, kMaxFileBytes);
        std::string error = file.reason;
        HouseSnapshot parsed;
        if (file.ok() && ParseHouse(file.text, parsed, error))
            backup_ = std::move(parsed);
        else
            engine::LogError("House: " + backupPath_ + ": " + error + "; using the scene's layout");
    }
    return backup_.has_value();
}

// ---- scenes ----

void HouseStore::OnSceneLoaded(engine::Scene& scene) {
    if (scene.IsPersistent() || !IsHouseScene(scene))
        return;
    SceneIndex index;
    index.name = scene.Name();
    EachObject(scene, [&](SceneObject& o) {
        std::string p = o.Path();
        if (auto* c = o.GetComponent<Draggable>())
            index.draggables.emplace_back(c);
        if (auto* c = o.GetComponent<Arm>())
            index.arms.emplace_back(c, p);
        if (auto* c = o.GetComponent<Opneable>())
            index.openables.emplace_back(c, p);
        if (auto* c = o.GetComponent<Switch>())
            index.switches.emplace_back(c, p);
        if (auto* c = o.GetComponent<ImageCollection>())
            index.images.emplace_back(c, p);
        if (auto* c = o.GetComponent<Progress>())
            index.progress.emplace_back(c, p);
        // Both maps hold the path as it is at load, before Apply moves anything. pathOf takes its
        // copy first because the next line moves p away.
        index.pathOf[&o] = p;
        // emplace keeps the first object when two share a path, so a lookup by that path finds the
        // one met first in the walk.
        index.byPath.emplace(std::move(p), engine::Ref<SceneObject>(&o));
    });
    auto it = house_.scenes.find(index.name);
    // A false result means that nothing in the scene was touched, so the backup's entry can be
    // tried on the same untouched layout. If that fails as well, the entry stays erased and the
    // layout stands.
    if (it != house_.scenes.end() && !Apply(index, it->second, path_)) {
        house_.scenes.erase(it);
        if (LoadBackup()) {
            auto b = backup_->scenes.find(index.name);
            if (b != backup_->scenes.end() && Apply(index, b->second, backupPath_))
                house_.scenes[index.name] = b->second;
        }
    }
    // The scene that NewHouse asked for is back, so it may be captured again.
    if (forget_ == index.name)
        forget_.clear();
    index.scene = &scene;
    scenes_[scene.Handle()] = std::move(index);
    // Restarts the count on each load, so a scene loaded while another is settling also gets its
    // full two frames.
    settleFrames_ = kSettleFrames;
}

void HouseStore::OnSceneUnloading(engine::Scene& scene) {
    auto it = scenes_.find(scene.Handle());
    if (it == scenes_.end())
        return;
    // The objects are still there at this point, so this is the last chance to read them. The
    // result stays in house_ for a later return to the scene, and changed_ makes EndOfFrame write
    // it to disk.
    if (forget_ != it->second.name) {
        Capture(it->second, house_.scenes[it->second.name]);
        changed_ = true;
    }
    scenes_.erase(it);
}

// Gives the path from load time even after an object has been moved under another parent. That
// matters because Apply runs on a freshly loaded layout: a cup now in a hand must be saved under
// its old shelf path to be found again. Objects made since the load have no entry and get their
// present path; null gives an empty string, meaning no parent.
std::string HouseStore::IdentityOf(const SceneIndex& index, const SceneObject* o) const {
    if (!o)
        return {};
    auto it = index.pathOf.find(o);
    return it != index.pathOf.end() ? it->second : o->Path();
}

void HouseStore::Capture(const SceneIndex& index, SavedScene& out) const {
    // The entry is rebuilt from nothing, so destroyed objects drop out and repeated captures into
    // the same entry do not pile up.
    out.items.clear();
    out.hands.clear();
    out.openables.clear();
    out.switches.clear();
    out.images.clear();
    out.progress.clear();
    // Items in the hierarchy's present order, so that re-parenting them in turn keeps their sibling order.
    std::vector<std::pair<std::vector<int>, Draggable*>> order;
    order.reserve(index.draggables.size());
    for (const engine::Ref<Draggable>& ref : index.draggables)
        if (Draggable* d = ref.Get()) {
            std::vector<int> key;
            // The key lists sibling indexes from the root down. Compared element by element, {0,2}
            // sorts before {0,2,1}, and that before {0,3}, so a parent comes before the items on
            // it and siblings keep their order.
            for (const Transform* t = &d->GetTransform(); t; t = t->Parent())
                key.push_back(t->GetSiblingIndex());
            std::reverse(key.begin(), key.end());
            order.emplace_back(std::move(key), d);
        }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, d] : order) {
        SceneObject& o = d->Object();
        {
            const Draggable::RestingPlace place = d->Resting();
            SavedItem item;
            item.path = IdentityOf(index, &o);
            item.parent = IdentityOf(index, place.parent ? &place.parent->Object() : nullptr);
            // Resting gives a world position; it is stored relative to the resting parent, so
            // Apply can set it as a local pose once the item hangs there. Without a parent the
            // world position is stored as it is.
            const Vec3 local = place.parent ? place.parent->InverseTransformPoint(place.position) : place.position;
            item.position = {local.x, local.y, local.z};
            item.rotation = place.rotation;
            item.scale = {place.scale.x, place.scale.y, place.scale.z};
            item.active = o.ActiveSelf();
            if (place.parent) {
                const SceneObject& p = place.parent->Object();
                if (p.GetComponent<Mouth>())
                    item.active = false; // being eaten: it is gone once the bite ends
                // An item with a parent counts as lost when it is inactive or lies anywhere below
                // a Bin. The mark has no effect on reloading a scene within this run; LoadFile
                // acts on it at the next start.
                item.lost = !item.active || p.GetComponentInParent<Bin>() != nullptr;
            }
            for (engine::SpriteRenderer* r : o.GetComponentsInChildren<engine::SpriteRenderer>(true)) {
                SavedRenderer s;
                s.path = RelativePath(o, r->Object());
                // Layers are stored by name, not by id, so Apply can ask whether a layer still
                // exists and leave the present one if it does not.
                s.layer = engine::SortingLayer::IDToName(d->RestingLayerOf(*r));
                s.order = r->sortingOrder;
                s.mask = static_cast<int>(r->maskInteraction);
                s.color = {r->color.r, r->color.g, r->color.b, r->color.a};
                item.sprites.push_back(std::move(s));
            }
            if (engine::MeshRenderer* m = d->_meshRenderer.Get()) {
                item.hasMesh = true;
                item.meshLayer = engine::SortingLayer::IDToName(d->RestingMeshLayer());
                item.meshOrder = m->sortingOrder;
            }
            if (engine::SkeletonRenderer* s = d->_skeletonRenderer.Get())
                item.skeletonMask = static_cast<int>(s->maskInteraction);
            out.items.push_back(std::move(item));
        }
    }
    for (const auto& [ref, path] : index.arms)
        if (const Arm* arm = ref.Get())
            if (Draggable* held = arm->holdingItem.Get();
                held && !held->IsDragging() && held->GetTransform().Parent() == &arm->GetTransform())
                out.hands.emplace_back(path, IdentityOf(index, &held->Object()));
    for (const auto& [ref, path] : index.openables)
        if (const Opneable* c = ref.Get())
            out.openables.emplace_back(path, c->_open);
    for (const auto& [ref, path] : index.switches)
        if (const Switch* c = ref.Get())
            out.switches.push_back({path, c->currentState, c->lockState});
    for (const auto& [ref, path] : index.images)
        if (const ImageCollection* c = ref.Get())
            out.images.emplace_back(path, c->currentSprite);
    for (const auto& [ref, path] : index.progress)
        if (const Progress* c = ref.Get())
            out.progress.push_back({path, c->currentValue, c->progressDone});
}

bool HouseStore::Apply(const SceneIndex& index, const SavedScene& saved, const std::string& file) {
    // Null covers both a path that is not in the scene and an object that has been destroyed since
    // it was indexed.
    auto find = [&](const std::string& path) -> SceneObject* {
        auto it = index.byPath.find(path);
        return it == index.byPath.end() ? nullptr : it->second.Get();
    };
    const std::string where = "House: " + file + ": " + index.name + ": ";
    // First every place is checked, so a file with an absurd one changes nothing.
    struct Placement {
        const SavedItem* item;
        Draggable* draggable;
        SceneObject* parent;
    };
    std::vector<Placement> placements;
    std::optional<Bounds> bounds;
    // This pass only collects placements. An entry that does not fit the scene is skipped with a
    // warning and leaves the others valid, but a position outside the house refuses the whole
    // scene by returning false.
    for (const SavedItem& item : saved.items) {
        SceneObject* o = find(item.path);
        Draggable* d = o ? o->GetComponent<Draggable>() : nullptr;
        if (!d) {
            engine::LogWarning(where + item.path + " is not a draggable of this scene; skipped");
            continue;
        }
        SceneObject* parent = item.parent.empty() ? nullptr : find(item.parent);
        if (!item.parent.empty() && !parent) {
            engine::LogWarning(where + item.path + ": its parent " + item.parent +
                               " is not in this scene; it keeps its place");
            continue;
        }
        const Transform* layoutParent = o->GetTransform().Parent();
        // A new parent must be able to hold the item: a layer among its Surfaces, a Mouth, an Arm,
        // or something in a Bin. The parent from the layout is accepted without that test, as is
        // no parent for an item that has none in the layout.
        const bool surface = parent && (d->Surfaces.Contains(parent->Layer()) || parent->GetComponent<Mouth>() ||
                                        parent->GetComponent<Arm>() || parent->GetComponentInParent<Bin>());
        if (!surface && (parent ? &parent->GetTransform() : nullptr) != layoutParent) {
            engine::LogWarning(where + item.path + ": " + (item.parent.empty() ? "<none>" : item.parent) +
                               " cannot hold it; it keeps its place");
            continue;
        }
        // Nothing has moved yet, so the parent's transform is still the one from the layout.
        const Vec3 world = parent ? parent->GetTransform().TransformPoint(V(item.position)) : V(item.position);
        // Measured once, and only when a place needs checking, as it walks the whole scene.
        if (!bounds)
            bounds = HouseBounds(*o->Scene());
        // The finite test is needed besides the box: Contains accepts anything when the box is
        // empty, and it never looks at z.
        if (!Finite(world) || !bounds->Contains(world)) {
            engine::LogError(where + item.path + " would rest outside the house at (" + std::to_string(world.x) + ", " +
                             std::to_string(world.y) + "); the file's places are refused");
            return false;
        }
        placements.push_back({&item, d, parent});
    }

    for (const Placement& p : placements) {
        Transform& t = p.draggable->GetTransform();
        // Attached without keeping the world pose, because the next line sets the local one.
        // Following the saved order rebuilds the sibling order that Capture sorted by.
        t.SetParent(p.parent ? &p.parent->GetTransform() : nullptr, false);
        t.SetLocalPose(V(p.item->position), p.item->rotation, V(p.item->scale));
        p.draggable->MarkRestored();
        p.draggable->Object().SetActive(p.item->active);
    }
    for (const auto& [armPath, itemPath] : saved.hands) {
        SceneObject* a = find(armPath);
        SceneObject* i = find(itemPath);
        Arm* arm = a ? a->GetComponent<Arm>() : nullptr;
        Draggable* d = i ? i->GetComponent<Draggable>() : nullptr;
        // Relies on the loop above having moved the item under the arm. An item that was skipped
        // there still has its layout parent, so normally the hand stays empty and a warning is
        // logged.
        if (arm && d && d->GetTransform().Parent() == &a->GetTransform())
            arm->HoldItem(*d);
        else
            engine::LogWarning(where + "the hand " + armPath + " cannot hold " + itemPath + "; skipped");
    }
    // Layers, orders, masks and colours last: holding an item sets its orders, and these are the ones it had.
    for (const Placement& p : placements) {
        SceneObject& o = p.draggable->Object();
        for (const SavedRenderer& s : p.item->sprites) {
            SceneObject* below = FindBelow(o, s.path);
            auto* r = below ? below->GetComponent<engine::SpriteRenderer>() : nullptr;
            if (!r)
                continue;
            if (engine::SortingLayer::Exists(s.layer))
                r->SetSortingLayerName(s.layer);
            r->sortingOrder = s.order;
            r->maskInteraction = static_cast<engine::MaskInteraction>(s.mask);
            r->color = {s.color[0], s.color[1], s.color[2], s.color[3]};
        }
        if (engine::MeshRenderer* m = p.draggable->_meshRenderer.Get(); m && p.item->hasMesh) {
            if (engine::SortingLayer::Exists(p.item->meshLayer))
                m->SetSortingLayerName(p.item->meshLayer);
            m->sortingOrder = p.item->meshOrder;
        }
        if (engine::SkeletonRenderer* s = p.draggable->_skeletonRenderer.Get(); s && p.item->skeletonMask >= 0)
            s->maskInteraction = static_cast<engine::MaskInteraction>(p.item->skeletonMask);
    }

    // Props are matched by path and component. An entry without a match is passed over silently,
    // and the prop keeps its layout state.
    for (const auto& [path, open] : saved.openables)
        if (SceneObject* o = find(path); o && o->GetComponent<Opneable>())
            o->GetComponent<Opneable>()->Restore(open);
    for (const auto& s : saved.switches)
        if (SceneObject* o = find(s.path); o && o->GetComponent<Switch>())
            o->GetComponent<Switch>()->Restore(s.state, s.lock);
    for (const auto& [path, index] : saved.images)
        if (SceneObject* o = find(path); o && o->GetComponent<ImageCollection>())
            o->GetComponent<ImageCollection>()->currentSprite = index;
    for (const auto& p : saved.progress)
        if (SceneObject* o = find(p.path); o && o->GetComponent<Progress>()) {
            o->GetComponent<Progress>()->currentValue = p.value;
            o->GetComponent<Progress>()->progressDone = p.done;
        }
    return true;
}

// ---- saving ----

void HouseStore::EndOfFrame() {
    if (settleFrames_ > 0) {
        // On the second frame after a load the present count becomes the baseline, so changes
        // counted while settling do not cause a save. Comparison starts with the third frame.
        if (--settleFrames_ == 0)
            seenChanges_ = HouseChanges::Count();
        return;
    }
    if (HouseChanges::Count() != seenChanges_) {
        seenChanges_ = HouseChanges::Count();
        changed_ = true;
    }
    const bool paused = world_.Paused();
    // Saves once on entering a pause and ignores the write gap, since the game may not get another
    // chance. During settling the method returns earlier and leaves wasPaused_ alone, so a pause
    // begun then is noticed afterwards.
    if (paused && !wasPaused_) {
        wasPaused_ = true;
        SaveNow();
        return;
    }
    wasPaused_ = paused;
    // lastWrite_ starts far in the past, so the first change is saved at once. Within the gap
    // changed_ stays set, and several changes end up in one later save.
    if (changed_ && engine::Time::RealNow() - lastWrite_ >= writeGap_)
        SaveNow();
}

void HouseStore::SaveNow() {
    for (const auto& [handle, index] : scenes_)
        if (index.name != forget_)
            Capture(index, house_.scenes[index.name]);
    changed_ = false;
    Submit();
}

std::string HouseStore::CaptureText() {
    // Works on a copy, so house_, its generation and the pending change stay as they were.
    HouseSnapshot copy = house_;
    for (const auto& [handle, index] : scenes_)
        Capture(index, copy.scenes[index.name]);
    return SerializeHouse(copy);
}

void HouseStore::Submit() {
    if (readOnly_)
        return;
    // Counted before serialising, so the number in the text matches the one handed to the worker:
    // after generation 41 the next document carries 42.
    ++house_.generation;
    std::string text = SerializeHouse(house_);
    // The gap runs from the hand-over, not from the moment the disk is done.
    lastWrite_ = engine::Time::RealNow();
    ++writesStarted_;
#ifdef __EMSCRIPTEN__
    // No threads in the browser build: the write happens here, and the page syncs the folder after it.
    if (WriteFile(text))
        lastWritten_ = house_.generation;
    ++writesFinished_;
#else
    {
        std::lock_guard lock(mutex_);
        // Replaces a document that is still waiting. If 7, 8 and 9 are submitted while 6 is being
        // written, only 9 follows it; each document holds the whole house, so nothing is lost.
        // WritesStarted then rises by three and WritesFinished by one for them.
        pending_.emplace(house_.generation, std::move(text));
    }
    // The thread starts with the first save, so a read-only run never has one.
    if (!worker_.joinable())
        worker_ = std::thread([this] { WriterLoop(); });
    wake_.notify_one();
#endif
}

void HouseStore::WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // pending_ is tested before stop_ matters, so a document handed over just before shutdown
        // is still written.
        wake_.wait(lock, [this] { return pending_ || stop_; });
        if (!pending_)
            return; // stopped with nothing left to write
        auto [generation, text] = std::move(*pending_);
        pending_.reset();
        // Set under the same lock that emptied pending_, so Flush cannot find both clear while a
        // document is on its way to disk.
        writing_ = true;
        // The slow write runs without the lock, so the main thread can hand over a newer document
        // without waiting for the disk.
        lock.unlock();
        const bool written = WriteFile(text);
        lock.lock();
        writing_ = false;
        if (written)
            lastWritten_ = generation;
        ++writesFinished_;
        done_.notify_all();
    }
}

bool HouseStore::WriteFile(const std::string& text) {
    if (!engine::EnsureDataDir()) {
        engine::LogError("House: cannot create " + engine::DataDir());
        return false;
    }
    // The file on disk becomes the backup only when it is known whole; a bad one never replaces a good backup.
    if (auto written = engine::WriteFileAtomic(path_, text, diskIsGood_ ? backupPath_ : std::string()); !written) {
        engine::LogError("House: " + written.error().message);
        return false;
    }
    // From now on the main file is one this run wrote whole, so the next write may keep it as the
    // backup. After loading, this flag is used only here, by whichever thread does the writing.
    diskIsGood_ = true;
    return true;
}

void HouseStore::Flush() {
    std::unique_lock lock(mutex_);
    // A failed write ends the wait too; LastWrittenGeneration tells which document reached the
    // disk. In the browser build nothing is ever pending, so this returns at once.
    done_.wait(lock, [this] { return !pending_ && !writing_; });
}

uint64_t HouseStore::WritesFinished() const {
    std::lock_guard lock(mutex_);
    return writesFinished_;
}

uint64_t HouseStore::LastWrittenGeneration() const {
    std::lock_guard lock(mutex_);
    return lastWritten_;
}

// ---- a new house ----

void HouseStore::NewHouse() {
    engine::Scene* active = world_.ActiveScene();
    const uint64_t generation = house_.generation;
    house_ = HouseSnapshot{};
    // The count goes on from the old house, so a later document never carries a lower generation
    // than an earlier one.
    house_.generation = generation;
    backup_.reset();
    backupTried_ = true; // the old house must not come back through the backup
    changed_ = false;
    Submit();
    engine::Log("House: a new house");
    if (!active || !scenes_.count(active->Handle()))
        return; // no house on show (the panel on its own): the next load shows the layout
    const std::string name = active->Name();
    // Until it has loaded again, the scene being replaced must not write the old house back.
    forget_ = name;
    if (Transition* t = Transition::Instance.Get())
        t->TransitionScene(name);
    else
        engine::Scenes::LoadAsync(name, engine::LoadMode::Single);
}
