// Several fingers at once: each drag follows the pointer that started it, other items stay pickable while one is
// carried, and no carried item is ever a surface for another.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_object.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

struct TwoFingers : ::testing::Test {
    std::unique_ptr<PlayWorld> world = std::make_unique<PlayWorld>();
    PlayWorld& w() { return *world; }
    engine::SceneObject* floor = nullptr;
    engine::SceneObject* left = nullptr;
    engine::SceneObject* right = nullptr;

    void SetUp() override {
        floor = &w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1), nullptr, 0);
        left = &w().Surface("LeftShelf", "Shelf", Vec3(-5, 1, 0), Vec2(3, 0.5f), nullptr, 5);
        right = &w().Surface("RightShelf", "Shelf", Vec3(5, 1, 0), Vec2(3, 0.5f), nullptr, 5);
    }
    // Presses the item and moves it past the drag threshold.
    void Lift(Draggable& d, int id) {
        const Vec2 at = WorldXY(d);
        w().Press(at, id);
        w().Move(at + Vec2(0.5f, 0.5f), id);
        ASSERT_TRUE(d.IsDragging());
        ASSERT_EQ(d.DragPointer(), id);
    }
};

TEST_F(TwoFingers, EachItemFollowsItsOwnFingerAndLandsUnderIt) {
    Draggable& a = w().Item("A", Vec3(-3, -3.5f, 0));
    Draggable& b = w().Item("B", Vec3(3, -3.5f, 0));
    w().Settle();
    Lift(a, 1);
    // The second item is still pickable while the first one is carried.
    EXPECT_TRUE(b._collider->Enabled());
    Lift(b, 2);
    EXPECT_EQ(w().events->DragsInProgress(), 2);
    for (int i = 1; i <= 8; ++i) {
        w().Move(Vec2(-3 - 0.25f * i, -2.5f + 0.45f * i), 1);
        w().Move(Vec2(3 + 0.25f * i, -2.5f + 0.45f * i), 2);
    }
    w().Settle();
    EXPECT_NEAR(WorldXY(a).x, -5, 1e-3f);
    EXPECT_NEAR(WorldXY(a).y, 1.1f, 1e-3f);
    EXPECT_NEAR(WorldXY(b).x, 5, 1e-3f);
    EXPECT_NEAR(WorldXY(b).y, 1.1f, 1e-3f);
    w().Release(Vec2(-5, 1.1f), 1);
    w().Settle();
    EXPECT_EQ(a.GetTransform().Parent(), &left->GetTransform());
    EXPECT_TRUE(b.IsDragging()); // the other finger still carries its item where it was
    EXPECT_NEAR(WorldXY(b).x, 5, 1e-3f);
    w().Release(Vec2(5, 1.1f), 2);
    w().Settle();
    EXPECT_EQ(b.GetTransform().Parent(), &right->GetTransform());
    EXPECT_EQ(w().events->DragsInProgress(), 0);
    EXPECT_TRUE(a._collider->Enabled());
    EXPECT_TRUE(b._collider->Enabled());
    EXPECT_EQ(w().starts, 2);
    EXPECT_EQ(w().stops, 2);
}

// A second finger that also pressed the carried item neither moves it nor drops it.
TEST_F(TwoFingers, AnotherFingerOnTheCarriedItemNeitherMovesNorDropsIt) {
    Draggable& a = w().Item("A", Vec3(0, -3.5f, 0));
    w().Settle();
    const Vec2 at = WorldXY(a);
    w().Press(at, 0);
    w().Press(at, 1);
    w().Move(at + Vec2(0.5f, 0.5f), 0); // finger 0 lifts it
    ASSERT_EQ(a.DragPointer(), 0);
    for (int i = 1; i <= 4; ++i)
        w().Move(at + Vec2(-1.0f * i, 2), 1); // finger 1 starts a drag of its own on the same item
    w().Settle();
    EXPECT_NEAR(WorldXY(a).x, at.x + 0.5f, 1e-3f);
    EXPECT_NEAR(WorldXY(a).y, at.y + 0.5f, 1e-3f);
    w().Release(at + Vec2(-4, 2), 1);
    w().Settle();
    EXPECT_TRUE(a.IsDragging());
    EXPECT_EQ(a.GetTransform().Parent(), nullptr);
    w().Move(Vec2(-5, 1.1f), 0);
    w().Release(Vec2(-5, 1.1f), 0);
    w().Settle();
    EXPECT_EQ(a.GetTransform().Parent(), &left->GetTransform());
}

