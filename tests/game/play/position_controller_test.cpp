#include <gtest/gtest.h>

#include "game/play/position_controller.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

// The band is x -8..8 and y -3.5..4; the target is clamped there, at depth 0, at once or by a tween.
TEST(PositionController, MovesToTheClampedPoint) {
    struct Case {
        Vec2 to, expected;
        bool lerp;
    };
    for (const Case& c :
         {Case{{3, 1}, {3, 1}, false}, Case{{-12, 9}, {-8, 4}, false}, Case{{12, -6}, {8, -3.5f}, true}}) {
        PlayWorld w;
        engine::SceneObject& o = engine::CreateObject("Marker");
        o.GetTransform().SetPosition(Vec3(0, 0, 3));
        auto& pc = o.AddComponent<PositionController>();
        ASSERT_EQ(pc._camera.Get(), w.camera);
        pc.SetPosition(c.to, c.lerp);
        if (c.lerp) {
            EXPECT_EQ(o.GetTransform().Position(), Vec3(0, 0, 3)); // a tween, not a jump
            w.Settle();
        }
        EXPECT_NEAR(o.GetTransform().Position().x, c.expected.x, 1e-4f);
        EXPECT_NEAR(o.GetTransform().Position().y, c.expected.y, 1e-4f);
        EXPECT_EQ(o.GetTransform().Position().z, 0.0f);
    }
}

} // namespace
