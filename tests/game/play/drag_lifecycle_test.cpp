#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/pointer_events.h"
#include "engine/data/component_registry.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

// Counts taps on its object, to see whether a release after a drag still counts as one.
class TapCounter : public engine::Component, public engine::IPointerClickHandler {
public:
    int taps = 0;
    void OnPointerClick(engine::PointerEventData&) override { ++taps; }
};

struct DragFixture : ::testing::Test {
    std::unique_ptr<PlayWorld> world;
    PlayWorld& w() { return *world; }
    engine::SceneObject* floor = nullptr;
    engine::SceneObject* shelf = nullptr;

    void SetUp() override {
        world = std::make_unique<PlayWorld>();
        floor = &w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1), nullptr, 0);
        shelf = &w().Surface("Shelf", "Shelf", Vec3(0, 1, 0), Vec2(4, 0.5f), nullptr, 5);
    }
};

TEST_F(DragFixture, TapInMidViewChangesNothing) {
    Draggable& item = w().Item("Cup", Vec3(0, 1, 0));
    w().Settle();
    ASSERT_EQ(item.GetTransform().Parent(), &shelf->GetTransform());
    const Vec3 before = item.GetTransform().Position();
    const auto* sprite = item.SpriteRenderers().front().Get();
    const int layer = sprite->sortingLayerID, order = sprite->sortingOrder;

    w().Press(Vec2(0, 1));
    w().Frame(5);
    w().Release(Vec2(0, 1));
    w().Settle();

    EXPECT_EQ(item.GetTransform().Parent(), &shelf->GetTransform());
    EXPECT_EQ(item.GetTransform().Position(), before);
    EXPECT_EQ(item.GetTransform().LocalScale(), Vec3::One());
    EXPECT_EQ(sprite->sortingLayerID, layer);
    EXPECT_EQ(sprite->sortingOrder, order);
    EXPECT_EQ(w().starts, 0);
    EXPECT_EQ(w().stops, 0);
    EXPECT_EQ(w().edgeLeft + w().edgeRight, 0);
}

// The routine runs once at the press and once per frame after it; the edge zones are strict.
TEST_F(DragFixture, EdgeZonesRaiseEveryFrameWhilePressed) {
    struct Case {
        float screenX;
        int left, right;
    };
    // 1000 px wide: the left zone is x < 100, the right one x > 900.
    const std::vector<Case> cases = {{50, 6, 0}, {100, 0, 0}, {500, 0, 0}, {900, 0, 0}, {950, 0, 6}};
    world.reset();
    for (const Case& c : cases) {
        PlayWorld pw;
        pw.Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
        const Vec2 at(c.screenX, 250);
        Draggable& item = pw.Item("Ball", pw.camera->ScreenToWorldPoint(Vec3(at.x, at.y, 0)));
        item.AutoCollider = false;
        pw.Settle();
        pw.edgeLeft = pw.edgeRight = 0;
        const Vec2 on(c.screenX, pw.ToScreen(WorldXY(item)).y); // it fell straight down: same x
        pw.PressScreen(on);                                     // press frame: one raise
        pw.Frame(5);                                            // five more frames
        pw.ReleaseScreen(on);
        pw.Frame(3);
        EXPECT_EQ(pw.edgeLeft, c.left) << "x = " << c.screenX;
        EXPECT_EQ(pw.edgeRight, c.right) << "x = " << c.screenX;
    }
}

TEST_F(DragFixture, TapInEdgeZoneDoesNotPullTheObject) {
    Draggable& item = w().Item("Ball", Vec3(-9, 1, 0));
    w().Surface("LeftShelf", "Shelf", Vec3(-9, 1, 0), Vec2(2, 0.5f));
    w().Settle();
    const Vec3 before = item.GetTransform().Position();
    w().Press(Vec2(-9, 1));
    w().Frame(5);
    w().Release(Vec2(-9, 1));
    w().Settle();
    EXPECT_GT(w().edgeLeft, 0);
    EXPECT_EQ(item.GetTransform().Position(), before);
}

