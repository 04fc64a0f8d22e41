/*
 * Runs a three-bone skeleton through whole world steps and checks what reaches a following object,
 * the draw list and the parser's caller. The fixture hangs the parsed bones on one object and ties
 * a second object's follower to the last bone. Its tests change an input and then read the item's
 * transform or the draw items, so the order of work inside a step is covered too. The last test
 * does without the fixture and feeds the parser and the loader bad input.
 */
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skeleton.h"
#include "engine/top/register.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Offsets are in the parent's space: the arm's 90 degree turn swings the hand's x of 2 upwards,
// which puts the hand at (1, 2) from the root. The scale of 3 would show at once in a follower
// that copied it.
const char* kSkeleton = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 1, "y": 0, "rotation": 90},
    {"name": "mano_D", "parent": "arm", "x": 2, "y": 0, "scaleX": 3, "scaleY": 3}
  ],
  "slots": [{"name": "hand", "bone": "mano_D"}]
})";

class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEngineTypes();
        world.SetActiveScene(world.CreateScene("sk"));
        auto parsed = ParseSkeleton(kSkeleton, "test");
        ASSERT_TRUE(parsed) << parsed.error();
        data = *parsed;
        SceneObject& o = CreateObject("Character");
        // A depth other than zero lets the z check tell a copied depth from a default one.
        o.GetTransform().SetPosition({10, 5, 2});
        sk = &o.AddComponent<SkeletonRenderer>();
        sk->SetSkeletonData(data);
        item = &CreateObject("Item");
        item->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
        follower = &item->AddComponent<BoneFollower>();
        follower->skeletonRenderer = sk;
        follower->boneName = "mano_D";
    }
    World world;
    std::shared_ptr<SkeletonData> data;
    SkeletonRenderer* sk = nullptr;
    SceneObject* item = nullptr;
    BoneFollower* follower = nullptr;
};

TEST_F(SkeletonTest, FollowerCopiesPositionDepthAndRotationButNeverScale) {
    world.Step(0.016f);
    Vec3 p = item->GetTransform().Position();
    // root at (10, 5); arm at +1 x turned 90 degrees; the hand 2 along the arm, so straight up.
    EXPECT_NEAR(p.x, 11, 1e-4);
    EXPECT_NEAR(p.y, 7, 1e-4);
    EXPECT_NEAR(p.z, 2, 1e-4);
    EXPECT_NEAR(item->GetTransform().Rotation(), 90, 1e-3);
    EXPECT_FLOAT_EQ(item->GetTransform().LocalScale().x, 0.5f);
    EXPECT_FLOAT_EQ(item->GetTransform().LocalScale().y, 0.5f);
}

TEST_F(SkeletonTest, FlipMirrorsThePositionAndTheFollowersYScaleSign) {
    // The arm's offset of +1 becomes -1, so x goes from 11 to 10 - 1 = 9 while y stays at 7.
    sk->GetSkeleton().flipX = true;
    world.Step(0.016f);
    Vec3 p = item->GetTransform().Position();
    EXPECT_NEAR(p.x, 9, 1e-4);
    EXPECT_NEAR(p.y, 7, 1e-4);
    EXPECT_FLOAT_EQ(item->GetTransform().LocalScale().y, -0.5f);
    EXPECT_FLOAT_EQ(item->GetTransform().LocalScale().x, 0.5f);
    // The sign has to come back once the flip is cleared, or the item would stay mirrored.
    sk->GetSkeleton().flipX = false;
    world.Step(0.016f);
    EXPECT_FLOAT_EQ(item->GetTransform().LocalScale().y, 0.5f);
}

TEST_F(SkeletonTest, MissingBoneLeavesTheObjectAlone) {
    follower->boneName = "no_such_bone";
    item->GetTransform().SetPosition({-3, -4, 0});
    world.Step(0.016f);
    EXPECT_EQ(item->GetTransform().Position(), Vec3(-3, -4, 0));
    EXPECT_FALSE(follower->Valid());
    Destroy(sk->Object());
    world.Step(0.016f); // skeleton gone: still nothing happens
    EXPECT_EQ(item->GetTransform().Position(), Vec3(-3, -4, 0));
}

