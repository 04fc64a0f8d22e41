#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

struct PlacementFixture : ::testing::Test {
    std::unique_ptr<PlayWorld> world;
    PlayWorld& w() { return *world; }
    engine::SceneObject* floor = nullptr;
    engine::SceneObject* shelf = nullptr; // x -2..2, y 0.75..1.25
    Draggable* item = nullptr;

    // A fresh world each time, so table cases do not share objects.
    void SetUp() override {
        world.reset();
        world = std::make_unique<PlayWorld>();
        floor = &w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1), nullptr, 0);
        shelf = &w().Surface("Shelf", "Shelf", Vec3(0, 1, 0), Vec2(4, 0.5f), nullptr, 5);
        item = &w().Item("Cup", Vec3(-6, -3.5f, 0));
        w().Settle();
    }

    // Carries the item to `to`, holds still until it has arrived, then releases.
    void CarryAndRelease(Vec2 to) {
        const Vec2 from = WorldXY(*item);
        w().Press(from);
        for (int i = 1; i <= 5; ++i)
            w().Move(from + (to - from) * (i / 5.0f));
        w().Settle();
        w().Release(to);
        w().Settle();
    }
};

TEST_F(PlacementFixture, ReleaseNearAShelf) {
    struct Case {
        const char* what;
        Vec2 release, expected;
        bool onShelf;
    };
    const std::vector<Case> cases = {
        {"inside stays", {0.5f, 1.0f}, {0.5f, 1.0f}, true},
        {"1.5 away snaps to the edge", {3.5f, 1.0f}, {2.0f, 1.0f}, true},
        {"2.5 away falls", {4.5f, 1.0f}, {4.5f, -4.0f}, false},
    };
    for (const Case& c : cases) {
        SetUp();
        CarryAndRelease(c.release);
        EXPECT_EQ(item->GetTransform().Parent(), c.onShelf ? &shelf->GetTransform() : &floor->GetTransform()) << c.what;
        EXPECT_NEAR(WorldXY(*item).x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(WorldXY(*item).y, c.expected.y, 1e-3f) << c.what;
    }
}

TEST_F(PlacementFixture, PlacementIsNotClampedToTheViewBand) {
    // A ledge left of the band (which ends at x = -8): released on it, the cup stays on it.
    engine::SceneObject& ledge = w().Surface("Ledge", "Shelf", Vec3(-9.5f, 1, 0), Vec2(1, 0.5f));
    CarryAndRelease(Vec2(-9.5f, 1));
    EXPECT_EQ(item->GetTransform().Parent(), &ledge.GetTransform());
    EXPECT_NEAR(WorldXY(*item).x, -9.5f, 1e-3f);
    EXPECT_NEAR(WorldXY(*item).y, 1.0f, 1e-3f);
}

TEST_F(PlacementFixture, SearchIgnoresFloorsAndFallIgnoresHandsAndMouths) {
    // A box beside the release point: on "Shelf" the search snaps to it, on "Floor" the object falls past it.
    struct Case {
        const char* layer;
        Vec2 expected;
        bool onBox;
    };
    for (const Case& c : std::vector<Case>{{"Shelf", {8, 0}, true}, {"Floor", {7, -4}, false}}) {
        SetUp();
        engine::SceneObject& box = w().Surface("Side", c.layer, Vec3(10, 0, 0), Vec2(4, 2));
        CarryAndRelease(Vec2(7, 0));
        EXPECT_EQ(item->GetTransform().Parent(), c.onBox ? &box.GetTransform() : &floor->GetTransform()) << c.layer;
        EXPECT_NEAR(WorldXY(*item).x, c.expected.x, 1e-3f) << c.layer;
        EXPECT_NEAR(WorldXY(*item).y, c.expected.y, 1e-3f) << c.layer;
    }
    for (const char* layer : {"Arms", "Mouth"}) {
        SetUp();
        w().Surface("Hand", layer, Vec3(-5, -1, 0), Vec2(1, 1));
        CarryAndRelease(Vec2(-5, 3));
        EXPECT_EQ(item->GetTransform().Parent(), &floor->GetTransform()) << layer;
        EXPECT_NEAR(WorldXY(*item).y, -4.0f, 1e-3f) << layer;
    }
}

TEST_F(PlacementFixture, ReleaseOverWallFallsWithBounce) {
    w().Surface("Wall", "Default", Vec3(0, 0, 0), Vec2(40, 10)); // not in the item's surfaces
    item->bounceFall = true;
    CarryAndRelease(Vec2(-5, 3));
    EXPECT_EQ(item->GetTransform().Parent(), &floor->GetTransform());
    EXPECT_NEAR(WorldXY(*item).y, -4.0f, 1e-3f);
    EXPECT_EQ(item->GetTransform().Rotation(), 0.0f);
}

TEST_F(PlacementFixture, NothingCaughtRestoresThePlaceBeforeTheDrag) {
    // A kite that only rests on shelves: released far from one with none below, nothing catches it.
    engine::SceneObject& ledge = w().Surface("Ledge", "Shelf", Vec3(-2, -4, 0), Vec2(1, 1));
    item = &w().Item("Kite", Vec3(-2, -4, 0), nullptr, {"Shelf"});
    int offers = 0;
    item->dropEvents.emplace_back();
    item->dropEvents.back().Exclude = true;
    item->dropEvents.back().onDrop.AddListener([&] { ++offers; });
    w().Settle();
    ASSERT_EQ(item->GetTransform().Parent(), &ledge.GetTransform());
    ASSERT_EQ(offers, 1);
    const Vec3 before = item->GetTransform().Position();
    CarryAndRelease(Vec2(5, 3));
    EXPECT_EQ(item->GetTransform().Parent(), &ledge.GetTransform());
    EXPECT_NEAR(WorldXY(*item).x, before.x, 1e-3f);
    EXPECT_NEAR(WorldXY(*item).y, before.y, 1e-3f);
    EXPECT_EQ(offers, 1) << "no drop is offered when nothing caught the object";
    EXPECT_EQ(w().stops, 1);
}

TEST_F(PlacementFixture, CaughtAgainOnItsWayBackItStillReturnsToItsPlace) {
    // Released over nothing, the kite flies back to its ledge; a finger takes it mid-flight and lets go over
    // nothing again: it must go back to the ledge, not to the point in the air where it was taken.
    engine::SceneObject& ledge = w().Surface("Ledge", "Shelf", Vec3(-2, -4, 0), Vec2(1, 1));
    item = &w().Item("Kite", Vec3(-2, -4, 0), nullptr, {"Shelf"});
    w().Settle();
    const Vec3 before = item->GetTransform().Position();
    const Vec2 away(5, 3);
    w().Press(WorldXY(*item));
    for (int i = 1; i <= 5; ++i)
        w().Move(WorldXY(*item) + (away - WorldXY(*item)) * (i / 5.0f));
    w().Settle();
    w().Release(away);
    w().Frame(3); // part of the way back
    const Vec2 midFlight = WorldXY(*item);
    ASSERT_GT(Vec2::Distance(midFlight, Vec2(before.x, before.y)), 1.0f);
    const Vec2 again(6, 3.5f); // clear of the shelf, nothing below
    w().Press(midFlight);
    for (int i = 1; i <= 5; ++i)
        w().Move(midFlight + (again - midFlight) * (i / 5.0f));
    w().Settle();
    w().Release(again);
    w().Settle();
    EXPECT_EQ(item->GetTransform().Parent(), &ledge.GetTransform());
    EXPECT_NEAR(WorldXY(*item).x, before.x, 1e-3f);
    EXPECT_NEAR(WorldXY(*item).y, before.y, 1e-3f);
}

TEST_F(PlacementFixture, DropEventsFireByTheCatchingSurfacesTags) {
    struct Case {
        bool exclude;
        const char* target; // "bed", "plain", "other", "fall"
        int expected;
    };
    const std::vector<Case> cases = {
        {false, "bed", 1}, {false, "plain", 0}, {false, "other", 0}, {false, "fall", 0},
        {true, "bed", 0},  {true, "plain", 1},  {true, "other", 1},  {true, "fall", 1},
    };
    for (const Case& c : cases) {
        SetUp();
        engine::SceneObject& bed = w().Surface("Bed", "Shelf", Vec3(-5, 2, 0), Vec2(2, 0.5f));
        PlayWorld::Tag(bed, {InteractionTag::bed, InteractionTag::Character});
        w().Surface("Plain", "Shelf", Vec3(0, 2, 0), Vec2(2, 0.5f));
        engine::SceneObject& other = w().Surface("Other", "Shelf", Vec3(5, 2, 0), Vec2(2, 0.5f));
        PlayWorld::Tag(other, {InteractionTag::container});
        PlayWorld::Tag(*floor, {InteractionTag::Hang}); // a fall offers the floor's tags

        int fired = 0, alsoFired = 0;
        item->dropEvents.resize(2);
        item->dropEvents[0].Exclude = c.exclude;
        item->dropEvents[0]._filterTags = {InteractionTag::bed};
        item->dropEvents[0].onDrop.AddListener([&] { ++fired; });
        item->dropEvents[1].Exclude = true; // empty filter in exclude mode: every offer fires
        item->dropEvents[1].onDrop.AddListener([&] { ++alsoFired; });

        const std::string target = c.target;
        const Vec2 at = target == "bed"     ? Vec2(-5, 2)
                        : target == "plain" ? Vec2(0, 2)
                        : target == "other" ? Vec2(5, 2)
                                            : Vec2(8, -1);
        CarryAndRelease(at);
        EXPECT_EQ(fired, c.expected) << c.exclude << " " << c.target;
        EXPECT_EQ(alsoFired, 1) << "one offer per drop: " << c.exclude << " " << c.target;
    }
}

TEST_F(PlacementFixture, FirstFrameFallOffersTheDropOnce) {
    int offers = 0;
    engine::SceneObject& o = w().Inactive("Late", Vec3(3, 3, 0));
    o.AddComponent<engine::BoxCollider2D>();
    auto& d = o.AddComponent<Draggable>();
    d.Surfaces = engine::LayerMask::Of({"Floor"});
    d.dropEvents.emplace_back();
    d.dropEvents.back().Exclude = true;
    d.dropEvents.back().onDrop.AddListener([&] { ++offers; });
    o.SetActive(true);
    w().Settle();
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(d.GetTransform().Parent(), &floor->GetTransform());
    EXPECT_NEAR(WorldXY(d).y, -4.0f, 1e-3f);
}

TEST_F(PlacementFixture, AnObjectIsNeverItsOwnParent) {
    // A tray that carries its own shelf collider on a child, and a collider of its own on a surface layer.
    engine::SceneObject& tray = w().Inactive("Tray", Vec3(6, 3, 0));
    tray.SetLayer(engine::Layers::NameToLayer("Shelf"));
    tray.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(2, 0.5f));
    tray.AddComponent<engine::SpriteRenderer>().sortingLayerID = SortingId("Items");
    engine::SceneObject& top = engine::CreateObject("Top", &tray.GetTransform());
    top.SetLayer(engine::Layers::NameToLayer("Shelf"));
    top.GetTransform().SetLocalPosition(Vec3(0, -0.5f, 0));
    top.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(2, 0.5f));
    auto& d = tray.AddComponent<Draggable>();
    d.Surfaces = engine::LayerMask::Of({"Floor", "Shelf"});
    d.AutoCollider = false; // its colliders stay on during its own drag
    tray.SetActive(true);
    w().Settle();
    EXPECT_EQ(d.GetTransform().Parent(), &floor->GetTransform());

    for (Vec2 to : {Vec2(6, 2), Vec2(-6, 3)}) {
        const Vec2 start = WorldXY(d);
        w().Press(start);
        w().Move(start + Vec2(0.5f, 0));
        w().Move(to);
        w().Settle();
        w().Release(to);
        w().Settle();
        engine::Transform* parent = d.GetTransform().Parent();
        ASSERT_NE(parent, nullptr);
        EXPECT_FALSE(parent->IsChildOf(d.GetTransform()));
        EXPECT_EQ(parent, &floor->GetTransform()); // its own colliders are no surface for it
    }
}