TEST_F(DragFixture, DragStartRunsInOrder) {
    engine::SceneObject& box = w().Surface("Box", "Shelf", Vec3(5, 1, 0), Vec2(2, 0.5f));
    Draggable& item = w().Item("Cup", Vec3(5, 1, 0));
    Draggable& other = w().Item("Other", Vec3(-5, -4, 0));
    w().Settle();
    ASSERT_EQ(item.GetTransform().Parent(), &box.GetTransform());
    auto* sprite = item.SpriteRenderers().front().Get();
    const int itemsLayer = sprite->sortingLayerID;

    auto clip = std::make_shared<engine::AudioClip>();
    clip->silent = true;
    w().audio->defaultBeginDragClip = {"begin.wav", clip};
    std::vector<std::string> seen;
    item.DragEvents.onBeginDrag.AddListener([&] {
        seen.push_back("begin");
        ASSERT_TRUE(w().audio->_audioSource);
        EXPECT_EQ(w().audio->_audioSource->PlayCount(), 1);           // the cue comes first
        EXPECT_EQ(sprite->sortingLayerID, itemsLayer);                // layer not yet moved
        EXPECT_EQ(item.GetTransform().Parent(), &box.GetTransform()); // not yet detached
    });
    w().events->StartDraggingItem.Subscribe([&] {
        seen.push_back("start");
        EXPECT_EQ(sprite->sortingLayerID, SortingId("Dragging"));
        EXPECT_EQ(item.GetTransform().Parent(), nullptr);
        EXPECT_EQ(sprite->maskInteraction, engine::MaskInteraction::None);
    });

    w().Press(Vec2(5, 1));
    w().Move(Vec2(4, 1));
    ASSERT_EQ(seen, (std::vector<std::string>{"begin", "start"}));
    // Only the carried object's own collider is off: the others stay pickable by another finger.
    EXPECT_FALSE(item._collider->Enabled());
    EXPECT_TRUE(other._collider->Enabled());
    w().Settle();
    EXPECT_NEAR(item.GetTransform().LocalScale().x, 1.2f, 1e-4f);

    w().Release(Vec2(4, 1));
    w().Settle();
    EXPECT_EQ(w().stops, 1);
    EXPECT_TRUE(item._collider->Enabled());
    EXPECT_TRUE(other._collider->Enabled());
    EXPECT_NEAR(item.GetTransform().LocalScale().x, 1.0f, 1e-4f);
}

TEST_F(DragFixture, LiftAndSettleFollowTheEaseOutCurve) {
    // 0.2 s ease-out quadratic: halfway through time the scale has come three quarters of the way.
    w().Surface("Box", "Shelf", Vec3(5, 1, 0), Vec2(2, 0.5f));
    Draggable& item = w().Item("Cup", Vec3(5, 1, 0));
    w().Settle();
    w().Press(Vec2(5, 1));
    w().Move(Vec2(4, 1));
    w().Frame(6); // the lift starts on the move's frame and runs from the next: 0.1 s in
    EXPECT_NEAR(item.GetTransform().LocalScale().x, 1.15f, 0.02f);
    w().Settle();
    w().Release(Vec2(4, 1));
    w().Frame(6);
    EXPECT_NEAR(item.GetTransform().LocalScale().x, 1.05f, 0.02f) << "back down along the same curve";
}

TEST_F(DragFixture, ScaleBeforeTheFirstDragEndsAtOne) {
    Draggable& item = w().Item("Cup", Vec3(0, 1, 0));
    item.GetTransform().SetLocalScale(Vec3(0.8f, 0.8f, 0.8f));
    w().Settle();
    w().Drag(Vec2(0, 1), Vec2(1, 1));
    w().Settle();
    EXPECT_NEAR(item.GetTransform().LocalScale().x, 1.0f, 1e-4f);
}

