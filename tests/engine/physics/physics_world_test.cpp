/*
 * Exercises PhysicsWorld directly, without scene objects: shapes and poses go in as plain structs,
 * and proxy ids come back from the queries. Box, Circle, Polygon and At build those inputs, and
 * Add turns them into a proxy in a world that each test makes for itself. The tests fix the
 * geometry against values worked out by hand, the order of results, the handling of huge and
 * non-finite numbers, and the splitting of outlines into triangles. In the query calls, the last
 * two arguments are the accept filter and the context pointer handed to it; null for the filter
 * accepts every proxy.
 */
#include "engine/physics/internal/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::ColliderPose;
using engine::ColliderShape;
using engine::PhysicsWorld;
using engine::Vec2;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Width and height are full lengths, and the offset moves the box within the shape's own space,
// before the pose applies.
ColliderShape Box(float w, float h, Vec2 offset = {}) {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.size = {w, h};
    s.offset = offset;
    return s;
}

ColliderShape Circle(float r) {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Circle;
    s.radius = r;
    return s;
}

ColliderShape Polygon(std::vector<Vec2> pts) {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Polygon;
    s.points = std::move(pts);
    return s;
}

// Rotation is in degrees: the rotated case below turns a box by 45 to bring a corner onto the x
// axis.
ColliderPose At(float x, float y, float rot = 0.0f, Vec2 scale = {1, 1}) {
    return ColliderPose{{x, y}, rot, scale};
}

// A proxy is made in two steps, first the id with its user pointer, then the shape and pose for
// that id. The user pointer is what an accept filter later receives.
std::uint32_t Add(PhysicsWorld& w, const ColliderShape& s, const ColliderPose& p, void* user = nullptr) {
    std::uint32_t id = w.CreateProxy(user);
    w.SetShape(id, s, p);
    return id;
}

// An L-shaped outline with its notch at the top right.
const std::vector<Vec2> kEll = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

} // namespace

TEST(PhysicsWorld, ClosestPointAgainstHandComputedValues) {
    struct Case {
        const char* name;
        ColliderShape shape;
        ColliderPose pose;
        Vec2 query, expected;
    };
    // In the notch case, (1.8, 1.4) is 0.4 above the face y = 1 and 0.8 from the face x = 1, so
    // the answer drops to (1.8, 1). A circle can't become an ellipse: scaled by (0.5, 2), radius 1
    // becomes 2, and the side facing the query is at 5 + 2 = 7. The 45 degree box has a corner at
    // the square root of 2, half its diagonal.
    const Case cases[] = {
        {"box side", Box(2, 2), At(0, 0), {3, 0}, {1, 0}},
        {"box corner", Box(2, 2), At(0, 0), {3, 3}, {1, 1}},
        {"inside box gives the point", Box(2, 2), At(0, 0), {0.5f, -0.25f}, {0.5f, -0.25f}},
        {"box offset", Box(2, 2, {3, 0}), At(0, 0), {0, 0}, {2, 0}},
        {"box scaled", Box(2, 2), At(0, 0, 0, {2, 1}), {5, 0}, {2, 0}},
        {"box rotated 45", Box(2, 2), At(0, 0, 45), {3, 0}, {std::sqrt(2.0f), 0}},
        {"circle", Circle(1), At(5, 0), {8, 0}, {6, 0}},
        {"circle scaled by larger axis", Circle(1), At(5, 0, 0, {0.5f, 2}), {8, 0}, {7, 0}},
        {"inside circle gives the point", Circle(1), At(5, 0), {5.5f, 0.5f}, {5.5f, 0.5f}},
        {"concave polygon notch", Polygon(kEll), At(0, 0), {1.8f, 1.4f}, {1.8f, 1.0f}},
        {"inside concave polygon", Polygon(kEll), At(0, 0), {0.5f, 1.5f}, {0.5f, 1.5f}},
    };
    for (const Case& c : cases) {
        PhysicsWorld w;
        std::uint32_t id = Add(w, c.shape, c.pose);
        auto q = w.ClosestPoint(id, c.query);
        // The result may be empty, so it is asserted before it is read.
        ASSERT_TRUE(q) << c.name;
        EXPECT_NEAR(q->x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(q->y, c.expected.y, 1e-4f) << c.name;
    }
}

TEST(PhysicsWorld, OverlapCircleCountsTheBoundaryAndSortsByCreation) {
    PhysicsWorld w;
    std::uint32_t far = Add(w, Box(2, 2), At(10, 0));
    std::uint32_t right = Add(w, Box(2, 2), At(2.5f, 0)); // nearest edge at x = 1.5
    std::uint32_t centre = Add(w, Circle(0.5f), At(0, 0));
    // The circle of radius 1.4 stops 0.1 short of the right box.
    EXPECT_EQ(w.OverlapCircle({0, 0}, 1.4f, nullptr, nullptr), std::vector<std::uint32_t>{centre});
    // At 1.5 the circle just touches the right box, which counts. It is listed before centre,
    // though centre is nearer, because it was created first.
    EXPECT_EQ(w.OverlapCircle({0, 0}, 1.5f, nullptr, nullptr), (std::vector<std::uint32_t>{right, centre}));
    (void)far;
}

TEST(PhysicsWorld, OverlapPointFollowsTheConcaveOutline) {
    PhysicsWorld w;
    std::uint32_t id = Add(w, Polygon(kEll), At(0, 0));
    EXPECT_EQ(w.OverlapPoint({0.5f, 0.5f}, nullptr, nullptr), std::vector<std::uint32_t>{id});
    // The point is within the 2 by 2 bounds of the outline but in its notch, so a test of the
    // bounds alone would wrongly find it.
    EXPECT_TRUE(w.OverlapPoint({1.5f, 1.5f}, nullptr, nullptr).empty());
}

TEST(PhysicsWorld, RayHitsNearestFaceAndFromInsideAtDistanceZero) {
    PhysicsWorld w;
    std::uint32_t floor = Add(w, Box(10, 2), At(0, -5)); // top face at y = -4
    std::uint32_t shelf = Add(w, Box(2, 1), At(0, 0));   // top face at y = 0.5

    auto hits = w.RaycastAll({0, 3}, {0, -1}, kInf, nullptr, nullptr);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].proxy, shelf);
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[0].point.y, 0.5f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hits[1].proxy, floor);
    EXPECT_NEAR(hits[1].point.y, -4.0f, 1e-4f);

    // The ray starts inside the shelf, so the point must equal the start bit for bit at distance
    // 0, not the face where the ray would leave.
    auto inside = w.RaycastAll({0.3f, 0.2f}, {0, -1}, kInf, nullptr, nullptr);
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(inside[0].proxy, shelf);
    EXPECT_EQ(inside[0].distance, 0.0f);
    EXPECT_EQ(inside[0].point.x, 0.3f);
    EXPECT_EQ(inside[0].point.y, 0.2f);

    EXPECT_TRUE(w.RaycastAll({0, 3}, {0, -1}, 2.0f, nullptr, nullptr).empty()) << "shelf is 2.5 away";
    EXPECT_TRUE(w.RaycastAll({0, 3}, {0, 1}, kInf, nullptr, nullptr).empty());
}

