/*
 * Keeps the shapes in a physics backend in step with collider components and answers overlap and
 * ray queries on them. Attaching a collider gives it a backend proxy and a slot in a list; later
 * moves and shape edits are copied over lazily, by a hook in the PhysicsSync phase or at the start
 * of the next query. The backend filters candidates through a callback, and the proxy ids it
 * returns are turned back into colliders through the pointer stored at creation. The static
 * functions forward to the current world's state and give an empty result when there is no world.
 */
#include "engine/physics/physics2d.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Handed to the backend as an untyped context pointer. Each query builds one on its stack, so it
// is valid only until that query returns.
struct Filter {
    LayerMask mask;
    std::uint32_t excludeGroups;
};

// `user` is the pointer Attach gave to CreateProxy, so it casts straight back. Liveness is tested
// first because the later tests read the object. With excludeGroups 0b0100, a collider in groups
// 0b0110 shares a bit and is left out; with 0 no collider is excluded.
bool AcceptInMask(void* user, const void* context) {
    auto* c = static_cast<Collider2D*>(user);
    const auto* f = static_cast<const Filter*>(context);
    return c->Alive() && c->Object().Alive() && c->IsActiveAndEnabled() && (c->QueryGroups() & f->excludeGroups) == 0 &&
           f->mask.Contains(c->Object().Layer());
}

// World-space pose reduced to the plane: z is dropped from both position and scale.
ColliderPose PoseOf(const Collider2D& c) {
    const Transform& t = c.GetTransform();
    Vec3 p = t.Position();
    Vec3 s = t.LossyScale();
    return ColliderPose{{p.x, p.y}, t.Rotation(), {s.x, s.y}};
}

Physics2DWorld* Current() {
    World* w = World::Current();
    return w ? &w->Extension<Physics2DWorld>() : nullptr;
}

} // namespace

LayerMask DefaultRaycastLayers() {
    LayerMask all{0xffffffffu};
    // A negative index leaves the mask full and keeps the shift below defined. An index of 2 would
    // clear bit 2 and give 0xfffffffb.
    int ignore = Layers::NameToLayer("Ignore Raycast");
    if (ignore >= 0)
        all.value &= ~(1u << ignore);
    return all;
}

Physics2DWorld::Physics2DWorld(World& world) : world_(world) {
    // The callback looks the state up from the world it is given, so it holds no pointer to this
    // object.
    hook_ = world_.AddPhaseHook(FramePhase::PhysicsSync, [](World& w) { w.Extension<Physics2DWorld>().Sync(); });
}

Physics2DWorld::~Physics2DWorld() {
    // Removed first, or the world would keep a Sync callback for state that is being destroyed.
    world_.RemovePhaseHook(hook_);
    // Colliders may outlive this state (scenes go after extensions): cut their link so they do not call back.
    for (Collider2D* c : colliders_) {
        c->world_ = nullptr;
        c->proxy_ = 0;
    }
}

// Does not set c.world_, yet Detach acts only when that points here, so the caller has to keep the
// two consistent.
void Physics2DWorld::Attach(Collider2D& c) {
    c.proxy_ = backend_.CreateProxy(&c);
    backend_.SetEnabled(c.proxy_, false); // OnEnable switches it on
    // Taken before the push, so it is the index the collider is about to get: the fourth one
    // attached gets slot 3. Detach relies on slot_ matching the position in the list.
    c.slot_ = colliders_.size();
    colliders_.push_back(&c);
    SyncOne(c);
    // Makes the next Sync do a pass even if the latest stamp has not moved since the last one.
    shapesEdited_ = true; // its transform may still be mid-change in this epoch
}

// A second call does nothing, because the first one clears world_.
void Physics2DWorld::Detach(Collider2D& c) {
    if (c.world_ != this)
        return;
    backend_.DestroyProxy(c.proxy_);
    // Swap-remove: query order comes from creation serials, not from this list.
    Collider2D* last = colliders_.back();
    // Detaching B from [A, B, C, D] moves D into slot 1 and leaves [A, D, C]. If the collider is
    // itself the last one, both writes change nothing and the pop removes it.
    colliders_[c.slot_] = last;
    last->slot_ = c.slot_;
    colliders_.pop_back();
    c.world_ = nullptr;
    c.proxy_ = 0;
}

// SetShape takes the pose as well, so a shape edit also covers a move and SetPose is needed only
// when the shape is unchanged. The stamp is recorded on every path.
void Physics2DWorld::SyncOne(Collider2D& c) {
    std::uint64_t stamp = c.GetTransform().ChangeStamp();
    if (c.shapeDirty_) {
        backend_.SetShape(c.proxy_, c.Shape(), PoseOf(c));
        c.shapeDirty_ = false;
    } else if (stamp != c.syncedStamp_) {
        backend_.SetPose(c.proxy_, PoseOf(c));
    }
    c.syncedStamp_ = stamp;
}

void Physics2DWorld::Sync() {
    // Most queries follow no change at all: one comparison instead of a pass over every collider.
    const std::uint64_t epoch = Transform::LatestStamp();
    // The latest stamp is shared by all transforms, so a change to one without a collider also
    // leads to a pass. The stamp test in the loop then skips the colliders that stayed put.
    if (epoch == syncedEpoch_ && !shapesEdited_)
        return;
    for (Collider2D* c : colliders_)
        if (c->shapeDirty_ || c->GetTransform().ChangeStamp() != c->syncedStamp_)
            SyncOne(*c);
    // Stores the value read before the loop, not a fresh one: a stamp issued during the pass then
    // still differs and triggers another pass.
    syncedEpoch_ = epoch;
    shapesEdited_ = false;
}

