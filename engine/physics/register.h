// Registers the physics and camera component types with the scene-file registry: "BoxCollider2D",
// "CircleCollider2D", "PolygonCollider2D", "Rigidbody2D", "Camera", and gives the dump its world-to-screen
// conversion through the main camera. It also runs during static initialisation of any program that links
// the colliders; calling it again at start-up is harmless.
#pragma once

namespace engine {

void RegisterPhysicsComponents();

} // namespace engine
