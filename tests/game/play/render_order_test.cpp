#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite_mask.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

struct OrderFixture : ::testing::Test {
    std::unique_ptr<PlayWorld> world;
    PlayWorld& w() { return *world; }
    void SetUp() override { world = std::make_unique<PlayWorld>(); }

    // An inactive item with its own sprite and two child sprites, on "Items" at orders 0, 0, 0.
    engine::SceneObject& ThreeSprites(Vec3 at, std::initializer_list<std::string_view> surfaces) {
        engine::SceneObject& o = w().Inactive("Toy", at);
        o.AddComponent<engine::BoxCollider2D>();
        for (engine::SceneObject* s :
             {&o, &engine::CreateObject("A", &o.GetTransform()), &engine::CreateObject("B", &o.GetTransform())})
            s->AddComponent<engine::SpriteRenderer>().sortingLayerID = SortingId("Items");
        o.AddComponent<Draggable>().Surfaces = engine::LayerMask::Of(surfaces);
        return o;
    }

    static std::vector<int> Orders(const Draggable& d) {
        std::vector<int> out;
        for (auto& r : d.SpriteRenderers())
            out.push_back(r->sortingOrder);
        return out;
    }
    static std::vector<int> Layers(const Draggable& d) {
        std::vector<int> out;
        for (auto& r : d.SpriteRenderers())
            out.push_back(r->sortingLayerID);
        return out;
    }
};

TEST_F(OrderFixture, WorkedOrderExamples) {
    const int items = SortingId("Items"), furniture = SortingId("Furniture");
    struct Case {
        const char* what;
        int parentOrder;  // -1000: the parent has no sprite renderer
        int siblingOrder; // -1000: no sibling
        std::vector<int> orders;
        int layer;
    };
    const std::vector<Case> cases = {
        {"parent order 5", 5, -1000, {6, 7, 8}, furniture},
        {"second child, sibling order 4", -1000, 4, {14, 15, 16}, items},
        {"only child of a parent without sprite", -1000, -1000, {0, 0, 0}, items},
    };
    for (const Case& c : cases) {
        SetUp();
        engine::SceneObject& table = w().Surface("Table", "Shelf", Vec3(0, 0, 0), Vec2(6, 1), nullptr, c.parentOrder);
        if (c.siblingOrder != -1000) {
            engine::SceneObject& vase = engine::CreateObject("Vase", &table.GetTransform());
            auto& r = vase.AddComponent<engine::SpriteRenderer>();
            r.sortingLayerID = furniture;
            r.sortingOrder = c.siblingOrder;
        }
        engine::SceneObject& toy = ThreeSprites(Vec3(1, 0.2f, 0), {"Shelf"});
        toy.SetActive(true);
        w().Settle();
        const auto& d = *toy.GetComponent<Draggable>();
        ASSERT_EQ(d.GetTransform().Parent(), &table.GetTransform()) << c.what;
        EXPECT_EQ(Orders(d), c.orders) << c.what;
        EXPECT_EQ(Layers(d), std::vector<int>(3, c.layer)) << c.what;
    }
}

TEST_F(OrderFixture, MeshRendererGoesOneAboveTheSurface) {
    engine::SceneObject& bed = w().Surface("Bed", "Shelf", Vec3(0, 0, 0), Vec2(6, 1), nullptr, 3);
    engine::SceneObject& doll = w().Inactive("Doll", Vec3(0, 0.2f, 0));
    doll.AddComponent<engine::BoxCollider2D>();
    auto& mesh = doll.AddComponent<engine::MeshRenderer>();
    mesh.sortingLayerID = SortingId("Items");
    doll.AddComponent<Draggable>().Surfaces = engine::LayerMask::Of({"Shelf"});
    doll.SetActive(true);
    w().Settle();
    EXPECT_EQ(mesh.sortingLayerID, SortingId("Furniture"));
    EXPECT_EQ(mesh.sortingOrder, 4);
    EXPECT_EQ(bed.GetComponent<engine::SpriteRenderer>()->sortingOrder, 3);
}

TEST_F(OrderFixture, FloorOrdersByHeightOnCharacter) {
    struct Case {
        float y;
        int order;
    };
    // Truncation toward zero: 2.7 -> -2, -3.4 -> 3, 0.5 and -0.5 -> 0. Renderers keep their offsets.
    for (const Case& c : std::vector<Case>{{2.7f, -2}, {-3.4f, 3}, {0.5f, 0}, {-0.5f, 0}}) {
        SetUp();
        w().Surface("Floor", "Floor", Vec3(0, 0, 0), Vec2(20, 8), nullptr, 7);
        engine::SceneObject& toy = ThreeSprites(Vec3(2, c.y, 0), {"Floor"});
        auto& mesh = toy.AddComponent<engine::MeshRenderer>();
        toy.SetActive(true);
        w().Settle();
        const auto& d = *toy.GetComponent<Draggable>();
        EXPECT_EQ(Orders(d), (std::vector<int>{c.order, c.order + 1, c.order + 2})) << c.y;
        EXPECT_EQ(Layers(d), std::vector<int>(3, SortingId("Character"))) << c.y;
        EXPECT_EQ(mesh.sortingLayerID, SortingId("Character")) << c.y;
        EXPECT_EQ(mesh.sortingOrder, c.order) << c.y;
    }
}

