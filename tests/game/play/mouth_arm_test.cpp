#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/controller.h"
#include "engine/audio/audio_source.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skeleton.h"
#include "game/play/arm.h"
#include "game/play/mouth.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

const char* kEater = R"({
  "parameters": [{"name": "eat", "type": "trigger"}],
  "default": "Idle",
  "states": [{"name": "Idle", "loop": true, "length": 1}, {"name": "Eat", "length": 1}],
  "transitions": [{"from": "Idle", "to": "Eat", "conditions": [{"parameter": "eat"}]}]})";

const char* kSkeleton =
    R"({"bones": [{"name": "root"}, {"name": "mano_D", "parent": "root", "x": 1, "y": 0.5, "rotation": 30}]})";

// A character at (0, 0) drawn by a mesh renderer on "Character" order 20, with a skeleton whose hand bone sits at
// (1, 0.5) from it turned by 30 degrees, a mouth at (0, 2) and a hand at (3, 0), both with 1x1 colliders.
struct CharacterFixture : ::testing::Test {
    std::unique_ptr<PlayWorld> world;
    PlayWorld& w() { return *world; }
    engine::SceneObject* floor = nullptr;
    engine::SceneObject* body = nullptr;
    engine::MeshRenderer* mesh = nullptr;
    engine::Animator* animator = nullptr;
    engine::SkeletonRenderer* skeleton = nullptr;
    Mouth* mouth = nullptr;
    Arm* arm = nullptr;

    void SetUp() override {
        world.reset(); // the managers of a world still alive would keep the new ones idle
        world = std::make_unique<PlayWorld>();
        floor = &w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
        body = &w().Inactive("Character", Vec3(0, 0, 0));
        mesh = &body->AddComponent<engine::MeshRenderer>();
        mesh->sortingLayerID = SortingId("Character");
        mesh->sortingOrder = 20;
        skeleton = &body->AddComponent<engine::SkeletonRenderer>();
        skeleton->SetSkeletonData(engine::ParseSkeleton(kSkeleton, "test").value_or(nullptr));
        animator = &body->AddComponent<engine::Animator>();
        animator->SetController(engine::ParseController(kEater).value_or(nullptr));
        body->SetActive(true);

        engine::SceneObject& m = w().Surface("Mouth", "Mouth", Vec3(0, 2, 0), Vec2(1, 1), &body->GetTransform());
        mouth = &m.AddComponent<Mouth>();
        mouth->CharacterRenderer = mesh;
        mouth->characterAnimator = animator;
        engine::SceneObject& a = w().Surface("Hand", "Arms", Vec3(3, 0, 0), Vec2(1, 1), &body->GetTransform());
        arm = &a.AddComponent<Arm>();
        arm->CharacterSkeleton = skeleton;
    }

    Draggable& Food(const std::string& name, Vec3 at) {
        return w().Item(name, at, nullptr, {"Floor", "Mouth", "Arms"});
    }

    void CarryTo(Draggable& d, Vec2 to) {
        const Vec2 from = WorldXY(d);
        w().Press(from);
        for (int i = 1; i <= 4; ++i)
            w().Move(from + (to - from) * (i / 4.0f));
        w().Settle();
        w().Release(to);
    }
};

