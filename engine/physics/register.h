// Registers the physics component types with the scene-file registry: "BoxCollider2D", "CircleCollider2D",
// "PolygonCollider2D", "Rigidbody2D" and the body types. RegisterEngineTypes (engine/top/register.h) calls it;
// calling it again is harmless.
#pragma once

namespace engine {

void RegisterPhysicsComponents();

} // namespace engine
