// Touch areas padded beyond what items draw: where two overlap, a press that meets only the top one's padding goes
// to the nearer centre, a press on an item's drawn art takes that item, and padding still works over what an item
// rests in. Box touch areas cover what is drawn, and a character's follows its pose (lying along a bed).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/render/skeleton.h"
#include "game/play/character.h"
#include "game/play/surface.h"
#include "game/play/trigger.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

// A sprite of w x h world units, pivot in its middle.
engine::AssetRef<engine::Sprite> Art(float w, float h, const std::string& name) {
    auto s = std::make_shared<engine::Sprite>();
    s->rectW = w * 100;
    s->rectH = h * 100;
    s->path = name;
    return {name, s};
}

// An item at `at` that rests where it is put, drawing `art` on "Items" at `order`, its scene box `box`.
Draggable& PaddedItem(PlayWorld& w, const std::string& name, Vec2 at, Vec2 art, Vec2 box, int order,
                      engine::Transform* parent = nullptr) {
    engine::SceneObject& o = w.Inactive(name, Vec3(at.x, at.y, 0), parent);
    o.AddComponent<engine::BoxCollider2D>().SetSize(box);
    auto& r = o.AddComponent<engine::SpriteRenderer>();
    r.sprite = Art(art.x, art.y, name);
    r.sortingLayerID = SortingId("Items");
    r.sortingOrder = order;
    auto& d = o.AddComponent<Draggable>();
    d.Surfaces = engine::LayerMask::Of({"Floor", "Shelf"});
    d.MarkRestored();
    o.SetActive(true);
    return d;
}

// Presses at `at` and moves past the drag threshold: the item that lifts, or "none".
std::string WhoLifts(PlayWorld& w, Vec2 at, const std::vector<Draggable*>& items) {
    w.Press(at);
    w.Move(at + Vec2(0.6f, 0.6f));
    std::string who = "none";
    for (Draggable* d : items)
        if (d->IsDragging())
            who = d->Object().Name();
    w.Release(at + Vec2(0.6f, 0.6f));
    return who;
}

// A draws a long bar (1.2 x 0.4) at the origin; B, drawn over it, a small square (0.4) at x = 1 padded to a wide box
// (1.4 x 1), so B's padding covers x 0.3 .. 1.7 and overlaps both A's padding and the end of A's bar.
TEST(TouchAreas, APressInOverlappingPaddingGoesToTheNearerCentre) {
    struct Case {
        const char* name;
        Vec2 at;
        const char* lifts;
    } cases[] = {
        {"both paddings, nearer A", {0.35f, 0.35f}, "A"},
        {"both paddings, nearer B", {0.55f, 0.35f}, "B"},
        {"A's art under B's padding, B's centre nearer", {0.55f, 0.0f}, "A"},
        {"B's art", {1.0f, 0.0f}, "B"},
        {"A alone", {-0.3f, 0.3f}, "A"},
        {"B's padding alone", {1.5f, 0.4f}, "B"},
        {"outside both", {-0.8f, 0.0f}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayWorld w;
        Draggable& a = PaddedItem(w, "A", {0, 0}, {1.2f, 0.4f}, {1, 1}, 1);
        Draggable& b = PaddedItem(w, "B", {1, 0}, {0.4f, 0.4f}, {1.4f, 1}, 2);
        w.Settle();
        EXPECT_EQ(WhoLifts(w, c.at, {&a, &b}), c.lifts);
    }
}

// Food in an open fridge: the fridge is tapped anywhere on its art, but a press in the padding of an item resting in
// it lifts the item, and a press on the fridge's art away from any item still taps the fridge.
TEST(TouchAreas, PaddingWorksOverWhatAnItemRestsIn) {
    PlayWorld w;
    engine::SceneObject& fridge = w.Inactive("Fridge", Vec3(0, 0, 0));
    fridge.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(3, 3));
    auto& art = fridge.AddComponent<engine::SpriteRenderer>();
    art.sprite = Art(3, 3, "fridge");
    art.sortingLayerID = SortingId("Furniture");
    int taps = 0;
    auto& trigger = fridge.AddComponent<Trigger>();
    trigger.playClick = false;
    fridge.SetActive(true);
    [[maybe_unused]] const auto token = trigger.OnTrigger.AddListener([&] { ++taps; });
    Draggable& cheese = PaddedItem(w, "Cheese", {0.5f, 0}, {0.3f, 0.3f}, {1, 1}, 1, &fridge.GetTransform());
    w.Settle();

    EXPECT_EQ(WhoLifts(w, {0.9f, 0.3f}, {&cheese}), "Cheese");
    EXPECT_EQ(taps, 0);
    w.Settle();
    w.Press({-1.2f, -1.2f});
    w.Release({-1.2f, -1.2f});
    EXPECT_EQ(taps, 1);
}

