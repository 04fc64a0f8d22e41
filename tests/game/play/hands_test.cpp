// Hands that hold: every case is played with pointer events on two draggable characters, each with a hand and a
// mouth, the way children play with them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/mesh_renderer.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite_mask.h"
#include "game/play/arm.h"
#include "game/play/mouth.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

// The hand bone sits at (0.5, 1.5) from the character, inside her body's 2x4 collider, so a held item overlaps her.
const char* kSkeleton = R"({"bones": [{"name": "root"}, {"name": "mano_D", "parent": "root", "x": 0.5, "y": 1.5}]})";

// Raw pointers to one character's objects in the current world. They have to be filled again, as
// SetUp does, whenever that world is replaced.
struct Holder {
    Draggable* drag = nullptr;
    engine::MeshRenderer* body = nullptr;
    Arm* arm = nullptr;
    Mouth* mouth = nullptr;
    Vec2 Hand() const { return arm->GetTransform().Position().XY(); }
    Vec2 MouthAt() const { return mouth->GetTransform().Position().XY(); }
};

struct Hands : ::testing::Test {
    std::unique_ptr<PlayWorld> world = std::make_unique<PlayWorld>();
    PlayWorld& w() { return *world; }
    engine::SceneObject* floor = nullptr;
    Holder mum, girl;

    // One test also calls this by hand for each new world, so it assigns every pointer afresh. The
    // floor's top edge is at y = -4, where both characters have their origin.
    void SetUp() override {
        floor = &w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1), nullptr, 0);
        mum = Character("Mum", Vec3(-4, -4, 0));
        girl = Character("Girl", Vec3(4, -4, 0));
    }

    Holder Character(const std::string& name, Vec3 at) {
        Holder h;
        // Built inactive so that collider, renderer, skeleton and Surfaces are all in place when
        // SetActive(true) runs. The box reaches from the character's origin up 4 units: for Mum x
        // -5 to -3, y -4 to 0.
        engine::SceneObject& o = w().Inactive(name, at);
        auto& box = o.AddComponent<engine::BoxCollider2D>();
        box.SetSize(Vec2(2, 4));
        box.SetOffset(Vec2(0, 2));
        h.body = &o.AddComponent<engine::MeshRenderer>();
        h.body->sortingLayerID = SortingId("Character");
        h.body->sortingOrder = 4;
        auto& skeleton = o.AddComponent<engine::SkeletonRenderer>();
        skeleton.SetSkeletonData(engine::ParseSkeleton(kSkeleton, "test").value_or(nullptr));
        h.drag = &o.AddComponent<Draggable>();
        h.drag->Surfaces = engine::LayerMask::Of({"Floor", "Shelf"});
        o.SetActive(true);
        // Hand and mouth get world positions although they are children of the character, so they
        // move with her. Mum's hand starts at (-3.5, -2.5), on her hand bone, and her mouth at
        // (-4, -0.5).
        engine::SceneObject& hand =
            w().Surface("Hand", "Arms", Vec3(at.x + 0.5f, at.y + 1.5f, 0), Vec2(0.8f, 0.8f), &o.GetTransform());
        h.arm = &hand.AddComponent<Arm>();
        h.arm->CharacterSkeleton = &skeleton;
        engine::SceneObject& mouth =
            w().Surface("Mouth", "Mouth", Vec3(at.x, at.y + 3.5f, 0), Vec2(0.8f, 0.8f), &o.GetTransform());
        h.mouth = &mouth.AddComponent<Mouth>();
        h.mouth->CharacterRenderer = h.body;
        return h;
    }

    Draggable& Cup(const std::string& name, Vec3 at) {
        return w().Item(name, at, nullptr, {"Floor", "Shelf", "Arms", "Mouth"});
    }

    // Press, carry in four steps, let the tweens run, release.
    void Carry(Vec2 from, Vec2 to, int id = 0) {
        w().Press(from, id);
        // The fourth step lands exactly on `to`, so the release happens where the pointer already
        // is.
        for (int i = 1; i <= 4; ++i)
            w().Move(from + (to - from) * (i / 4.0f), id);
        w().Settle();
        w().Release(to, id);
        w().Settle();
    }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    void GiveTo(Draggable& item, const Holder& h) {
        Carry(WorldXY(item), h.Hand());
        ASSERT_TRUE(h.arm->Holds(item));
    }
};

TEST_F(Hands, AHeldItemStaysInFrontOfItsHolderAlsoWhileSheIsCarried) {
    Draggable& cup = Cup("Cup", Vec3(0, -3.5f, 0));
    w().Settle();
    GiveTo(cup, mum);
    auto* sprite = cup.SpriteRenderers().front().Get();
    // Compares with the body's present layer and order, so the same check serves at rest, in
    // mid-drag and after the release. With the body at order 4 the cup must be at 5.
    const auto inFront = [&] {
        EXPECT_EQ(sprite->sortingLayerID, mum.body->sortingLayerID);
        EXPECT_EQ(sprite->sortingOrder, mum.body->sortingOrder + 1);
    };
    inFront();
    // For Mum at (-4, -4) this is (-4.5, -1): inside her body, but clear of the cup around (-3.5,
    // -2.5) and of her mouth.
    const Vec2 at = WorldXY(*mum.drag) + Vec2(-0.5f, 3); // her head, away from the cup
    w().Press(at);
    w().Move(at + Vec2(1, 1));
    ASSERT_TRUE(mum.drag->IsDragging());
    EXPECT_EQ(mum.body->sortingLayerID, SortingId("Dragging"));
    inFront();
    w().Move(at + Vec2(2, 1));
    w().Settle();
    w().Release(at + Vec2(2, 1));
    w().Settle();
    EXPECT_EQ(mum.body->sortingLayerID, SortingId("Character"));
    inFront();
    EXPECT_TRUE(mum.arm->Holds(cup));
}