TEST_F(OrderFixture, FloorWithoutSpriteKeepsLayers) {
    w().Surface("Floor", "Floor", Vec3(0, 0, 0), Vec2(20, 8));
    engine::SceneObject& toy = ThreeSprites(Vec3(2, -3.4f, 0), {"Floor"});
    toy.SetActive(true);
    w().Settle();
    const auto& d = *toy.GetComponent<Draggable>();
    EXPECT_EQ(Layers(d), std::vector<int>(3, SortingId("Items")));
    EXPECT_EQ(Orders(d), (std::vector<int>{0, 0, 0}));
}

TEST_F(OrderFixture, EachRendererGetsItsOwnLayerBackAfterADrag) {
    w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
    engine::SceneObject& toy = ThreeSprites(Vec3(-4, -3.5f, 0), {"Floor"});
    toy.GetTransform().GetChild(0)->Object().GetComponent<engine::SpriteRenderer>()->sortingLayerID =
        SortingId("Foreground");
    toy.SetActive(true);
    w().Settle();
    const auto& d = *toy.GetComponent<Draggable>();
    const std::vector<int> before = Layers(d);
    ASSERT_EQ(before[1], SortingId("Foreground"));
    for (int i = 0; i < 2; ++i) { // the second lift must not save "Dragging"
        const Vec2 at = WorldXY(d);
        w().Press(at);
        w().Move(at + Vec2(1, 0));
        EXPECT_EQ(Layers(d), std::vector<int>(3, SortingId("Dragging")));
        w().Release(at + Vec2(1, 0));
        w().Settle();
        EXPECT_EQ(Layers(d), before);
    }
}

struct MaskFixture : OrderFixture {
    // A box with a sprite mask on "Shelf"; an item with a sprite and a skeleton renderer that starts in the box.
    Draggable* Setup(std::vector<InteractionTag> tags, bool tagged) {
        w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
        engine::SceneObject& box = w().Surface("Box", "Shelf", Vec3(4, 0, 0), Vec2(3, 2));
        box.AddComponent<engine::SpriteMask>();
        if (tagged)
            PlayWorld::Tag(box, std::move(tags));
        engine::SceneObject& o = w().Inactive("Puppet", Vec3(4, 0, 0));
        o.AddComponent<engine::BoxCollider2D>();
        o.AddComponent<engine::SpriteRenderer>().sortingLayerID = SortingId("Items");
        auto& skeleton = o.AddComponent<engine::SkeletonRenderer>();
        auto& d = o.AddComponent<Draggable>();
        d.Surfaces = engine::LayerMask::Of({"Floor", "Shelf"});
        d._skeletonRenderer = &skeleton;
        o.SetActive(true);
        w().Settle();
        return &d;
    }
};

TEST_F(MaskFixture, DroppedIntoAMaskingParent) {
    using engine::MaskInteraction;
    struct Case {
        const char* what;
        bool tagged;
        std::vector<InteractionTag> tags;
        MaskInteraction expected;
    };
    const std::vector<Case> cases = {
        {"no tags", false, {}, MaskInteraction::VisibleInsideMask},
        {"visibleOutMask", true, {InteractionTag::visibleOutMask}, MaskInteraction::VisibleOutsideMask},
        {"tags without visibleOutMask", true, {InteractionTag::container}, MaskInteraction::VisibleInsideMask},
    };
    for (const Case& c : cases) {
        SetUp();
        Draggable& d = *Setup(c.tags, c.tagged);
        // Settled in the box on its first frame, then lifted out of it and dropped back in.
        ASSERT_EQ(d.GetTransform().Parent()->Object().Name(), "Box") << c.what;
        EXPECT_EQ(d.SpriteRenderers().front()->maskInteraction, c.expected) << c.what;
        EXPECT_EQ(d._skeletonRenderer->maskInteraction, c.expected) << c.what;
        const Vec2 from = WorldXY(d);
        w().Press(from);
        w().Move(from + Vec2(-1, 0));
        // Carried: shown regardless of masks, the skeleton too.
        EXPECT_EQ(d.SpriteRenderers().front()->maskInteraction, MaskInteraction::None) << c.what;
        EXPECT_EQ(d._skeletonRenderer->maskInteraction, MaskInteraction::None) << c.what;
        w().Move(Vec2(4, 0));
        w().Settle();
        w().Release(Vec2(4, 0));
        w().Settle();
        ASSERT_EQ(d.GetTransform().Parent()->Object().Name(), "Box") << c.what;
        EXPECT_EQ(d.SpriteRenderers().front()->maskInteraction, c.expected) << c.what;
        EXPECT_EQ(d._skeletonRenderer->maskInteraction, c.expected) << c.what;
    }
}

