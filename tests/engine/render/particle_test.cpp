/*
 * Plays one burst by hand and steps the world past its lifetime, checking in turn the count, the
 * fall, the fade in the draw list and the end of playing.
 */
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/top/register.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(ParticleSystem, BurstFallsFadesAndExpires) {
    RegisterEngineTypes();
    World world;
    world.SetActiveScene(world.CreateScene("p"));
    SceneObject& cam = CreateObject("Camera");
    cam.GetTransform().SetPosition({0, 0, -10});
    cam.AddComponent<Camera>();
    SceneObject& o = CreateObject("Sparks");
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.burstCount = 12;
    // Fewer than the burst of 12, so two of the particles asked for find no room.
    ps.maxParticles = 10;
    ps.startLifetime = 0.5f;
    ps.duration = 0.5f;
    // With no launch speed, the drop measured below comes from gravity.
    ps.startSpeed = 0;
    ps.gravityModifier = 10;
    ps.startColor = {1, 1, 1, 1};
    ps.endColor = {1, 1, 1, 0};
    ps.Clear(); // it played on awake with the defaults
    ps.Play();
    EXPECT_EQ(ps.ParticleCount(), 10); // capped by the fixed storage
    world.Step(0.25f);
    Rect b;
    ASSERT_TRUE(ps.WorldBounds(b));
    EXPECT_LT(b.y + b.height / 2, -0.5f); // fell under gravity
    auto& rw = world.Extension<RenderWorld>();
    rw.BuildDrawList();
    ASSERT_EQ(rw.List().Items().size(), 10u);
    EXPECT_NEAR(rw.List().Vertices()[0].color.a, 128, 3); // half its life: half faded
    // 0.25 + 0.3 = 0.55 s, past both the lifetime and the duration of 0.5 s.
    world.Step(0.3f);
    EXPECT_EQ(ps.ParticleCount(), 0);
    EXPECT_FALSE(ps.IsPlaying());
}

} // namespace