TEST_F(CharacterFixture, FoodWithinReachIsEatenAndDeactivated) {
    struct Case {
        bool withClip;
    };
    for (Case c : {Case{true}, Case{false}}) {
        SetUp();
        if (c.withClip)
            mouth->eatClip =
                engine::AssetRef<engine::AudioClip>{"sounds/eat.wav", std::make_shared<engine::AudioClip>()};
        Draggable& food = Food("Apple", Vec3(-6, -3.5f, 0));
        w().Settle();
        CarryTo(food, Vec2(1.2f, 2.5f)); // within 2 units of the mouth, beyond them from the hand
        w().Frame();
        EXPECT_EQ(food.GetTransform().Parent(), &mouth->GetTransform()) << c.withClip;
        // Drawn just in front of the character while it moves to the mouth.
        EXPECT_EQ(food.SpriteRenderers().front()->sortingLayerID, SortingId("Character"));
        EXPECT_EQ(food.SpriteRenderers().front()->sortingOrder, 21);
        // It goes all the way into the mouth before it is gone, and the eating sound plays (when there is one).
        Vec2 gone(100, 100);
        for (int f = 0; f < 20 && gone.x == 100; ++f) {
            w().Frame();
            if (!food.Object().ActiveSelf())
                gone = WorldXY(food);
        }
        EXPECT_NEAR(gone.x, 0, 1e-3f) << c.withClip;
        EXPECT_NEAR(gone.y, 2, 1e-3f) << c.withClip;
        w().Settle();
        EXPECT_FALSE(food.Object().ActiveSelf()) << c.withClip;
        auto* source = w().audio->_audioSource.Get();
        EXPECT_EQ(source && mouth->eatClip && source->LastClip() == mouth->eatClip.Get(), c.withClip);
        EXPECT_TRUE(food.Object().Alive()) << "eaten food is kept, not destroyed";
        EXPECT_EQ(animator->IsInState("Eat"), c.withClip);
        // Nothing stays switched off by the lift.
        EXPECT_EQ(w().events->DragsInProgress(), 0);
    }
}

TEST_F(CharacterFixture, FoodDrawnByAChildGoesInFrontOfTheCharacter) {
    // Its own renderer shows no sprite (it only lets the pointer find the object); a child draws the bunch.
    engine::SceneObject& o = w().Inactive("Grapes", Vec3(-6, -3.5f, 0));
    o.AddComponent<engine::BoxCollider2D>();
    o.AddComponent<engine::SpriteRenderer>().sortingLayerID = SortingId("Items");
    engine::SceneObject& bunch = engine::CreateObject("Bunch", &o.GetTransform());
    bunch.AddComponent<engine::SpriteRenderer>().sortingLayerID = SortingId("Items");
    auto& food = o.AddComponent<Draggable>();
    food.Surfaces = engine::LayerMask::Of({"Floor", "Mouth"});
    o.SetActive(true);
    w().Settle();
    CarryTo(food, Vec2(1.2f, 2.5f));
    w().Frame();
    auto* sprite = bunch.GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sprite->sortingLayerID, SortingId("Character"));
    EXPECT_EQ(sprite->sortingOrder, 22);
    w().Settle();
    EXPECT_FALSE(o.ActiveSelf());
}

TEST_F(CharacterFixture, FoodFallingPastTheMouthIsNotEaten) {
    Draggable& food = Food("Apple", Vec3(0, 4, 0));
    w().Settle();
    EXPECT_EQ(food.GetTransform().Parent(), &floor->GetTransform());
    EXPECT_TRUE(food.Object().ActiveSelf());
}

TEST_F(CharacterFixture, EatenWhileHeldEndsTheDrag) {
    Draggable& food = Food("Apple", Vec3(-6, -3.5f, 0));
    Draggable& other = Food("Pear", Vec3(6, -3.5f, 0));
    w().Settle();
    CarryTo(food, Vec2(1.5f, 3.5f)); // 2.1 units from the mouth's centre: about 6 frames to get there
    // Picked up again before it reaches the mouth: the eating still deactivates it, mid-drag.
    const Vec2 at = WorldXY(food);
    w().Press(at);
    w().Move(at + Vec2(0.3f, -0.3f));
    ASSERT_FALSE(food._collider->Enabled());
    ASSERT_TRUE(other._collider->Enabled());
    w().Settle();
    EXPECT_FALSE(food.Object().ActiveSelf());
    EXPECT_TRUE(food._collider->Enabled());
    EXPECT_TRUE(other._collider->Enabled());
    EXPECT_EQ(w().events->DragsInProgress(), 0);
}

