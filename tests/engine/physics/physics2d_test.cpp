/*
 * Checks the collider queries of Physics2D from the side of scene objects: point, circle, ray and
 * closest-point lookups are made after objects have been moved, re-parented, relayered, disabled
 * or destroyed. The fixture owns a World with one active scene; Box places an object with a box
 * collider in it, and Hit turns a point query into the object found. Queries run straight after a
 * change, with no world step between, so the tests also hold the physics side to following the
 * scene at once. Most expected numbers come from box edges, which lie half the size from the
 * centre.
 */
#include "engine/physics/physics2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

class Physics2DTest : public ::testing::Test {
protected:
    // CreateObject and the Physics2D calls are given no world, so a scene has to be active before
    // a test body makes its first object. GoogleTest builds a new fixture for each test, so no
    // collider carries over.
    Physics2DTest() { world.SetActiveScene(world.CreateScene("physics")); }

    // Size is the full width and height: the default {2, 2} at the origin covers -1..1 on both
    // axes. The position is set before the collider is added.
    SceneObject& Box(const char* name, Vec3 pos, Vec2 size = {2, 2}, Transform* parent = nullptr) {
        SceneObject& o = CreateObject(name, parent);
        o.GetTransform().SetPosition(pos);
        o.AddComponent<BoxCollider2D>().SetSize(size);
        return o;
    }

    // Gives the object that holds the collider itself, unlike RaycastHit2D::Object(), which can
    // give the object of a Rigidbody2D above it. No collider at the point gives null.
    static SceneObject* Hit(Vec2 p, LayerMask mask = DefaultRaycastLayers()) {
        Collider2D* c = Physics2D::OverlapPoint(p, mask);
        return c ? &c->Object() : nullptr;
    }

    World world;
};

// All 32 bits are set, so the layer of an object can't be the reason a query misses it.
const LayerMask kAll{0xffffffffu};

} // namespace

TEST_F(Physics2DTest, CollidersFollowTheirTransformsAndParents) {
    SceneObject& parent = CreateObject("parent");
    SceneObject& child = Box("child", {1, 0, 0}, {2, 2}, &parent.GetTransform());
    EXPECT_EQ(Hit({1, 0}), &child);

    // The child keeps its local offset of 1, so its centre goes to x = 11 and its box to 10..12,
    // leaving (1, 0) empty.
    parent.GetTransform().SetPosition({10, 0, 0});
    EXPECT_EQ(Hit({1, 0}), nullptr);
    EXPECT_EQ(Hit({11, 0}), &child);

    parent.GetTransform().SetLocalScale({2, 1, 1}); // child now spans x 10..14 (centre moved to 12)
    EXPECT_EQ(Hit({13.9f, 0}), &child);
    EXPECT_EQ(Hit({9.9f, 0}), nullptr);

    parent.GetTransform().SetLocalScale({1, 1, 1});
    // The scale is back at 1 by now, so the offset (1, 0) turns into (0, 1) and the box covers y
    // 0..2, which holds 1.9.
    parent.GetTransform().SetRotation(90); // child centre at (10, 1)
    EXPECT_EQ(Hit({10, 1.9f}), &child);

    // Half of 6 is 3, so around the centre (10, 1) the box reaches x = 13 and 12.9 falls inside;
    // at the old size it ended at 11.
    child.GetComponent<BoxCollider2D>()->SetSize({6, 6});
    child.GetComponent<BoxCollider2D>()->SetOffset({0, 0});
    EXPECT_EQ(Hit({12.9f, 1}), &child);
}