// Box touch areas are fitted to what the item draws: a scene box smaller than the art grows to cover it, a padded one
// stays as it is.
TEST(TouchAreas, AnItemsBoxCoversItsArtAndKeepsItsPadding) {
    struct Case {
        const char* name;
        Vec2 art, box, size;
    } cases[] = {
        {"box inside the art", {1.0f, 1.2f}, {0.9f, 1.14f}, {1.0f, 1.2f}},
        {"art inside a padded box", {0.3f, 0.9f}, {0.86f, 0.86f}, {0.86f, 0.9f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayWorld w;
        Draggable& d = PaddedItem(w, "Item", {0, 0}, c.art, c.box, 1);
        w.Frame();
        const auto* box = d.GetComponent<engine::BoxCollider2D>();
        EXPECT_NEAR(box->Size().x, c.size.x, 1e-4f);
        EXPECT_NEAR(box->Size().y, c.size.y, 1e-4f);
        // The bottom edge of the art lifts the item.
        EXPECT_EQ(WhoLifts(w, {0, -c.art.y / 2 + 0.02f}, {&d}), "Item");
    }
}

// A one-bone figure 0.6 wide and 2 tall standing on its pivot (its feet); the "Lie" state turns it along the floor.
const char* kFigure = R"({"bones": [{"name": "root"}], "slots": []})";
const char* kPoses = R"({
  "parameters": [{"name": "hey", "type": "trigger"}, {"name": "animationState", "type": "int"}],
  "default": "Idle",
  "states": [{"name": "Idle", "length": 1, "loop": true, "tracks": [{"property": "bone.root.rotation", "keys": [[0, 0]]}]},
             {"name": "Lie", "length": 1, "loop": true, "tracks": [{"property": "bone.root.rotation", "keys": [[0, 90]]}]}],
  "transitions": [{"from": "Any", "to": "Lie", "conditions": [{"parameter": "animationState", "mode": "equals", "threshold": 4}]},
                  {"from": "Lie", "to": "Idle", "conditions": [{"parameter": "animationState", "mode": "equals", "threshold": 0}]}]
})";

struct LyingRig {
    PlayWorld w;
    engine::SceneObject* bed = nullptr;
    Draggable* girl = nullptr;

    LyingRig() {
        w.Surface("Floor", "Floor", Vec3(0, -4.8f, 0), Vec2(60, 0.4f));
        bed = &w.Surface("Bed", "Shelf", Vec3(-4, -2.15f, 0), Vec2(4, 0.3f));
        bed->AddComponent<Surface>().surfaceType = Surface::SurfaceType::Bed;

        engine::SceneObject& o = w.Inactive("Girl", Vec3(-4, 0, 0));
        o.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(0.8f, 2.0f));
        o.GetComponent<engine::BoxCollider2D>()->SetOffset(Vec2(0, 1.0f));
        auto& skeleton = o.AddComponent<engine::SkeletonRenderer>();
        auto data = engine::ParseSkeleton(kFigure, "figure").value_or(nullptr);
        EXPECT_NE(data, nullptr);
        if (data) {
            // The body: a 0.6 x 2 picture with its pivot at the bottom middle.
            auto body = std::make_shared<engine::Sprite>();
            body->rectW = 60;
            body->rectH = 200;
            body->pivotY = 0;
            engine::SlotData slot;
            slot.name = "body";
            slot.sprite = body;
            data->slots.push_back(slot);
        }
        skeleton.SetSkeletonData(data);
        auto& mesh = o.AddComponent<engine::MeshRenderer>();
        mesh.sortingLayerID = SortingId("Character");
        auto* animator = &o.AddComponent<engine::Animator>();
        auto poses = engine::ParseController(kPoses);
        EXPECT_TRUE(poses) << poses.error();
        animator->SetController(poses.value_or(nullptr));
        girl = &o.AddComponent<Draggable>();
        girl->Surfaces = engine::LayerMask::Of({"Floor", "Shelf"});
        girl->_skeletonRenderer = &skeleton;
        girl->_meshRenderer = &mesh;
        o.AddComponent<Character>().MeshRenderer = &mesh;
        o.SetActive(true);
        w.Settle();
    }
    Vec2 Feet() const { return WorldXY(*girl); }
};

// On the bed she lies along it (turned a quarter to the left: her head to the left of her feet): a press on her head
// lifts her, a press where her standing head was finds nothing; put down on the floor she stands and her touch area
// stands with her.
TEST(TouchAreas, ALyingCharactersTouchAreaLiesWithHer) {
    LyingRig rig;
    ASSERT_EQ(rig.girl->GetTransform().Parent(), &rig.bed->GetTransform());
    const Vec2 feet = rig.Feet();
    EXPECT_EQ(WhoLifts(rig.w, feet + Vec2(-1.8f, 0.1f), {rig.girl}), "Girl") << "her head, lying";
    rig.w.Settle();
    // Dropped back where the press began: still on the bed, lying.
    ASSERT_EQ(rig.girl->GetTransform().Parent(), &rig.bed->GetTransform());
    const Vec2 lying = rig.Feet();
    EXPECT_EQ(WhoLifts(rig.w, lying + Vec2(0, 1.8f), {rig.girl}), "none") << "where her standing head would be";

    // Carried to the floor she stands again: her head is up there, and nothing lies beside her feet.
    rig.w.Drag(lying + Vec2(-1.0f, 0.1f), Vec2(4, -3.0f));
    rig.w.Settle();
    ASSERT_NE(rig.girl->GetTransform().Parent(), &rig.bed->GetTransform());
    const Vec2 standing = rig.Feet();
    EXPECT_EQ(WhoLifts(rig.w, standing + Vec2(-1.5f, 0.1f), {rig.girl}), "none") << "where she lay";
    rig.w.Settle();
    EXPECT_EQ(WhoLifts(rig.w, rig.Feet() + Vec2(0, 1.9f), {rig.girl}), "Girl") << "her head, standing";
}

} // namespace