TEST(PhysicsWorld, UnlimitedRayStaysPreciseFarAway) {
    PhysicsWorld w;
    Add(w, Box(4, 2), At(1000, -2000));
    auto hits = w.RaycastAll({1000.25f, 0}, {0, -1}, kInf, nullptr, nullptr);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.y, -1999.0f, 1e-2f);
    EXPECT_NEAR(hits[0].distance, 1999.0f, 1e-2f);
}

// Rays from far beyond everything placed, or whose float length would overflow, must reach Box2D finite.
TEST(PhysicsWorld, RaysFromFarAwayStayFiniteAndStillHit) {
    PhysicsWorld w;
    Add(w, Box(40, 1), At(0, -4.5f));
    // The square of 2e19 is 4e38, beyond the float maximum of about 3.4e38, so a plain float
    // length would become infinite. The other two starts are themselves near that maximum. The
    // floor covers only x -20..20, so all three rays must miss.
    for (float x : {2e19f, 3e38f, -3.4e38f})
        EXPECT_TRUE(w.RaycastAll({x, 0}, {0, -1}, kInf, nullptr, nullptr).empty()) << x;
    // Floats near 3e38 are about 2e31 apart, so taking the distance from the start could never
    // give -4 within 1e-3.
    auto hits = w.RaycastAll({0, 3e38f}, {0, -1}, kInf, nullptr, nullptr);
    ASSERT_EQ(hits.size(), 1u) << "straight down from far above lands on the floor";
    EXPECT_NEAR(hits[0].point.y, -4.0f, 1e-3f);
    // An infinite or NaN start, or an infinite direction, gives an empty result.
    EXPECT_TRUE(w.RaycastAll({kInf, 0}, {0, -1}, kInf, nullptr, nullptr).empty());
    EXPECT_TRUE(w.RaycastAll({std::nanf(""), 0}, {0, -1}, kInf, nullptr, nullptr).empty());
    EXPECT_TRUE(w.RaycastAll({0, 0}, {kInf, -1}, kInf, nullptr, nullptr).empty());
    // A collider placed far away must not overflow the tree either.
    Add(w, Box(3e38f, 3e38f), At(3e38f, 3e38f, 0, {10, 10}));
    // The box just added has size 3e38 scaled by 10, which passes the float range. The ray must
    // still report the floor, and nothing else.
    EXPECT_EQ(w.RaycastAll({-10, 3}, {0, -1}, kInf, nullptr, nullptr).size(), 1u);
}