TEST_F(Physics2DTest, MasksSelectByTheObjectsLayerAtQueryTime) {
    const int floor = Layers::NameToLayer("Floor");
    // A negative layer would make the shifts below undefined, so the test stops here if the name
    // isn't known.
    ASSERT_GE(floor, 0);
    SceneObject& a = Box("a", {0, 0, 0});
    a.SetLayer(floor);
    // The two masks are complements, so whichever layer the object is on, exactly one of them
    // accepts it.
    const LayerMask floorOnly{1u << floor};
    const LayerMask notFloor{~(1u << floor)};
    EXPECT_EQ(Hit({0, 0}, floorOnly), &a);
    EXPECT_EQ(Hit({0, 0}, notFloor), nullptr);
    // Only the object's layer changes; the collider isn't touched, yet both answers must swap.
    // This needs Floor to be a layer other than 0.
    a.SetLayer(0);
    EXPECT_EQ(Hit({0, 0}, floorOnly), nullptr);
    EXPECT_EQ(Hit({0, 0}, notFloor), &a);
}

TEST_F(Physics2DTest, DisabledInactiveOrDestroyedCollidersDropOutAtOnce) {
    SceneObject& parent = CreateObject("parent");
    SceneObject& a = Box("a", {0, 0, 0}, {2, 2}, &parent.GetTransform());
    auto* c = a.GetComponent<BoxCollider2D>();
    ASSERT_EQ(Hit({0, 0}), &a);

    // Point, ray and circle queries are each asked, as all three have to leave out a disabled
    // collider. Enabled, the ray would meet the top face at y = 1.
    c->SetEnabled(false);
    EXPECT_EQ(Hit({0, 0}), nullptr);
    EXPECT_FALSE(Physics2D::Raycast({0, 5}, {0, -1}, Physics2D::kInfinity, kAll));
    EXPECT_TRUE(Physics2D::OverlapCircleAll({0, 0}, 3, kAll).empty());
    c->SetEnabled(true);
    EXPECT_EQ(Hit({0, 0}), &a);

    // Only the parent is switched off; the child's collider has to vanish and return with it.
    parent.SetActive(false);
    EXPECT_EQ(Hit({0, 0}), nullptr);
    parent.SetActive(true);
    EXPECT_EQ(Hit({0, 0}), &a);

    Destroy(*c); // deferred to frame end, but gone for queries now
    EXPECT_EQ(Hit({0, 0}), nullptr);
    world.FlushDestroyed();
    EXPECT_EQ(Hit({0, 0}), nullptr);
}

TEST_F(Physics2DTest, RaycastFirstHitFromInsideAndTies) {
    SceneObject& floor = Box("floor", {0, -5, 0}, {20, 2}); // top at y = -4
    SceneObject& shelf = Box("shelf", {0, 0, 0}, {2, 1});   // top at y = 0.5
    SceneObject& twin = Box("twin", {0, 0, 0}, {2, 1});     // same place, created later

    RaycastHit2D down = Physics2D::Raycast({0, 3}, {0, -1}, Physics2D::kInfinity, kAll);
    ASSERT_TRUE(down);
    EXPECT_EQ(down.Object(), &shelf) << "tie at the same face goes to the earlier collider";
    EXPECT_NEAR(down.point.y, 0.5f, 1e-4f);
    EXPECT_NEAR(down.distance, 2.5f, 1e-4f);

    // The start lies within the shelf, which covers y -0.5..0.5, so the hit is the start itself at
    // distance 0. Nothing is computed along the ray, hence the exact comparisons.
    RaycastHit2D inside = Physics2D::Raycast({0.5f, 0.1f}, {0, -1}, Physics2D::kInfinity, kAll);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside.Object(), &shelf);
    EXPECT_EQ(inside.distance, 0.0f);
    EXPECT_EQ(inside.point, (Vec2{0.5f, 0.1f}));

    auto all = Physics2D::RaycastAll({0, 3}, {0, -1}, Physics2D::kInfinity, kAll);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].Object(), &twin);
    EXPECT_EQ(all[2].Object(), &floor);
    EXPECT_NEAR(all[2].point.y, -4.0f, 1e-4f);

    // At x = 5 the ray passes beside the shelf (x -1..1) and meets only the floor (x -10..10): 3 -
    // (-4) = 7. Fraction is the distance over the ray's limit, 7 / 7.5 below.
    RaycastHit2D limited = Physics2D::Raycast({5, 3}, {0, -1}, 6.0f, kAll);
    EXPECT_FALSE(limited) << "floor is 7 away";
    RaycastHit2D reach = Physics2D::Raycast({5, 3}, {0, -1}, 7.5f, kAll);
    ASSERT_TRUE(reach);
    EXPECT_NEAR(reach.fraction, 7.0f / 7.5f, 1e-4f);
}

