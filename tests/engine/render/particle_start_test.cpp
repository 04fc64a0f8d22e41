#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/instantiate.h"
#include "engine/render/particle_system.h"
#include "engine/top/register.h"

using namespace engine;

namespace {

// A copy moved right after it is made (a note under the finger) bursts where it was put, not where it was made.
TEST(ParticleSystem, PlayOnAwakeBurstsWhereTheCopyWasPlaced) {
    RegisterEngineTypes();
    World world;
    world.SetActiveScene(world.CreateScene("p"));
    SceneObject& tmpl = CreateObject("Note");
    tmpl.GetTransform().SetPosition({-40, 0, 0});
    auto& ps = tmpl.AddComponent<ParticleSystem>();
    ps.startSpeed = 0;
    ps.burstCount = 3;
    world.Step(1 / 60.0f);
    SceneObject& copy = Instantiate(tmpl);
    copy.GetTransform().SetPosition({5, 5, 0});
    world.Step(1 / 60.0f);
    auto* burst = copy.GetComponent<ParticleSystem>();
    ASSERT_EQ(burst->ParticleCount(), 3);
    Rect b;
    ASSERT_TRUE(burst->WorldBounds(b));
    EXPECT_NEAR(b.Center().x, 5, 0.5f);
    EXPECT_NEAR(b.Center().y, 5, 0.5f);
}

} // namespace
