// Queries over the current world's colliders. Every query first brings moved colliders in step with their
// transforms. Results are deterministic: overlaps in creation order, ray hits nearest first with ties to the
// earlier-created collider; the first result is the one the single-result forms return. A ray that starts inside a
// collider hits it at its origin, distance 0. Masks select by the collider object's physics layer at query time;
// `excludeGroups` leaves out every collider whose QueryGroups() share a bit with it.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/internal/physics_world.h"

namespace engine {

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vec2 point{};
    Vec2 normal{};
    float distance = 0.0f;
    float fraction = 0.0f; // distance over the requested length; 0 for an unlimited ray
    explicit operator bool() const { return collider != nullptr; }
    Rigidbody2D* Rigidbody() const { return collider ? collider->AttachedRigidbody() : nullptr; }
    // The rigid body's object when the collider belongs to one, else the collider's object.
    SceneObject* Object() const { return collider ? &collider->HitObject() : nullptr; }
    Transform* GetTransform() const { return collider ? &collider->HitObject().GetTransform() : nullptr; }
};

// Per-world physics state: the Box2D proxies and the list of colliders to keep in step.
class Physics2DWorld : public WorldExtension {
public:
    explicit Physics2DWorld(World& world);
    ~Physics2DWorld() override;

    // Brings every collider whose transform changed (or whose shape was edited) in step; cheap when none did.
    void Sync();
    PhysicsWorld& Backend() { return backend_; }

    std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius, LayerMask mask,
                                              std::uint32_t excludeGroups = 0);
    void OverlapCircleAll(Vec2 point, float radius, LayerMask mask, std::uint32_t excludeGroups,
                          std::vector<Collider2D*>& out);
    std::vector<Collider2D*> OverlapPointAll(Vec2 point, LayerMask mask, std::uint32_t excludeGroups = 0);
    // The same into the caller's list (cleared first), for queries made every frame.
    void OverlapPointAll(Vec2 point, LayerMask mask, std::uint32_t excludeGroups, std::vector<Collider2D*>& out);
    std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask,
                                         std::uint32_t excludeGroups = 0);
    void RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask, std::uint32_t excludeGroups,
                    std::vector<RaycastHit2D>& out);

private:
    friend class Collider2D;
    void Attach(Collider2D& c);
    void Detach(Collider2D& c);
    void SyncOne(Collider2D& c);

    World& world_;
    PhysicsWorld backend_;
    std::vector<Collider2D*> colliders_;
    std::vector<std::uint32_t> ids_; // scratch of the list-filling queries
    std::vector<PhysicsRayHit> rayHits_;
    World::HookId hook_ = 0;
    std::uint64_t syncedEpoch_ = 0; // Transform::LatestStamp() at the last full pass
    bool shapesEdited_ = true;
};

// Every layer but "Ignore Raycast", the mask queries use when they name none.
LayerMask DefaultRaycastLayers();

class Physics2D {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static Collider2D* OverlapCircle(Vec2 point, float radius, LayerMask mask = DefaultRaycastLayers());
    static std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius, LayerMask mask = DefaultRaycastLayers(),
                                                     std::uint32_t excludeGroups = 0);
    // The same into the caller's list (cleared first): no allocation once the list is big enough.
    static void OverlapCircleAll(Vec2 point, float radius, LayerMask mask, std::uint32_t excludeGroups,
                                 std::vector<Collider2D*>& out);
    static Collider2D* OverlapPoint(Vec2 point, LayerMask mask = DefaultRaycastLayers());
    static std::vector<Collider2D*> OverlapPointAll(Vec2 point, LayerMask mask = DefaultRaycastLayers(),
                                                    std::uint32_t excludeGroups = 0);
    static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = kInfinity,
                                LayerMask mask = DefaultRaycastLayers());
    static std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = kInfinity,
                                                LayerMask mask = DefaultRaycastLayers(),
                                                std::uint32_t excludeGroups = 0);
    // The same into the caller's list (cleared first): no allocation once the list is big enough.
    static void RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask, std::uint32_t excludeGroups,
                           std::vector<RaycastHit2D>& out);
    static Vec2 ClosestPoint(Vec2 position, const Collider2D& collider) { return collider.ClosestPoint(position); }
    static void SyncTransforms();
};

} // namespace engine
