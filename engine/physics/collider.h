// 2D colliders as components, backed by the world's Box2D proxies. A collider takes part in queries while it is
// alive, enabled and its object active: disabling, deactivating or destroying it drops it out at once. Its shape
// lives in its object's local space (offset, size, radius, points) and follows the object's transform: moves are
// picked up by change stamps before every query, not by re-syncing every collider. The hit object of a collider is
// the object of the Rigidbody2D it belongs to (on its object or the nearest parent), else its own object.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/internal/physics_world.h"

namespace engine {

class Physics2DWorld;
class Rigidbody2D;
template <class S> class StructBuilder;

class Collider2D : public Component {
public:
    ~Collider2D() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    Vec2 Offset() const { return offset_; }
    void SetOffset(Vec2 offset);

    // Nearest point of the collider to `point` in world space; `point` itself when inside, and when the collider
    // is not in the world (disabled, inactive, destroyed) since it then has no extent to measure against.
    Vec2 ClosestPoint(Vec2 point) const;
    bool OverlapPoint(Vec2 point) const;
    // Whether queries see it now.
    bool InWorld() const;

    Rigidbody2D* AttachedRigidbody() const;
    SceneObject& HitObject() const;
    // Order of creation among colliders of its world (earlier wins ties); 0 before Awake.
    std::uint64_t CreationOrder() const;

    // Bits a query may leave out by its `excludeGroups`; the engine gives them no meaning. Changing them is a
    // field write: no broad-phase update, unlike switching the collider off.
    std::uint32_t QueryGroups() const { return queryGroups_; }
    void SetQueryGroups(std::uint32_t groups) { queryGroups_ = groups; }

    virtual ColliderShape Shape() const = 0;

    // Scene-data fields: "offset", "isTrigger" (kept, queries ignore it).
    static void Reflect(StructBuilder<Collider2D>& r);

protected:
    void ShapeChanged();

    Vec2 offset_{};

private:
    friend class Physics2DWorld;
    Physics2DWorld* world_ = nullptr;
    std::uint32_t proxy_ = 0;
    std::size_t slot_ = 0; // place in the world's collider list
    std::uint64_t syncedStamp_ = 0;
    bool shapeDirty_ = true;
    bool isTrigger_ = false;
    std::uint32_t queryGroups_ = 0;
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 Size() const { return size_; }
    void SetSize(Vec2 size);
    ColliderShape Shape() const override;
    static void Reflect(StructBuilder<BoxCollider2D>& r); // "size"

private:
    Vec2 size_{1.0f, 1.0f};
};

class CircleCollider2D : public Collider2D {
public:
    float Radius() const { return radius_; }
    void SetRadius(float radius);
    ColliderShape Shape() const override;
    static void Reflect(StructBuilder<CircleCollider2D>& r); // "radius"

private:
    float radius_ = 0.5f;
};

// One outline, convex or not (split into triangles for Box2D).
class PolygonCollider2D : public Collider2D {
public:
    const std::vector<Vec2>& Points() const { return points_; }
    void SetPoints(std::vector<Vec2> points);
    ColliderShape Shape() const override;
    static void Reflect(StructBuilder<PolygonCollider2D>& r); // "points"

private:
    std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

// Marks the object that owns the colliders below it for hit reporting. The game only queries, so a body has no
// motion of its own.
class Rigidbody2D : public Component {
public:
    enum class BodyType { Dynamic, Kinematic, Static };
    BodyType GetBodyType() const { return bodyType_; }
    void SetBodyType(BodyType type) { bodyType_ = type; }
    static void Reflect(StructBuilder<Rigidbody2D>& r); // "bodyType": "Dynamic" | "Kinematic" | "Static"

private:
    BodyType bodyType_ = BodyType::Dynamic;
};

} // namespace engine