// Two items dropped one after the other onto the same table tie on layer and order: the later one draws in front
// and takes the press where they overlap, whichever was created first.
TEST_F(OrderFixture, AmongEqualsTheItemPlacedLastDrawsInFront) {
    engine::SceneObject& table = w().Surface("Table", "Shelf", Vec3(0, 1, 0), Vec2(6, 0.5f), nullptr, 5);
    w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
    Draggable& apple = w().Item("Apple", Vec3(-6, -3.5f, 0));
    Draggable& cupcake = w().Item("Cupcake", Vec3(6, -3.5f, 0));
    for (Draggable* d : {&apple, &cupcake})
        d->SpriteRenderers().front()->SetSprite(engine::CreateSprite(0, 100, 100, 0.5f, 0.5f, 100));
    w().Settle();
    const auto drawnIndex = [&](const Draggable& d) {
        auto& rw = w().world.Extension<engine::RenderWorld>();
        rw.BuildDrawList();
        const engine::DrawKey key = d.SpriteRenderers().front()->Key();
        const auto& items = rw.List().Items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].key.placed == key.placed && items[i].key.order == key.order)
                return static_cast<int>(i);
        return -1;
    };
    w().Drag(WorldXY(cupcake), Vec2(0.3f, 1.1f));
    w().Settle();
    w().Drag(WorldXY(apple), Vec2(-0.3f, 1.1f));
    w().Settle();
    ASSERT_EQ(apple.GetTransform().Parent(), &table.GetTransform());
    ASSERT_EQ(cupcake.GetTransform().Parent(), &table.GetTransform());
    auto* a = apple.SpriteRenderers().front().Get();
    auto* c = cupcake.SpriteRenderers().front().Get();
    ASSERT_EQ(a->sortingLayerID, c->sortingLayerID);
    ASSERT_EQ(a->sortingOrder, c->sortingOrder);
    EXPECT_GT(drawnIndex(apple), drawnIndex(cupcake));
    // The press where both overlap lifts the apple, the one on top.
    w().Press(Vec2(0, 1.1f));
    w().Move(Vec2(0, 2.5f));
    EXPECT_TRUE(apple.IsDragging());
    EXPECT_FALSE(cupcake.IsDragging());
    w().Release(Vec2(0.3f, 2.5f)); // pressed 0.3 right of its middle, which stays under the finger
    w().Settle();
    // Put back down, the apple is placed last once more; the cupcake dropped again goes in front.
    ASSERT_NEAR(WorldXY(apple).x, 0, 1e-3f);
    w().Press(WorldXY(cupcake) + Vec2(0.45f, 0)); // its edge beyond the apple
    w().Move(Vec2(3, 3));
    w().Move(Vec2(1.05f, 1.1f)); // pressed 0.45 right of its middle: down with its middle at 0.6
    w().Release(Vec2(1.05f, 1.1f));
    w().Settle();
    EXPECT_GT(drawnIndex(cupcake), drawnIndex(apple));
    // Now the cupcake, created after the apple, is on top: it takes the press where they overlap.
    w().Press(Vec2(0.3f, 1.2f));
    w().Move(Vec2(0.3f, 2.5f));
    EXPECT_TRUE(cupcake.IsDragging());
    EXPECT_FALSE(apple.IsDragging());
    w().Release(Vec2(0.3f, 2.5f));
}

// A character drawn by a mesh renderer alone: under a parent without a sprite it takes its order from the sibling
// before it (one above), and its own sorting layer comes back from "Dragging"; with no sibling its order stays.
TEST_F(OrderFixture, AMeshRendererTakesItsSiblingsOrderAndGetsItsLayerBack) {
    struct Case {
        bool sibling;
        int order;
    };
    for (const Case c : {Case{true, 5}, Case{false, 3}}) {
        world.reset();
        world = std::make_unique<PlayWorld>();
        w().Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
        engine::SceneObject& bench = w().Surface("Bench", "Shelf", Vec3(4, 1, 0), Vec2(4, 0.5f));
        if (c.sibling) {
            engine::SceneObject& cushion = engine::CreateObject("Cushion", &bench.GetTransform());
            auto& r = cushion.AddComponent<engine::SpriteRenderer>();
            r.sortingLayerID = SortingId("Furniture");
            r.sortingOrder = 4;
        }
        engine::SceneObject& o = w().Inactive("Doll", Vec3(-4, -3.5f, 0));
        o.AddComponent<engine::BoxCollider2D>();
        auto& mesh = o.AddComponent<engine::MeshRenderer>();
        mesh.sortingLayerID = SortingId("Items");
        mesh.sortingOrder = 3;
        o.AddComponent<Draggable>().Surfaces = engine::LayerMask::Of({"Floor", "Shelf"});
        o.SetActive(true);
        w().Settle();
        Draggable& d = *o.GetComponent<Draggable>();
        // It fell onto the floor, which has no sprite: neither order nor layer changed.
        ASSERT_EQ(mesh.sortingLayerID, SortingId("Items"));
        w().Drag(WorldXY(d), Vec2(4, 1));
        w().Settle();
        ASSERT_EQ(d.GetTransform().Parent(), &bench.GetTransform()) << c.sibling;
        EXPECT_EQ(mesh.sortingLayerID, SortingId("Items")) << c.sibling;
        EXPECT_EQ(mesh.sortingOrder, c.order) << c.sibling;
    }
}

} // namespace
