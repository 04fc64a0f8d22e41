// Registers the physics and camera component types with the scene-file registry: "BoxCollider2D",
// "CircleCollider2D", "PolygonCollider2D", "Rigidbody2D", "Camera", and gives the dump its world-to-screen
// conversion through the main camera. Call once at start-up; repeat calls do nothing.
#pragma once

namespace engine {

void RegisterPhysicsComponents();

} // namespace engine