TEST(PhysicsWorld, TiesGoToTheEarlierCreated) {
    PhysicsWorld w;
    std::uint32_t first = Add(w, Box(2, 2), At(0, 0));
    std::uint32_t second = Add(w, Box(2, 2), At(0, 0));
    EXPECT_EQ(w.OverlapPoint({0, 0}, nullptr, nullptr), (std::vector<std::uint32_t>{first, second}));
    auto from = w.RaycastAll({0, 5}, {0, -1}, kInf, nullptr, nullptr);
    ASSERT_EQ(from.size(), 2u);
    EXPECT_EQ(from[0].proxy, first);
    // Both boxes hold the start, so both distances are 0 and creation order decides again.
    auto inside = w.RaycastAll({0, 0}, {0, -1}, kInf, nullptr, nullptr);
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(inside[0].proxy, first);
    // A slot reused after a destroy is still a newer collider.
    w.DestroyProxy(first);
    // The new proxy may get the freed id back, yet it must sort after second; order therefore
    // can't be read from the ids.
    std::uint32_t third = Add(w, Box(2, 2), At(0, 0));
    EXPECT_EQ(w.OverlapPoint({0, 0}, nullptr, nullptr), (std::vector<std::uint32_t>{second, third}));
}

TEST(PhysicsWorld, DisabledProxyDropsOutAtOnceAndMovesFollowPose) {
    PhysicsWorld w;
    std::uint32_t id = Add(w, Box(2, 2), At(0, 0));
    w.SetEnabled(id, false);
    EXPECT_TRUE(w.OverlapPoint({0, 0}, nullptr, nullptr).empty());
    EXPECT_TRUE(w.OverlapCircle({0, 0}, 5, nullptr, nullptr).empty());
    EXPECT_TRUE(w.RaycastAll({0, 5}, {0, -1}, kInf, nullptr, nullptr).empty());
    // Disabling also affects the query that names the proxy by id: it gives an empty result
    // instead of a point.
    EXPECT_FALSE(w.ClosestPoint(id, {3, 0}));
    w.SetEnabled(id, true);
    // Only the pose is sent; the shape given at creation stays in force. At scale 3 below, the
    // half width grows from 1 to 3, so the box reaches x = 13 and holds 12.9.
    w.SetPose(id, At(10, 0));
    EXPECT_TRUE(w.OverlapPoint({0, 0}, nullptr, nullptr).empty());
    EXPECT_EQ(w.OverlapPoint({10.5f, 0}, nullptr, nullptr).size(), 1u);
    w.SetPose(id, At(10, 0, 0, {3, 1}));
    EXPECT_EQ(w.OverlapPoint({12.9f, 0}, nullptr, nullptr).size(), 1u);
}

TEST(PhysicsWorld, AcceptFilterRunsBeforeGeometry) {
    PhysicsWorld w;
    int keep = 1, drop = 2;
    std::uint32_t kept = Add(w, Box(2, 2), At(0, 0), &keep);
    Add(w, Box(2, 2), At(0, 0), &drop);
    // The filter reads the user pointer without a null check, so both proxies here are given one.
    // It captures nothing and ignores its context.
    auto onlyKeep = [](void* user, const void*) { return *static_cast<int*>(user) == 1; };
    EXPECT_EQ(w.OverlapPoint({0, 0}, onlyKeep, nullptr), std::vector<std::uint32_t>{kept});
    EXPECT_EQ(w.OverlapCircle({0, 0}, 1, onlyKeep, nullptr), std::vector<std::uint32_t>{kept});
    auto ray = w.RaycastAll({0, 5}, {0, -1}, kInf, onlyKeep, nullptr);
    ASSERT_EQ(ray.size(), 1u);
    EXPECT_EQ(ray[0].proxy, kept);
}

TEST(PhysicsWorld, TriangulationCoversTheOutlineAndSurvivesDegenerates) {
    auto tris = engine::TriangulatePolygon(kEll);
    // The areas are signed, so a clockwise triangle would subtract from the sum. The L is 2 by 1
    // plus 1 by 1, which makes 3.
    float area = 0;
    for (auto& t : tris)
        area += 0.5f * ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x));
    EXPECT_NEAR(area, 3.0f, 1e-5f);
    // Two points, or three on one line, enclose no area and give no triangles.
    EXPECT_TRUE(engine::TriangulatePolygon({{0, 0}, {1, 1}}).empty());
    EXPECT_TRUE(engine::TriangulatePolygon({{0, 0}, {1, 1}, {2, 2}}).empty());
    // Clockwise input and a collinear run still give a full square.
    auto sq = engine::TriangulatePolygon({{0, 0}, {0, 1}, {1, 1}, {1, 0.5f}, {1, 0}});
    // Here the sum shows the winding too: triangles left in the clockwise order of the input would
    // add up to -1.
    area = 0;
    for (auto& t : sq)
        area += 0.5f * ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x));
    EXPECT_NEAR(area, 1.0f, 1e-5f);
}