TEST_F(Hands, AHeldItemNeverJoinsItsHoldersSpriteList) {
    Draggable& cup = Cup("Cup", Vec3(0, -3.5f, 0));
    engine::SceneObject& box = w().Surface("Box", "Shelf", Vec3(0, 2, 0), Vec2(3, 1), nullptr, 3);
    box.AddComponent<engine::SpriteMask>();
    w().Settle();
    GiveTo(cup, mum);
    // Mum is carried and put down while holding the cup: her list is rebuilt with the cup in her hand.
    Carry(WorldXY(*mum.drag) + Vec2(-0.5f, 3), WorldXY(*mum.drag) + Vec2(0.5f, 3));
    for (const auto& r : mum.drag->SpriteRenderers())
        EXPECT_NE(r.Get(), cup.SpriteRenderers().front().Get());
    // The cup goes into the masked box; carrying Mum afterwards leaves it alone.
    Carry(WorldXY(cup), Vec2(0, 2));
    // The rest only makes sense with the cup in the box, hence ASSERT. Its layer, order and mask
    // setting there are the values that must survive Mum's next drag.
    ASSERT_EQ(cup.GetTransform().Parent(), &box.GetTransform());
    auto* sprite = cup.SpriteRenderers().front().Get();
    const int layer = sprite->sortingLayerID, order = sprite->sortingOrder;
    ASSERT_EQ(sprite->maskInteraction, engine::MaskInteraction::VisibleInsideMask);
    const Vec2 head = WorldXY(*mum.drag) + Vec2(-0.5f, 3);
    w().Press(head);
    w().Move(head + Vec2(1, 0));
    // Checked in mid-drag, when Mum's own renderers are on the "Dragging" layer; a cup still in
    // her list would have gone there too.
    EXPECT_EQ(sprite->sortingLayerID, layer);
    w().Release(head + Vec2(1, 0));
    w().Settle();
    EXPECT_EQ(sprite->sortingLayerID, layer);
    EXPECT_EQ(sprite->sortingOrder, order);
    EXPECT_EQ(sprite->maskInteraction, engine::MaskInteraction::VisibleInsideMask);
}

TEST_F(Hands, GivingAnItemToOneCharacterNeverMakesAnotherDropHers) {
    Draggable& cup = Cup("Cup", Vec3(0, -3.5f, 0));
    Draggable& ball = Cup("Ball", Vec3(1.5f, -3.5f, 0));
    w().Settle();
    GiveTo(cup, mum);
    // The cup goes from Mum's hand straight into the girl's.
    Carry(WorldXY(cup), girl.Hand());
    EXPECT_TRUE(girl.arm->Holds(cup));
    EXPECT_EQ(mum.arm->holdingItem.Get(), nullptr); // cleared as it left her hand
    // A hand that gets a second item lets its first one fall. If Mum's arm still remembered the
    // cup, the ball would pull it out of the girl's hand.
    GiveTo(ball, mum);
    EXPECT_TRUE(girl.arm->Holds(cup));
    EXPECT_EQ(cup.GetTransform().Parent(), &girl.arm->GetTransform());
    EXPECT_NE(cup.GetComponent<engine::BoneFollower>(), nullptr);
}

TEST_F(Hands, AnItemThatLeftTheHandIsNoLongerHeld) {
    for (const char* how : {"eaten", "put down", "destroyed"}) {
        // The old world has to go first: assignment alone would build the new one while the old
        // still lives.
        world.reset();
        world = std::make_unique<PlayWorld>();
        SetUp();
        Draggable& cup = Cup("Cup", Vec3(0, -3.5f, 0));
        w().Settle();
        GiveTo(cup, mum);
        if (std::string(how) == "eaten")
            Carry(WorldXY(cup), girl.MouthAt());
        else if (std::string(how) == "put down")
            Carry(WorldXY(cup), Vec2(0, -3.5f));
        else
            engine::Destroy(cup.Object());
        // Carry has already settled, so this matters for the destroyed cup. From here only Mum's
        // arm is read, since the cup may be gone.
        w().Settle();
        EXPECT_EQ(mum.arm->holdingItem.Get(), nullptr) << how;
    }
}

TEST_F(Hands, PressingAHeldItemOverItsHolderPicksUpTheItem) {
    Draggable& cup = Cup("Cup", Vec3(0, -3.5f, 0));
    w().Settle();
    GiveTo(cup, mum);
    // This point lies in both the cup's and Mum's colliders, so the press has to choose between
    // them.
    const Vec2 held = WorldXY(cup);
    const Vec2 mumAt = WorldXY(*mum.drag);
    w().Press(held);
    w().Move(held + Vec2(4, 1));
    EXPECT_TRUE(cup.IsDragging());
    EXPECT_FALSE(mum.drag->IsDragging());
    // For a cup held at (-3.5, -2.5) this is (0.5, -1.5), away from both characters, so no hand or
    // mouth takes it.
    w().Release(held + Vec2(4, 1));
    w().Settle();
    EXPECT_EQ(WorldXY(*mum.drag), mumAt);
    EXPECT_FALSE(mum.arm->Holds(cup));
}

} // namespace
