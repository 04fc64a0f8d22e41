/*
 * Lists the serialized fields of the physics components under their data names, and registers the
 * concrete types and the body type enum under theirs. The collider base is only reflected, not
 * registered as a component of its own.
 */
#include "engine/physics/register.h"

#include "engine/data/component_registry.h"
#include "engine/data/reflection.h"
#include "engine/physics/collider.h"

namespace engine {

// The strings are separate from the member names, so a member can be renamed without changing the
// data.
void Collider2D::Reflect(StructBuilder<Collider2D>& r) {
    r.Field("offset", &Collider2D::offset_).Field("isTrigger", &Collider2D::isTrigger_);
}

// Naming the base saves each shape from listing offset and isTrigger again.
void BoxCollider2D::Reflect(StructBuilder<BoxCollider2D>& r) {
    r.Base<Collider2D>().Field("size", &BoxCollider2D::size_);
}

void CircleCollider2D::Reflect(StructBuilder<CircleCollider2D>& r) {
    r.Base<Collider2D>().Field("radius", &CircleCollider2D::radius_);
}

void PolygonCollider2D::Reflect(StructBuilder<PolygonCollider2D>& r) {
    r.Base<Collider2D>().Field("points", &PolygonCollider2D::points_);
}

void Rigidbody2D::Reflect(StructBuilder<Rigidbody2D>& r) {
    r.Field("bodyType", &Rigidbody2D::bodyType_);
}

void RegisterPhysicsComponents() {
    // A function-local static is initialized once, even with several threads, so later calls skip
    // the lambda.
    static const bool done = [] {
        RegisterEnum<Rigidbody2D::BodyType>({{"Dynamic", Rigidbody2D::BodyType::Dynamic},
                                             {"Kinematic", Rigidbody2D::BodyType::Kinematic},
                                             {"Static", Rigidbody2D::BodyType::Static}});
        ComponentRegistry::Register<BoxCollider2D>("BoxCollider2D");
        ComponentRegistry::Register<CircleCollider2D>("CircleCollider2D");
        ComponentRegistry::Register<PolygonCollider2D>("PolygonCollider2D");
        ComponentRegistry::Register<Rigidbody2D>("Rigidbody2D");
        return true;
    }();
    (void)done;
}

} // namespace engine