// Movement follows the pointer inside x -8..8 and y -3.5..4 (10-90 % by 15-90 % of the view).
TEST_F(DragFixture, MovementStaysInsideTheViewBand) {
    struct Case {
        Vec2 pointer, expected;
    };
    const std::vector<Case> cases = {
        {{3, 2}, {3, 2}}, {{9.5f, 0}, {8, 0}}, {{-9.5f, 0}, {-8, 0}}, {{0, -4.8f}, {0, -3.5f}}, {{0, 4.8f}, {0, 4}},
    };
    world.reset();
    for (const Case& c : cases) {
        PlayWorld pw;
        pw.Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
        Draggable& item = pw.Item("Ball", Vec3(0, 0, 0), nullptr, {"Floor"});
        pw.Settle();
        const Vec2 start = WorldXY(item);
        pw.Press(start);
        pw.Move(start + Vec2(0.5f, 0));
        pw.Move(c.pointer);
        pw.Settle();
        // In an edge zone the routine restarts the move every frame, so it only converges there.
        EXPECT_NEAR(WorldXY(item).x, c.expected.x, 0.02f) << c.pointer.x << "," << c.pointer.y;
        EXPECT_NEAR(WorldXY(item).y, c.expected.y, 0.02f) << c.pointer.x << "," << c.pointer.y;
        pw.Release(c.pointer);
    }
}

// Pressed off its pivot, an item keeps that point under the finger while carried, instead of its pivot leaping to
// the finger; the view band still limits the pivot, the release is placed from the pivot, and the lift's shadow
// shows only while it is carried.
TEST_F(DragFixture, TheGrabOffsetIsKeptAndTheShadowShowsWhileCarried) {
    Draggable& item = w().Item("Doll", Vec3(-5, -3.5f, 0));
    engine::SceneObject& shadow = engine::CreateObject("Shadow", &item.GetTransform());
    shadow.SetActive(false);
    item.liftShadow = &shadow;
    w().Settle();
    const Vec2 pivot = WorldXY(item);
    const Vec2 grab = pivot + Vec2(0.3f, 0.4f); // its forehead, say
    w().Press(grab);
    w().Move(grab + Vec2(0.5f, 0));
    w().Move(Vec2(2, 2));
    w().Settle();
    EXPECT_TRUE(shadow.ActiveSelf());
    EXPECT_NEAR(WorldXY(item).x, 2 - 0.3f, 1e-3f);
    EXPECT_NEAR(WorldXY(item).y, 2 - 0.4f, 1e-3f);
    w().Move(Vec2(2, -4.8f)); // below the band: the pivot stops at its bottom, -3.5
    w().Settle();
    EXPECT_NEAR(WorldXY(item).y, -3.5f, 0.02f);
    // Let go with the finger just above the shelf (top at 1.25): the pivot, 0.4 lower, is inside it and stays.
    w().Move(Vec2(1.3f, 1.55f));
    w().Release(Vec2(1.3f, 1.55f));
    w().Settle();
    EXPECT_FALSE(shadow.ActiveSelf());
    EXPECT_EQ(item.GetTransform().Parent(), &shelf->GetTransform());
    EXPECT_NEAR(WorldXY(item).x, 1.0f, 1e-3f);
    EXPECT_NEAR(WorldXY(item).y, 1.15f, 1e-3f);
}

TEST_F(DragFixture, ReleaseAfterDragIsNotATap) {
    Draggable& item = w().Item("Cup", Vec3(0, 1, 0));
    auto& taps = item.Object().AddComponent<TapCounter>();
    w().Settle();
    w().Press(Vec2(0, 1));
    w().Release(Vec2(0, 1));
    EXPECT_EQ(taps.taps, 1); // a plain tap still counts
    w().Drag(Vec2(0, 1), Vec2(1, 1));
    EXPECT_EQ(taps.taps, 1);
}

TEST_F(DragFixture, FirstMoveIsUnclamped) {
    // Below the band and on the far left, inside the floor: the first-frame fall stays there unclamped.
    Draggable& item = w().Item("Doll", Vec3(-9.5f, -4.6f, 0), nullptr, {"Floor"});
    w().Settle();
    EXPECT_EQ(item.GetTransform().Parent(), &floor->GetTransform());
    EXPECT_NEAR(WorldXY(item).x, -9.5f, 1e-4f);
    EXPECT_NEAR(WorldXY(item).y, -4.6f, 1e-4f);
    EXPECT_FALSE(item.firstTimeFalling);
}