// The list-filling ray query (what a fall uses every drop) gives what the list-returning one does: nearest first,
// ties to the earlier collider, one hit per collider even when a concave outline is met in several pieces, and the
// caller's old entries gone; a list already big enough keeps its buffer.
TEST_F(Physics2DTest, RaycastIntoAKeptListMatchesTheReturnedList) {
    Box("low", {0, -6, 0}, {20, 2});
    Box("high", {0, 2, 0}, {2, 1});
    Box("mid", {0, -2, 0}, {2, 1});
    Box("midTwin", {0, -2, 0}, {2, 1});
    SceneObject& ell = CreateObject("ell"); // a U open at the top: the ray down its left arm meets two pieces
    ell.GetTransform().SetPosition({0, -4, 0});
    ell.AddComponent<PolygonCollider2D>().SetPoints(
        {{-1, 0}, {1, 0}, {1, 1}, {0.5f, 1}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, 1}, {-1, 1}});
    // The tops met at x = -0.75 are 2.5, -1.5, -1.5, -3 and -5. The lowest box was created first,
    // so creation order alone can't give the expected list.
    const std::vector<RaycastHit2D> expected = Physics2D::RaycastAll({-0.75f, 5}, {0, -1}, Physics2D::kInfinity, kAll);
    std::vector<std::string> names;
    for (const auto& h : expected)
        names.push_back(h.Object()->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"high", "mid", "midTwin", "ell", "low"}));

    // Nine stale entries are more than the five hits, so the call has room without growing, and
    // the data pointer must stay the same.
    std::vector<RaycastHit2D> kept(9, RaycastHit2D{});
    const RaycastHit2D* buffer = kept.data();
    Physics2D::RaycastAll({-0.75f, 5}, {0, -1}, Physics2D::kInfinity, kAll, 0, kept);
    ASSERT_EQ(kept.size(), expected.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].collider, expected[i].collider) << i;
        EXPECT_EQ(kept[i].point, expected[i].point) << i;
        EXPECT_EQ(kept[i].distance, expected[i].distance) << i;
    }
    EXPECT_EQ(kept.data(), buffer);
    Physics2D::RaycastAll({50, 5}, {0, -1}, Physics2D::kInfinity, kAll, 0, kept);
    EXPECT_TRUE(kept.empty()) << "a ray that meets nothing leaves the list empty";
}