TEST_F(SkeletonTest, FollowerSeesTheBonePoseAnimatedInTheSameFrame) {
    // Both keys hold 0, so the pose does not depend on the time sampled; the value replaces the
    // arm's own 90 degrees.
    auto parsed = ParseController(R"({"states": [{"name": "Wave", "length": 1, "loop": true,
        "tracks": [{"property": "bone.arm.rotation", "keys": [[0, 0], [1, 0]]}]}]})");
    ASSERT_TRUE(parsed) << parsed.error();
    auto c = *parsed;
    // The animator joins last, yet its pose must reach the follower within this one step; a
    // follower that ran before it would still read (11, 7).
    sk->Object().AddComponent<Animator>().SetController(c);
    world.Step(0.016f);
    Vec3 p = item->GetTransform().Position();
    EXPECT_NEAR(p.x, 13, 1e-4); // arm now points along x
    EXPECT_NEAR(p.y, 5, 1e-4);
    EXPECT_NEAR(item->GetTransform().Rotation(), 0, 1e-3);
}

TEST_F(SkeletonTest, SkeletonDrawsWithTheMeshRenderersLayerAndItsOwnMask) {
    auto& mr = sk->Object().AddComponent<MeshRenderer>();
    mr.SetSortingLayerName("Character");
    mr.sortingOrder = 7;
    sk->maskInteraction = MaskInteraction::VisibleOutsideMask;
    // The JSON gives the slot no sprite. Setting one on data is enough, because the renderer draws
    // from this same shared object.
    data->slots[0].sprite = PlaceholderSprite();
    SceneObject& cam = CreateObject("Camera");
    cam.GetTransform().SetPosition({11, 7, -10});
    cam.AddComponent<Camera>();
    auto& rw = world.Extension<RenderWorld>();
    rw.BuildDrawList();
    // One slot gives one item: the mesh renderer lends its layer and order but adds no item of its
    // own.
    ASSERT_EQ(rw.List().Items().size(), 1u);
    const DrawItem& it = rw.List().Items()[0];
    EXPECT_EQ(it.key.layer, SortingLayer::GetLayerValueFromName("Character"));
    EXPECT_EQ(it.key.order, 7);
    EXPECT_EQ(it.mask, MaskInteraction::VisibleOutsideMask);
}

TEST(SkeletonData, BadDocumentsGivePlaceholderAndOneLogLine) {
    struct Case {
        const char* json;
        const char* place; // where the message says it broke
    };
    // In order: broken JSON, no bones, an unknown parent, a slot on an unknown bone, text where a
    // number belongs. Indices count from zero, so bones[1] is the second bone.
    const Case cases[] = {
        {"{", nullptr},
        {R"({"bones": []})", "bones"},
        {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "zz"}]})", "bones[1]"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "q"}]})", "slots[0]"},
        {R"({"bones": [{"name": "a", "x": "far"}]})", "bones[0]"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseSkeleton(c.json, "x");
        EXPECT_FALSE(parsed) << c.json;
        EXPECT_EQ(parsed.code(), ErrorCode::SkeletonBadData) << c.json;
        if (c.place) {
            EXPECT_NE(parsed.error().message.find(c.place), std::string::npos) << parsed.error();
        }
    }
    // Capturing starts after the parser cases, so whatever they logged is not counted below.
    LogCapture log;
    // A missing file still yields usable data: a placeholder with one slot and a sprite, and a
    // single log line to tell of it.
    auto d = LoadSkeleton("skeletons/missing_skeleton.json");
    EXPECT_TRUE(d->placeholder);
    ASSERT_EQ(d->slots.size(), 1u);
    EXPECT_TRUE(d->slots[0].sprite->placeholder);
    EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