TEST_F(DragFixture, SecondPressReplacesTheFirstRoutine) {
    Draggable& item = w().Item("Cup", Vec3(0, 1, 0));
    w().Settle();
    const size_t idle = w().world.RunningRoutineCount();
    w().Press(Vec2(0, 1), 0);
    EXPECT_EQ(w().world.RunningRoutineCount(), idle + 1);
    w().Press(Vec2(0.2f, 1), 1);
    EXPECT_EQ(w().world.RunningRoutineCount(), idle + 1); // the first press's routine was stopped
    w().Release(Vec2(0.2f, 1), 1);
    w().Frame();
    EXPECT_EQ(w().world.RunningRoutineCount(), idle);
    EXPECT_FALSE(item.DraggingRoutineHandle);
    w().Release(Vec2(0, 1), 0);
}

TEST_F(DragFixture, InterruptedDragLeavesNoColliderOff) {
    world.reset();
    for (const char* how : {"deactivate", "destroy"}) {
        PlayWorld pw;
        pw.Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
        Draggable& item = pw.Item("Cup", Vec3(0, -3.5f, 0));
        Draggable& other = pw.Item("Other", Vec3(4, -3.5f, 0));
        pw.Settle();
        pw.Press(Vec2(0, -3.5f));
        pw.Move(Vec2(1, -3));
        ASSERT_FALSE(item._collider->Enabled()) << how;
        ASSERT_TRUE(other._collider->Enabled()) << how;
        if (std::string(how) == "deactivate")
            item.Object().SetActive(false);
        else
            engine::Destroy(item.Object());
        pw.Frame();
        if (std::string(how) == "deactivate") {
            EXPECT_TRUE(item._collider->Enabled()) << how;
        }
        EXPECT_TRUE(other._collider->Enabled()) << how;
        EXPECT_EQ(pw.events->DragsInProgress(), 0) << how;
        EXPECT_EQ(pw.stops, 1) << how;
        pw.Release(Vec2(1, -3));
        pw.Frame();
        EXPECT_TRUE(other._collider->Enabled()) << how;
    }
}

TEST_F(DragFixture, AnObjectShownMidDragIsPickableButNoSurfaceUntilTheEnd) {
    Draggable& cup = w().Item("Cup", Vec3(-4, -3.5f, 0));
    // A box that is itself draggable and sits on a surface layer: a surface only while nothing is carried.
    Draggable& box = w().Item("Box", Vec3(4, -3.5f, 0));
    box.Object().SetLayer(engine::Layers::NameToLayer("Shelf"));
    w().Settle();
    box.Object().SetActive(false);
    w().Press(WorldXY(cup));
    w().Move(WorldXY(cup) + Vec2(1, 1));
    box.Object().SetActive(true); // a cupboard opens while the cup is carried
    EXPECT_TRUE(box._collider->Enabled());
    w().Release(WorldXY(box) + Vec2(0, 1.2f)); // within 2 units of the box, and nothing else
    w().Settle();
    EXPECT_EQ(cup.GetTransform().Parent(), &floor->GetTransform());
    EXPECT_TRUE(cup._collider->Enabled());
}

TEST_F(DragFixture, TwoDragsSwitchOnlyTheirOwnColliders) {
    Draggable& a = w().Item("A", Vec3(-4, -3.5f, 0));
    Draggable& b = w().Item("B", Vec3(4, -3.5f, 0));
    Draggable& c = w().Item("C", Vec3(0, -3.5f, 0));
    w().Settle();
    w().Press(WorldXY(a), 0);
    w().Press(WorldXY(b), 1);
    w().Move(Vec2(-3, -3), 0);
    w().Move(Vec2(3, -3), 1);
    EXPECT_EQ(w().starts, 2);
    EXPECT_FALSE(a._collider->Enabled());
    EXPECT_FALSE(b._collider->Enabled());
    EXPECT_TRUE(c._collider->Enabled());
    w().Release(Vec2(-3, -3), 0);
    EXPECT_TRUE(a._collider->Enabled());
    EXPECT_FALSE(b._collider->Enabled());
    EXPECT_EQ(w().events->DragsInProgress(), 1);
    w().Release(Vec2(3, -3), 1);
    EXPECT_TRUE(a._collider->Enabled());
    EXPECT_TRUE(b._collider->Enabled());
    EXPECT_TRUE(c._collider->Enabled());
    EXPECT_EQ(w().events->DragsInProgress(), 0);
}