TEST_F(CharacterFixture, HeldItemFollowsTheBoneAndASecondItemMakesTheFirstFall) {
    Draggable& cup = Food("Cup", Vec3(-6, -3.5f, 0));
    Draggable& ball = Food("Ball", Vec3(6, -3.5f, 0));
    w().Settle();
    CarryTo(cup, Vec2(3, 0));
    w().Settle();
    EXPECT_EQ(arm->holdingItem.Get(), &cup);
    EXPECT_EQ(cup.GetTransform().Parent(), &arm->GetTransform()); // hides with its storey
    EXPECT_NE(cup.GetComponent<engine::BoneFollower>(), nullptr);
    EXPECT_NEAR(WorldXY(cup).x, 1.0f, 1e-3f); // on the bone, not where it was dropped
    EXPECT_NEAR(WorldXY(cup).y, 0.5f, 1e-3f);
    EXPECT_EQ(cup.SpriteRenderers().front()->sortingOrder, 21);

    body->GetTransform().SetPosition(Vec3(-2, 1, 0));
    w().Frame();
    EXPECT_NEAR(WorldXY(cup).x, -1.0f, 1e-3f);
    EXPECT_NEAR(WorldXY(cup).y, 1.5f, 1e-3f);

    CarryTo(ball, arm->GetTransform().Position().XY());
    w().Settle();
    EXPECT_EQ(arm->holdingItem.Get(), &ball);
    EXPECT_EQ(cup.GetComponent<engine::BoneFollower>(), nullptr);
    EXPECT_EQ(cup.GetTransform().Parent(), &floor->GetTransform());
    EXPECT_NEAR(WorldXY(cup).y, -4.0f, 1e-3f);
    EXPECT_NE(ball.GetComponent<engine::BoneFollower>(), nullptr);
}

TEST_F(CharacterFixture, ItemTakenOutOfTheHandIsNotMadeToFallAgain) {
    Draggable& cup = Food("Cup", Vec3(-6, -3.5f, 0));
    Draggable& ball = Food("Ball", Vec3(6, -3.5f, 0));
    w().Settle();
    CarryTo(cup, Vec2(3, 0));
    w().Settle();
    EXPECT_NEAR(cup.GetTransform().Rotation(), 30.0f, 1e-3f);
    // Out of the hand: the follower goes and the cup turns upright while it is carried.
    const Vec2 held = WorldXY(cup);
    w().Press(held);
    w().Move(held + Vec2(-1, 1));
    EXPECT_EQ(cup.GetComponent<engine::BoneFollower>(), nullptr);
    w().Settle();
    EXPECT_NEAR(cup.GetTransform().Rotation(), 0.0f, 1e-3f);
    w().Move(Vec2(-5, 3)); // away from the mouth and the hand
    w().Settle();
    w().Release(Vec2(-5, 3));
    w().Settle();
    const engine::Transform* cupParent = cup.GetTransform().Parent();
    CarryTo(ball, Vec2(3, 0));
    w().Settle();
    EXPECT_EQ(cup.GetTransform().Parent(), cupParent);
    CarryTo(cup, Vec2(3, 0)); // the same item back into the hand is held again
    w().Settle();
    EXPECT_EQ(arm->holdingItem.Get(), &cup);
    EXPECT_NE(cup.GetComponent<engine::BoneFollower>(), nullptr);
}

TEST_F(CharacterFixture, MissingBoneMakesTheItemFall) {
    arm->boneName = "no_such_bone";
    Draggable& cup = Food("Cup", Vec3(-6, -3.5f, 0));
    w().Settle();
    CarryTo(cup, Vec2(3, 0));
    w().Settle();
    EXPECT_EQ(cup.GetComponent<engine::BoneFollower>(), nullptr);
    EXPECT_EQ(cup.GetTransform().Parent(), &floor->GetTransform());
}

} // namespace
