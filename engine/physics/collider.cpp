/*
 * Ties 2D collider components to their scene's physics world. Awake attaches the collider once
 * there is a scene, enabling and disabling switch its proxy, and OnDestroy or the destructor
 * detaches it. Setters only store new values and mark the shape as changed; the queries here call
 * Sync on the world first and then ask the backend. Shape packs the stored fields into the form
 * the backend builds fixtures from.
 */
#include "engine/physics/collider.h"

#include "engine/core/scene.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/register.h"

namespace engine {

Collider2D::~Collider2D() {
    if (world_)
        world_->Detach(*this);
}

namespace {
constexpr std::size_t kRoomForChildren = 4;
} // namespace

void Collider2D::Awake() {
    if (world_ || !Object().Scene())
        return;
    world_ = &Object().Scene()->GetWorld().Extension<Physics2DWorld>();
    world_->Attach(*this);
    // What a query finds is what things get put on or into in play (a shelf, a hand, a mouth): room for a few
    // children now, at load, rather than on the frame something first lands there.
    Object().GetTransform().ReserveChildren(kRoomForChildren);
}

void Collider2D::OnEnable() {
    // An Awake that ran while the object had no scene attached nothing, so it is tried again here.
    if (!world_)
        Awake();
    if (world_)
        world_->Backend().SetEnabled(proxy_, true);
}

void Collider2D::OnDisable() {
    if (world_)
        world_->Backend().SetEnabled(proxy_, false);
}

void Collider2D::OnDestroy() {
    if (world_)
        world_->Detach(*this);
}

void Collider2D::SetOffset(Vec2 offset) {
    offset_ = offset;
    ShapeChanged();
}

void Collider2D::ShapeChanged() {
    // Before Awake there is no world to tell, so this flag alone keeps the edit.
    shapeDirty_ = true;
    if (world_)
        world_->shapesEdited_ = true;
}

bool Collider2D::InWorld() const {
    return world_ && Alive() && Object().Alive() && IsActiveAndEnabled() && world_->Backend().Enabled(proxy_);
}

Vec2 Collider2D::ClosestPoint(Vec2 point) const {
    if (!InWorld())
        return point;
    world_->Sync();
    return world_->Backend().ClosestPoint(proxy_, point).value_or(point);
}

bool Collider2D::OverlapPoint(Vec2 point) const {
    if (!InWorld())
        return false;
    world_->Sync();
    auto q = world_->Backend().ClosestPoint(proxy_, point);
    // The backend returns a point inside the shape unchanged, so exact comparison works. It is
    // asked directly because ClosestPoint above also returns the point for a collider without
    // fixtures, which would then read as an overlap.
    return q && q->x == point.x && q->y == point.y;
}

Rigidbody2D* Collider2D::AttachedRigidbody() const {
    return Object().GetComponentInParent<Rigidbody2D>();
}

SceneObject& Collider2D::HitObject() const {
    Rigidbody2D* rb = AttachedRigidbody();
    return rb ? rb->Object() : Object();
}

std::uint64_t Collider2D::CreationOrder() const {
    return world_ ? world_->Backend().Serial(proxy_) : 0;
}

void BoxCollider2D::SetSize(Vec2 size) {
    size_ = size;
    ShapeChanged();
}

ColliderShape BoxCollider2D::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.offset = offset_;
    s.size = size_;
    return s;
}

void CircleCollider2D::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

ColliderShape CircleCollider2D::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Circle;
    s.offset = offset_;
    s.radius = radius_;
    return s;
}

void PolygonCollider2D::SetPoints(std::vector<Vec2> points) {
    points_ = std::move(points);
    ShapeChanged();
}

ColliderShape PolygonCollider2D::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Polygon;
    s.offset = offset_;
    s.points = points_;
    return s;
}

} // namespace engine