// With its collider kept on while carried, the release lands on the item itself: only the cleared click keeps it
// from counting as a tap.
TEST_F(DragFixture, ReleaseOverAnItemThatKeepsItsColliderIsNotATap) {
    Draggable& item = w().Item("Cup", Vec3(0, 1, 0));
    item.AutoCollider = false;
    auto& taps = item.Object().AddComponent<TapCounter>();
    w().Settle();
    w().Press(Vec2(0, 1));
    w().Move(Vec2(0.5f, 1.2f));
    w().Move(Vec2(1, 1.2f));
    w().Settle();
    w().Release(Vec2(1, 1.2f));
    EXPECT_EQ(taps.taps, 0);
}

// The item's own cues when it has them, else the manager's defaults, at the lift and at the drop.
TEST_F(DragFixture, CuesAreTheItemsOwnElseTheDefaults) {
    const auto clip = [](const char* name) {
        auto c = std::make_shared<engine::AudioClip>();
        c->name = name;
        c->silent = true;
        return engine::AssetRef<engine::AudioClip>{name, c};
    };
    for (bool own : {true, false}) {
        world.reset(); // the managers of a world still alive would keep the new ones idle
        SetUp();
        w().audio->defaultBeginDragClip = clip("default_begin.wav");
        w().audio->defaultDropClip = clip("default_drop.wav");
        Draggable& item = w().Item("Cup", Vec3(0, 1, 0));
        if (own) {
            item.BeginDragClip = clip("own_begin.wav");
            item.DropClip = clip("own_drop.wav");
        }
        w().Settle();
        const auto last = [&] {
            auto* src = w().audio->_audioSource.Get();
            return src && src->LastClip() ? src->LastClip()->name : std::string();
        };
        w().Press(Vec2(0, 1));
        w().Move(Vec2(1, 1.5f));
        EXPECT_EQ(last(), own ? "own_begin.wav" : "default_begin.wav");
        w().Release(Vec2(1, 1.5f));
        EXPECT_EQ(last(), own ? "own_drop.wav" : "default_drop.wav");
    }
}

} // namespace

namespace {

// Stands in for the character component until the real one is registered under the same name.
class StandInCharacter : public engine::Component {};

TEST(CharacterDepth, LaterMovesOfACharacterGoToDepthMinusTwo) {
    PlayWorld w;
    w.Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
    if (!engine::ComponentRegistry::Find("Character"))
        engine::ComponentRegistry::Register<StandInCharacter>("Character");
    engine::SceneObject& o = w.Inactive("Doll", Vec3(0, -3.5f, 0));
    o.AddComponent<engine::BoxCollider2D>();
    o.AddComponent<engine::SpriteRenderer>();
    o.AddComponent(engine::ComponentRegistry::Find("Character")->create());
    auto& d = o.AddComponent<Draggable>();
    d.Surfaces = engine::LayerMask::Of({"Floor"});
    o.SetActive(true);
    w.Settle();
    EXPECT_EQ(d.GetTransform().Position().z, 0.0f); // the first move: depth 0
    w.Drag(WorldXY(d), Vec2(2, -2));
    w.Settle();
    EXPECT_EQ(d.GetTransform().Position().z, -2.0f);
}

} // namespace

namespace {

TEST(CameraOrder, ACameraEnabledAfterTheObjectStillBandsItsMoves) {
    PlayWorld w;
    w.Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
    engine::Destroy(w.camera->Object());
    Draggable& item = w.Item("Ball", Vec3(0, 0, 0), nullptr, {"Floor"});
    EXPECT_FALSE(item._camera);
    engine::SceneObject& cam = engine::CreateObject("LateCamera");
    w.camera = &cam.AddComponent<engine::Camera>();
    cam.GetTransform().SetPosition(Vec3(0, 0, -10));
    w.Settle();
    EXPECT_EQ(item._camera.Get(), w.camera);
    w.Press(WorldXY(item));
    w.Move(WorldXY(item) + Vec2(0, 0.5f));
    w.Move(Vec2(0, 4.8f));
    w.Settle();
    EXPECT_NEAR(WorldXY(item).y, 4.0f, 1e-3f);
    w.Release(Vec2(0, 4.8f));
}

} // namespace
