/*
 * Loads scenes from JSON text and checks the result through the public queries, so that component
 * names, field names and parsed values are tested together. One test reads a camera and several
 * colliders and probes points chosen to depend on single fields; the other gives a field the wrong
 * type and inspects the error.
 */
#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/data/scenes.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/register.h"
#include "engine/render/camera.h"

using namespace engine;

namespace {

// The shelf's offset puts its centre at (2, 0.5), so it covers x 1..3 and y 0..1. The part has no
// transform of its own and takes the body's place at x = -5.
const char* kScene = R"({"objects": [
  {"name": "cam", "transform": {"position": [0, 0, -10]},
   "components": [{"type": "Camera", "orthographicSize": 3}]},
  {"name": "shelf", "layer": "Floor", "transform": {"position": [2, 0]},
   "components": [{"type": "BoxCollider2D", "size": [2, 1], "offset": [0, 0.5]}]},
  {"name": "ball", "components": [{"type": "CircleCollider2D", "radius": 0.25, "enabled": false}]},
  {"name": "body", "transform": {"position": [-5, 0]},
   "components": [{"type": "Rigidbody2D", "bodyType": "Static"}],
   "children": [{"name": "part", "components": [{"type": "PolygonCollider2D", "points": [[0, 0], [1, 0], [0, 1]]}]}]}
]})";

} // namespace

TEST(PhysicsSceneData, CollidersAndCameraComeFromSceneFiles) {
    // The component types have to be known before a scene that names them is loaded. Both tests
    // register them, so either can run alone.
    RegisterPhysicsComponents();
    World world;
    auto loaded = Scenes::LoadTextNow(kScene, "physics", LoadMode::Single);
    ASSERT_TRUE(loaded) << loaded.error();

    ASSERT_NE(Camera::Main(), nullptr);
    EXPECT_EQ(Camera::Main()->OrthographicSize(), 3.0f);

    const LayerMask floor{1u << Layers::NameToLayer("Floor")};
    Collider2D* shelf = Physics2D::OverlapPoint({2.9f, 0.9f}, floor);
    ASSERT_NE(shelf, nullptr);
    EXPECT_EQ(shelf->Object().Name(), "shelf");
    // Without the offset the box would cover y -0.5..0.5 and hold this point.
    EXPECT_EQ(Physics2D::OverlapPoint({2.9f, -0.1f}, floor), nullptr) << "offset moves the box up";
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}, LayerMask{0xffffffffu}), nullptr) << "ball is disabled";

    RaycastHit2D hit = Physics2D::Raycast({-4.8f, 5}, {0, -1}, Physics2D::kInfinity, LayerMask{0xffffffffu});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider->Object().Name(), "part");
    EXPECT_EQ(hit.Object()->Name(), "body");
    // The ray is 0.2 to the right of the triangle's corner at x = -5, and the sloping side runs
    // from (1, 0) to (0, 1), so it is met at y = 1 - 0.2 = 0.8.
    EXPECT_NEAR(hit.point.y, 0.8f, 1e-4f);
}

TEST(PhysicsSceneData, BadFieldNamesTheField) {
    RegisterPhysicsComponents();
    World world;
    auto loaded = Scenes::LoadTextNow(R"({"objects": [{"name": "a", "components": [{"type": "BoxCollider2D",
        "size": "big"}]}]})",
                                      "bad", LoadMode::Single);
    // The size is text where the shelf above has a pair of numbers, so loading must fail as a bad
    // value.
    EXPECT_EQ(loaded.code(), ErrorCode::SceneBadValue) << loaded.error();
    EXPECT_NE(loaded.error().message.find("size"), std::string::npos) << loaded.error(); // the field
}