// Two items carried into the left edge zone ask the view to scroll once per frame; a finger on nothing in the zone
// asks nothing of a carried item that is not there.
TEST_F(TwoFingers, EdgeNotificationsComeOncePerFrameFromTheItemsOwnFinger) {
    Draggable& a = w().Item("A", Vec3(-3, -3.5f, 0));
    Draggable& b = w().Item("B", Vec3(3, -3.5f, 0));
    w().Settle();
    w().PressScreen(Vec2(20, 250), 3); // a resting hand in the left zone, on nothing, pressed first
    Lift(a, 1);
    Lift(b, 2);
    w().edgeLeft = 0;
    w().Frame(5);
    EXPECT_EQ(w().edgeLeft, 0);
    w().MoveScreen(Vec2(40, 250), 1);
    w().MoveScreen(Vec2(40, 300), 2);
    w().edgeLeft = 0;
    w().Frame(5);
    EXPECT_EQ(w().edgeLeft, 5);
    w().ReleaseScreen(Vec2(20, 250), 3);
    w().ReleaseScreen(Vec2(40, 250), 1);
    w().ReleaseScreen(Vec2(40, 300), 2);
}

// A carried item is never a surface for another item's search or fall, even one that keeps its collider on.
TEST_F(TwoFingers, ACarriedItemIsNoSurfaceForAnother) {
    Draggable& tray = w().Item("Tray", Vec3(0, -3.5f, 0));
    tray.AutoCollider = false; // stays hittable and on, like scenery
    tray.Object().SetLayer(engine::Layers::NameToLayer("Shelf"));
    Draggable& cup = w().Item("Cup", Vec3(6, -3.5f, 0));
    w().Settle();
    Lift(tray, 1);
    w().Move(Vec2(0, 0), 1);
    w().Settle();
    Lift(cup, 2);
    w().Move(Vec2(0, 1.5f), 2); // right above the carried tray
    w().Settle();
    w().Release(Vec2(0, 1.5f), 2);
    w().Settle();
    EXPECT_EQ(cup.GetTransform().Parent(), &floor->GetTransform());
    w().Release(Vec2(0, 0), 1);
}

// While one finger carries an item, the view jumping (another finger chose a storey) takes the item along, and a
// release right after the jump places it from under its finger, never from where the old view left it.
TEST_F(TwoFingers, AViewJumpTakesTheCarriedItemAlong) {
    Draggable& a = w().Item("A", Vec3(0, -3.5f, 0));
    engine::SceneObject& upper = w().Surface("UpperFloor", "Floor", Vec3(0, 15.5f, 0), Vec2(40, 1), nullptr, 0);
    w().Settle();
    Lift(a, 1);
    w().Move(Vec2(0, 0), 1);
    w().Settle();
    w().camera->GetTransform().SetPosition(Vec3(0, 20, -10)); // the upper storey: view y 15..25
    w().Settle();
    EXPECT_NEAR(WorldXY(a).x, 0, 1e-3f);
    EXPECT_NEAR(WorldXY(a).y, 20, 1e-3f);
    w().camera->GetTransform().SetPosition(Vec3(0, 0, -10));
    w().ReleaseScreen(Vec2(500, 250), 1); // in the same frame as the jump back
    w().Settle();
    EXPECT_EQ(a.GetTransform().Parent(), &floor->GetTransform());
    EXPECT_NEAR(WorldXY(a).x, 0, 1e-3f);
    EXPECT_NE(a.GetTransform().Parent(), &upper.GetTransform());
}

// An item that keeps its collider while carried can be pressed by a second finger: that finger's press, drag and
// edge zone leave the carrying finger's item alone.
TEST_F(TwoFingers, ASecondFingerPressingACarriedItemTakesNothingOver) {
    Draggable& a = w().Item("A", Vec3(0, -3.5f, 0));
    a.AutoCollider = false;
    w().Settle();
    Lift(a, 0);
    w().Move(Vec2(0, 0), 0);
    w().Settle();
    w().Press(Vec2(0, 0), 1);
    for (int i = 1; i <= 5; ++i)
        w().MoveScreen(Vec2(500 - 90.0f * i, 250), 1); // into the left edge zone
    w().edgeLeft = 0;
    w().Frame(5);
    EXPECT_EQ(w().edgeLeft, 0);
    EXPECT_NEAR(WorldXY(a).x, 0, 1e-3f);
    w().ReleaseScreen(Vec2(50, 250), 1);
    EXPECT_TRUE(a.IsDragging());
    w().Release(Vec2(0, 0), 0);
    w().Settle();
    EXPECT_FALSE(a.IsDragging());
}

} // namespace