TEST_F(Physics2DTest, OverlapCircleAndClosestPoint) {
    SceneObject& near = Box("near", {3, 0, 0});   // left edge at x = 2
    SceneObject& far = Box("far", {-4.5f, 0, 0}); // right edge at x = -3.5
    SceneObject& round = CreateObject("round");
    round.GetTransform().SetPosition({0, 4, 0});
    round.AddComponent<CircleCollider2D>().SetRadius(1); // bottom at y = 3

    // The edge of near is exactly 2 away, so touching counts as overlap; round is 3 away and far
    // 3.5.
    auto within2 = Physics2D::OverlapCircleAll({0, 0}, 2, kAll);
    ASSERT_EQ(within2.size(), 1u);
    EXPECT_EQ(&within2[0]->Object(), &near);
    auto within3 = Physics2D::OverlapCircleAll({0, 0}, 3, kAll);
    ASSERT_EQ(within3.size(), 2u);
    EXPECT_EQ(&within3[0]->Object(), &near);
    EXPECT_EQ(&within3[1]->Object(), &round);
    // Radius 4 reaches all three colliders; the single-result form gives near, both the earliest
    // created and the closest.
    EXPECT_EQ(&Physics2D::OverlapCircle({0, 0}, 4, kAll)->Object(), &near);

    auto* box = near.GetComponent<BoxCollider2D>();
    Vec2 edge = Physics2D::ClosestPoint({0, 0.5f}, *box);
    EXPECT_NEAR(edge.x, 2.0f, 1e-5f);
    EXPECT_NEAR(edge.y, 0.5f, 1e-5f);
    EXPECT_EQ(box->ClosestPoint({3.2f, 0.4f}), (Vec2{3.2f, 0.4f})) << "inside gives the point itself";
    Vec2 onCircle = round.GetComponent<CircleCollider2D>()->ClosestPoint({0, 0});
    EXPECT_NEAR(onCircle.x, 0.0f, 1e-5f);
    EXPECT_NEAR(onCircle.y, 3.0f, 1e-5f);
    (void)far;
}

TEST_F(Physics2DTest, HitObjectIsTheRigidbodysObject) {
    SceneObject& body = CreateObject("body");
    body.AddComponent<Rigidbody2D>();
    SceneObject& part = Box("part", {0, 0, 0}, {2, 2}, &body.GetTransform());
    RaycastHit2D hit = Physics2D::Raycast({0, 5}, {0, -1}, Physics2D::kInfinity, kAll);
    ASSERT_TRUE(hit);
    // The collider stays the one that was hit, on part, while Object() and Rigidbody() go up to
    // the parent that carries the Rigidbody2D. With no such parent, as for loose below, Object()
    // is the collider's own object.
    EXPECT_EQ(&hit.collider->Object(), &part);
    EXPECT_EQ(hit.Object(), &body);
    EXPECT_EQ(hit.Rigidbody(), body.GetComponent<Rigidbody2D>());

    SceneObject& loose = Box("loose", {10, 0, 0});
    RaycastHit2D other = Physics2D::Raycast({10, 5}, {0, -1}, Physics2D::kInfinity, kAll);
    EXPECT_EQ(other.Object(), &loose);
}

TEST_F(Physics2DTest, PolygonColliderFromPoints) {
    SceneObject& o = CreateObject("ell");
    o.GetTransform().SetPosition({1, 1, 0});
    // Points are relative to the object, so at (1, 1) the outline covers 1..3 on both axes, with
    // the notch at 2..3. The ray at x = 2.5 drops through the notch to its floor at y = 1 + 1 = 2.
    o.AddComponent<PolygonCollider2D>().SetPoints({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_EQ(Hit({1.5f, 1.5f}), &o);
    EXPECT_EQ(Hit({2.5f, 2.5f}), nullptr) << "the notch is outside";
    RaycastHit2D hit = Physics2D::Raycast({2.5f, 5}, {0, -1}, Physics2D::kInfinity, kAll);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);
}

TEST_F(Physics2DTest, RemovingOneColliderKeepsTheOthersInStep) {
    SceneObject& a = Box("a", {0, 0, 0});
    SceneObject& b = Box("b", {5, 0, 0});
    SceneObject& c = Box("c", {10, 0, 0});
    // The earliest of the three goes, so colliders created after it must still be matched to their
    // own transforms. Were b and c mixed up, the moves below would show at the wrong object.
    Destroy(a);
    world.FlushDestroyed();
    b.GetTransform().SetPosition({20, 0, 0});
    c.GetTransform().SetPosition({30, 0, 0});
    EXPECT_EQ(Hit({20, 0}), &b);
    EXPECT_EQ(Hit({30, 0}), &c);
    EXPECT_EQ(Hit({0, 0}), nullptr);
    EXPECT_EQ(Hit({10, 0}), nullptr);
}