std::vector<Collider2D*> Physics2DWorld::OverlapCircleAll(Vec2 point, float radius, LayerMask mask,
                                                          std::uint32_t excludeGroups) {
    std::vector<Collider2D*> out;
    OverlapCircleAll(point, radius, mask, excludeGroups, out);
    return out;
}

void Physics2DWorld::OverlapCircleAll(Vec2 point, float radius, LayerMask mask, std::uint32_t excludeGroups,
                                      std::vector<Collider2D*>& out) {
    Sync();
    out.clear();
    const Filter filter{mask, excludeGroups};
    // ids_ is a member so its storage is reused between queries. The overlap queries share it, so
    // two of them must not run at the same time on one world.
    backend_.OverlapCircle(point, radius, AcceptInMask, &filter, ids_);
    for (std::uint32_t id : ids_)
        out.push_back(static_cast<Collider2D*>(backend_.User(id)));
}

std::vector<Collider2D*> Physics2DWorld::OverlapPointAll(Vec2 point, LayerMask mask, std::uint32_t excludeGroups) {
    std::vector<Collider2D*> out;
    OverlapPointAll(point, mask, excludeGroups, out);
    return out;
}

void Physics2DWorld::OverlapPointAll(Vec2 point, LayerMask mask, std::uint32_t excludeGroups,
                                     std::vector<Collider2D*>& out) {
    Sync();
    out.clear();
    const Filter filter{mask, excludeGroups};
    backend_.OverlapPoint(point, AcceptInMask, &filter, ids_);
    for (std::uint32_t id : ids_)
        out.push_back(static_cast<Collider2D*>(backend_.User(id)));
}

std::vector<RaycastHit2D> Physics2DWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask,
                                                     std::uint32_t excludeGroups) {
    std::vector<RaycastHit2D> out;
    RaycastAll(origin, direction, distance, mask, excludeGroups, out);
    return out;
}

void Physics2DWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask,
                                std::uint32_t excludeGroups, std::vector<RaycastHit2D>& out) {
    Sync();
    out.clear();
    const Filter filter{mask, excludeGroups};
    backend_.RaycastAll(origin, direction, distance, AcceptInMask, &filter, rayHits_);
    for (const PhysicsRayHit& h : rayHits_) {
        RaycastHit2D hit;
        hit.collider = static_cast<Collider2D*>(backend_.User(h.proxy));
        hit.point = h.point;
        hit.normal = h.normal;
        hit.distance = h.distance;
        // A hit at 2.5 on a ray of length 10 gives 0.25. An infinite, NaN, zero or negative length
        // gives 0 instead of a meaningless division.
        hit.fraction = std::isfinite(distance) && distance > 0.0f ? h.distance / distance : 0.0f;
        out.push_back(hit);
    }
}

// Runs the full query and keeps its first entry, so it costs as much as the list form.
Collider2D* Physics2D::OverlapCircle(Vec2 point, float radius, LayerMask mask) {
    auto all = OverlapCircleAll(point, radius, mask);
    return all.empty() ? nullptr : all.front();
}

// Without a world the list is still cleared, so a caller that reuses it does not read results from
// an earlier query.
void Physics2D::OverlapCircleAll(Vec2 point, float radius, LayerMask mask, std::uint32_t excludeGroups,
                                 std::vector<Collider2D*>& out) {
    if (Physics2DWorld* w = Current())
        w->OverlapCircleAll(point, radius, mask, excludeGroups, out);
    else
        out.clear();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 point, float radius, LayerMask mask,
                                                     std::uint32_t excludeGroups) {
    Physics2DWorld* w = Current();
    return w ? w->OverlapCircleAll(point, radius, mask, excludeGroups) : std::vector<Collider2D*>{};
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, LayerMask mask) {
    auto all = OverlapPointAll(point, mask);
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 point, LayerMask mask, std::uint32_t excludeGroups) {
    Physics2DWorld* w = Current();
    return w ? w->OverlapPointAll(point, mask, excludeGroups) : std::vector<Collider2D*>{};
}

// A miss returns a default hit, whose null collider makes it test false.
RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    auto all = RaycastAll(origin, direction, distance, mask);
    return all.empty() ? RaycastHit2D{} : all.front();
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask,
                                                std::uint32_t excludeGroups) {
    Physics2DWorld* w = Current();
    return w ? w->RaycastAll(origin, direction, distance, mask, excludeGroups) : std::vector<RaycastHit2D>{};
}

void Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask, std::uint32_t excludeGroups,
                           std::vector<RaycastHit2D>& out) {
    if (Physics2DWorld* w = Current())
        w->RaycastAll(origin, direction, distance, mask, excludeGroups, out);
    else
        out.clear();
}

// For code that reads the backend directly; the queries sync by themselves.
void Physics2D::SyncTransforms() {
    if (Physics2DWorld* w = Current())
        w->Sync();
}

} // namespace engine