// A fall sets the item upright at once, and with bounceFall its path bounces on the way down (it reaches the floor,
// rises again and settles), where an ease-out quadratic fall only goes down.
TEST_F(PlacementFixture, AFallIsUprightAtOnceAndBouncesOnlyWhenAsked) {
    for (bool bounce : {true, false}) {
        SetUp();
        w().Surface("Wall", "Default", Vec3(0, 0, 0), Vec2(40, 10)); // not in the item's surfaces
        item->bounceFall = bounce;
        const Vec2 from = WorldXY(*item);
        w().Press(from);
        for (int i = 1; i <= 5; ++i)
            w().Move(from + (Vec2(-5, 3) - from) * (i / 5.0f));
        w().Settle();
        item->GetTransform().SetRotation(40); // turned while carried (a hand's bone turned it)
        w().Release(Vec2(-5, 3));
        EXPECT_EQ(item->GetTransform().Rotation(), 0.0f) << bounce;
        float lowest = 10, riseAfterLowest = 0;
        for (int f = 0; f < 20; ++f) {
            w().Frame();
            const float y = WorldXY(*item).y;
            if (y < lowest)
                lowest = y;
            riseAfterLowest = std::max(riseAfterLowest, y - lowest);
        }
        EXPECT_NEAR(WorldXY(*item).y, -4.0f, 1e-3f) << bounce;
        if (bounce) // up by about a quarter of the 7-unit fall, as sampled once a frame
            EXPECT_GT(riseAfterLowest, 0.5f);
        else
            EXPECT_EQ(riseAfterLowest, 0.0f);
    }
}

// Two shelves exactly as near to the release point: the first one the search returns (the earlier made) wins.
TEST_F(PlacementFixture, OfTwoEquallyNearSurfacesTheFirstFoundWins) {
    engine::SceneObject& first = w().Surface("First", "Shelf", Vec3(-2, 3.5f, 0), Vec2(2, 0.5f));
    engine::SceneObject& second = w().Surface("Second", "Shelf", Vec3(2, 3.5f, 0), Vec2(2, 0.5f));
    CarryAndRelease(Vec2(0, 3.5f));
    EXPECT_EQ(item->GetTransform().Parent(), &first.GetTransform());
    EXPECT_NE(item->GetTransform().Parent(), &second.GetTransform());
    EXPECT_NEAR(WorldXY(*item).x, -1, 1e-3f);
}

} // namespace
