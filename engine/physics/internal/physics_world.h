// Internal to the physics layer: the colliders and Physics2D reach Box2D through it; nothing outside uses it.
// The Box2D world behind the colliders: one static body per collider, used for queries only (no stepping).
// A proxy holds a collider's shape in its object's local space and the object's world pose; scale is baked into
// the fixtures, position and rotation go to the body. Results come sorted: overlaps by creation order, ray hits
// by distance and then creation order, so the earlier-created collider wins every tie.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct ColliderShape {
    enum class Kind { Box, Circle, Polygon };
    Kind kind = Kind::Box;
    Vec2 offset{};
    Vec2 size{1.0f, 1.0f};    // box
    float radius = 0.5f;      // circle
    std::vector<Vec2> points; // polygon outline, either winding, convex or not
};

struct ColliderPose {
    Vec2 position{};
    float rotation = 0.0f; // degrees about z
    Vec2 scale{1.0f, 1.0f};
};

struct PhysicsRayHit {
    std::uint32_t proxy = 0;
    Vec2 point{};
    Vec2 normal{};
    float distance = 0.0f;
};

class PhysicsWorld {
public:
    // Called for every candidate before any geometry test; false drops it (layer masks, for instance).
    using Accept = bool (*)(void* user, const void* context);

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Proxies are numbered from 1; 0 means none. A new proxy is enabled and has no shape until SetShape.
    std::uint32_t CreateProxy(void* user);
    void DestroyProxy(std::uint32_t proxy);
    void SetShape(std::uint32_t proxy, const ColliderShape& shape, const ColliderPose& pose);
    void SetPose(std::uint32_t proxy, const ColliderPose& pose);
    void SetEnabled(std::uint32_t proxy, bool enabled);
    bool Enabled(std::uint32_t proxy) const;
    void* User(std::uint32_t proxy) const;
    std::uint64_t Serial(std::uint32_t proxy) const; // creation order
    std::size_t ProxyCount() const;

    std::vector<std::uint32_t> OverlapCircle(Vec2 center, float radius, Accept accept, const void* context) const;
    void OverlapCircle(Vec2 center, float radius, Accept accept, const void* context,
                       std::vector<std::uint32_t>& ids) const;
    std::vector<std::uint32_t> OverlapPoint(Vec2 point, Accept accept, const void* context) const;
    // The same into the caller's list (cleared first): no allocation once it is big enough.
    void OverlapPoint(Vec2 point, Accept accept, const void* context, std::vector<std::uint32_t>& ids) const;
    // Nearest point of the proxy's shape; the point itself when inside. Empty for a disabled or empty proxy.
    std::optional<Vec2> ClosestPoint(std::uint32_t proxy, Vec2 point) const;
    // Every proxy the ray meets within distance (infinity allowed), nearest first; a proxy that contains the
    // origin is met at distance 0 with the normal facing back along the ray.
    std::vector<PhysicsRayHit> RaycastAll(Vec2 origin, Vec2 direction, float distance, Accept accept,
                                          const void* context) const;
    // The same into the caller's list (cleared first): no allocation once it is big enough.
    void RaycastAll(Vec2 origin, Vec2 direction, float distance, Accept accept, const void* context,
                    std::vector<PhysicsRayHit>& hits) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Splits a simple polygon into triangles (ear clipping); degenerate input gives fewer or no triangles.
std::vector<std::array<Vec2, 3>> TriangulatePolygon(const std::vector<Vec2>& outline);

} // namespace engine
