/*
 * Answers overlap, closest-point and ray queries over shapes kept as fixtures on static Box2D
 * bodies. A shape or scale change rebuilds a proxy's fixtures, while a move only sets the body's
 * transform; both widen the bounds that rays are later clipped to. Queries take candidates from
 * the broad phase, filter them by the enabled flag and the caller's callback, test the exact
 * geometry, then sort and drop duplicates. Fixtures carry their proxy's id as user data, which is
 * how a Box2D result finds its way back to a proxy.
 */
#include "engine/physics/internal/physics_world.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

b2Vec2 B2(Vec2 v) {
    return b2Vec2(v.x, v.y);
}
Vec2 V2(b2Vec2 v) {
    return Vec2{v.x, v.y};
}

// Twice the signed area of triangle o, a, b: positive when they turn counterclockwise, 0 when they
// lie on a line. For (0,0), (1,0), (0,1) it is 1.
float Cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Shoelace sum over the closed outline, with the last point joined back to the first.
// Counterclockwise outlines come out positive, which TriangulatePolygon uses to tell the winding.
float SignedArea(const std::vector<Vec2>& pts) {
    float area = 0.0f;
    for (std::size_t i = 0, n = pts.size(); i < n; ++i) {
        const Vec2& a = pts[i];
        const Vec2& b = pts[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5f;
}

// Box2D asserts on boxes that overflow a float; nothing placed farther than this is ever within reach of a query.
constexpr float kFarthest = 1e15f;

// NaN needs its own test because clamp would pass it through; infinities end up at plus or minus
// kFarthest.
float Bounded(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, -kFarthest, kFarthest);
}

// Expects a counterclockwise triangle. Points on an edge count as inside.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(a, b, p) >= 0.0f && Cross(b, c, p) >= 0.0f && Cross(c, a, p) >= 0.0f;
}

// Box2D silently replaces a polygon it cannot hull with a unit box, so only well-formed triangles reach it.
bool UsableTriangle(const std::array<Vec2, 3>& t) {
    const float minEdge = 2.0f * b2_linearSlop;
    for (int i = 0; i < 3; ++i) {
        Vec2 a = t[i], b = t[(i + 1) % 3];
        if (std::hypot(a.x - b.x, a.y - b.y) < minEdge)
            return false;
    }
    // Cross is twice the area, so this turns away slivers whose edges are long enough but whose
    // corners nearly lie on a line.
    return std::abs(Cross(t[0], t[1], t[2])) > 4.0f * b2_epsilon;
}

} // namespace

// Clips one ear at a time: a convex corner whose triangle holds no other remaining corner is
// emitted and its middle point removed. For a counterclockwise square 0, 1, 2, 3 the first pass
// emits (3, 0, 1) and removes 0, and the 1, 2, 3 left over become the second triangle. Output
// triangles are counterclockwise.
std::vector<std::array<Vec2, 3>> TriangulatePolygon(const std::vector<Vec2>& outline) {
    std::vector<std::array<Vec2, 3>> out;
    std::vector<Vec2> pts = outline;
    if (pts.size() < 3)
        return out;
    // The convexity and inside tests below hold only for counterclockwise order.
    if (SignedArea(pts) < 0.0f)
        std::reverse(pts.begin(), pts.end());
    // Corners are removed from this index list and pts stays whole, so indices remain valid
    // throughout.
    std::vector<std::size_t> idx(pts.size());
    for (std::size_t i = 0; i < idx.size(); ++i)
        idx[i] = i;
    std::size_t guard = 0;
    // Each pass either takes one corner out of idx or leaves the loop.
    while (idx.size() > 3 && guard < 4 * pts.size() * pts.size()) {
        bool clipped = false;
        for (std::size_t i = 0, n = idx.size(); i < n; ++i) {
            Vec2 a = pts[idx[(i + n - 1) % n]], b = pts[idx[i]], c = pts[idx[(i + 1) % n]];
            ++guard;
            if (Cross(a, b, c) <= 0.0f)
                continue; // reflex or flat corner
            bool empty = true;
            for (std::size_t j = 0; j < n && empty; ++j) {
                std::size_t k = idx[j];
                if (k == idx[(i + n - 1) % n] || k == idx[i] || k == idx[(i + 1) % n])
                    continue;
                // A corner that only touches the triangle's edge blocks the ear too.
                if (InTriangle(pts[k], a, b, c))
                    empty = false;
            }
            if (!empty)
                continue;
            out.push_back({a, b, c});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            // The erase made n and the neighbour indices stale, so the scan starts over.
            break;
        }
        if (!clipped) {
            // Only flat corners are left (collinear runs): drop one and go on.
            bool dropped = false;
            for (std::size_t i = 0, n = idx.size(); i < n; ++i) {
                Vec2 a = pts[idx[(i + n - 1) % n]], b = pts[idx[i]], c = pts[idx[(i + 1) % n]];
                if (std::abs(Cross(a, b, c)) <= b2_epsilon) {
                    idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
                    dropped = true;
                    break;
                }
            }
            if (!dropped)
                break; // self-intersecting outline: keep what was clipped
        }
    }
    if (idx.size() == 3) {
        Vec2 a = pts[idx[0]], b = pts[idx[1]], c = pts[idx[2]];
        // A flat remainder has no area and is left out.
        if (Cross(a, b, c) > 0.0f)
            out.push_back({a, b, c});
    }
    return out;
}

struct PhysicsWorld::Impl {
    // A slot in the proxy table. The shape is kept unscaled so that fixtures can be rebuilt when
    // only the scale changes; bakedScale is the scale the present fixtures were built with.
    struct Proxy {
        void* user = nullptr;
        b2Body* body = nullptr;
        std::uint64_t serial = 0;
        bool enabled = true;
        bool live = false;
        ColliderShape shape;
        Vec2 bakedScale{1.0f, 1.0f};
    };

    b2World world{b2Vec2(0.0f, 0.0f)};
    std::vector<Proxy> proxies; // slot i holds proxy i + 1
    std::vector<std::uint32_t> freeSlots;
    std::uint64_t nextSerial = 1;
    std::size_t live = 0;
    // Grows to cover every fixture ever placed, so an unlimited ray can be cut to a finite, precise segment.
    b2AABB bounds{};
    bool hasBounds = false;

    // Null for id 0, an id past the table and a destroyed proxy. The pointer lasts only until
    // CreateProxy grows the vector. Ids are reused, so a caller must forget an id once it has
    // destroyed it.
    Proxy* Get(std::uint32_t id) {
        if (id == 0 || id > proxies.size() || !proxies[id - 1].live)
            return nullptr;
        return &proxies[id - 1];
    }
    const Proxy* Get(std::uint32_t id) const { return const_cast<Impl*>(this)->Get(id); }

    static std::uint32_t IdOf(b2Fixture* f) { return static_cast<std::uint32_t>(f->GetUserData().pointer); }

    // The bounds never shrink when a shape moves away or is destroyed. That costs a longer ray
    // segment at worst, not a missed hit.
    void GrowBounds(b2Body* body) {
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
            if (!hasBounds) {
                bounds = box;
                hasBounds = true;
            } else {
                bounds.Combine(box);
            }
        }
    }

    // Replaces all fixtures of the proxy from its stored shape. A shape too small or degenerate
    // leaves the body with no fixtures, and the proxy then stays alive but cannot be found by a
    // query.
    void Rebuild(std::uint32_t id, Proxy& p, const ColliderPose& pose) {
        while (b2Fixture* f = p.body->GetFixtureList())
            p.body->DestroyFixture(f);
        p.bakedScale = pose.scale;
        const Vec2 s = pose.scale;
        // The offset is in local space, so it scales with the shape; rotation is left to the body.
        const Vec2 off{p.shape.offset.x * s.x, p.shape.offset.y * s.y};
        b2FixtureDef def;
        def.isSensor = true;
        def.userData.pointer = id;
        switch (p.shape.kind) {
        case ColliderShape::Kind::Box: {
            // Half extents, made positive because a mirrored scale is negative: size 2 at scale -3
            // gives 3.
            float hx = Bounded(std::abs(p.shape.size.x * s.x) * 0.5f);
            float hy = Bounded(std::abs(p.shape.size.y * s.y) * 0.5f);
            if (hx < b2_linearSlop || hy < b2_linearSlop)
                break;
            b2PolygonShape box;
            box.SetAsBox(hx, hy, B2(off), 0.0f);
            def.shape = &box;
            p.body->CreateFixture(&def);
            break;
        }
        case ColliderShape::Kind::Circle: {
            // A circle stays a circle under uneven scale and takes the larger axis: radius 0.5 at
            // scale (2, -3) becomes 1.5.
            float r = Bounded(p.shape.radius * std::max(std::abs(s.x), std::abs(s.y)));
            if (!(r > 0.0f))
                break;
            b2CircleShape circle;
            circle.m_p = B2(off);
            circle.m_radius = r;
            def.shape = &circle;
            p.body->CreateFixture(&def);
            break;
        }
        case ColliderShape::Kind::Polygon: {
            std::vector<Vec2> pts;
            pts.reserve(p.shape.points.size());
            // Mirroring on one axis flips the winding here, which TriangulatePolygon puts right.
            for (Vec2 q : p.shape.points)
                pts.push_back(Vec2{q.x * s.x + off.x, q.y * s.y + off.y});
            for (const auto& t : TriangulatePolygon(pts)) {
                if (!UsableTriangle(t))
                    continue;
                b2Vec2 v[3] = {B2(t[0]), B2(t[1]), B2(t[2])};
                b2PolygonShape poly;
                poly.Set(v, 3);
                def.shape = &poly;
                // Each triangle is a fixture of its own with the same id, so one collider can turn
                // up several times in a query; the queries remove the repeats. CreateFixture
                // copies the shape, so the local one may go out of scope.
                p.body->CreateFixture(&def);
            }
            break;
        }
        }
        // Comes after the fixtures are made so that GrowBounds sees them.
        Place(p, pose);
    }

    // Moves the body without touching its fixtures. Position and angle are made finite first,
    // since a NaN or infinity would end up in the broad phase boxes.
    void Place(Proxy& p, const ColliderPose& pose) {
        const float angle = std::isfinite(pose.rotation) ? pose.rotation * kDegToRad : 0.0f;
        p.body->SetTransform(b2Vec2(Bounded(pose.position.x), Bounded(pose.position.y)), angle);
        GrowBounds(p.body);
        NoteMoves();
    }

    // Box2D buffers every moved or added fixture until a world step pairs them up; queries never step, so the
    // buffer would grow for good and each fixture removal would scan all of it. Pair them up now and then
    // (static bodies make no contacts, so this only empties the buffer).
    int bufferedMoves = 0;
    // Counts calls rather than fixtures; every 32nd call empties the buffer.
    void NoteMoves() {
        if (++bufferedMoves < 32)
            return;
        const_cast<b2ContactManager&>(world.GetContactManager()).FindNewContacts();
        bufferedMoves = 0;
    }

    // Calls fn for fixtures whose broad phase box meets `box`. Box2D keeps those boxes slightly
    // enlarged, so these are candidates only and the caller must still test the geometry.
    template <class F> void ForFixturesIn(const b2AABB& box, F&& fn) const {
        struct Cb : b2QueryCallback {
            F* fn;
            bool ReportFixture(b2Fixture* f) override {
                (*fn)(f);
                return true;
            }
        } cb;
        cb.fn = &fn;
        world.QueryAABB(&cb, box);
    }

    // The enabled flag is checked before the callback, so accept is not called for disabled
    // proxies. A null accept takes everything.
    bool Accepted(std::uint32_t id, Accept accept, const void* ctx) const {
        const Proxy* p = Get(id);
        return p && p->enabled && (!accept || accept(p->user, ctx));
    }

    // Calls fn(id) for each fixture of an accepted collider that contains `point`.
    template <class F> void ForAcceptedAt(b2Vec2 point, Accept accept, const void* ctx, F&& fn) const {
        b2AABB box;
        box.lowerBound = point;
        box.upperBound = point;
        ForFixturesIn(box, [&](b2Fixture* f) {
            std::uint32_t id = IdOf(f);
            if (Accepted(id, accept, ctx) && f->TestPoint(point))
                fn(id);
        });
    }

    // Orders by serial because ids are reused: id 1 given out again with serial 9 belongs after id
    // 2 with serial 2. Serials are unique, so repeats of one id end up side by side and unique can
    // remove them.
    void SortBySerial(std::vector<std::uint32_t>& ids) const {
        std::sort(ids.begin(), ids.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return proxies[a - 1].serial < proxies[b - 1].serial; });
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }

    // Closest point on one fixture and its distance; circles are done by hand since Box2D's distance treats them
    // as their centre when radii are off.
    static void ClosestOnFixture(const b2Fixture* f, b2Vec2 p, b2Vec2& best, float& bestDist) {
        if (f->TestPoint(p)) {
            best = p;
            bestDist = 0.0f;
            return;
        }
        const b2Transform& xf = f->GetBody()->GetTransform();
        b2Vec2 q;
        if (f->GetType() == b2Shape::e_circle) {
            auto* c = static_cast<const b2CircleShape*>(f->GetShape());
            b2Vec2 centre = b2Mul(xf, c->m_p);
            b2Vec2 d = p - centre;
            float len = d.Length();
            // Goes from the centre towards p by one radius: centre (0,0), radius 2 and p (6,8)
            // give len 10 and q (1.2, 1.6). len is not 0 here, as a p at the centre has already
            // returned above.
            q = centre + (c->m_radius / len) * d;
        } else {
            b2DistanceInput in;
            in.proxyA.Set(f->GetShape(), 0);
            in.proxyB.Set(&p, 1, 0.0f);
            in.transformA = xf;
            in.transformB.SetIdentity();
            // Measures to the polygon's true edges, without the thin skin Box2D adds around them.
            in.useRadii = false;
            b2SimplexCache cache;
            cache.count = 0;
            b2DistanceOutput out;
            b2Distance(&out, &cache, &in);
            q = out.pointA;
        }
        float dist = b2Distance(p, q);
        if (dist < bestDist) {
            bestDist = dist;
            best = q;
        }
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
PhysicsWorld::~PhysicsWorld() = default;

// Reuses the slot freed last before growing the table.
std::uint32_t PhysicsWorld::CreateProxy(void* user) {
    std::uint32_t id;
    if (!impl_->freeSlots.empty()) {
        id = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        impl_->proxies.emplace_back();
        id = static_cast<std::uint32_t>(impl_->proxies.size());
    }
    Impl::Proxy& p = impl_->proxies[id - 1];
    p = Impl::Proxy{};
    p.user = user;
    p.live = true;
    // Unlike ids, serials are not handed out again, so creation order survives slot reuse.
    p.serial = impl_->nextSerial++;
    b2BodyDef def;
    def.type = b2_staticBody;
    p.body = impl_->world.CreateBody(&def);
    ++impl_->live;
    return id;
}

// A second call for the same id finds the slot no longer live and returns, so a slot cannot enter
// freeSlots twice.
void PhysicsWorld::DestroyProxy(std::uint32_t id) {
    Impl::Proxy* p = impl_->Get(id);
    if (!p)
        return;
    // Destroying the body takes its fixtures with it.
    impl_->world.DestroyBody(p->body);
    *p = Impl::Proxy{};
    impl_->freeSlots.push_back(id);
    --impl_->live;
}

void PhysicsWorld::SetShape(std::uint32_t id, const ColliderShape& shape, const ColliderPose& pose) {
    Impl::Proxy* p = impl_->Get(id);
    if (!p)
        return;
    p->shape = shape;
    impl_->Rebuild(id, *p, pose);
}

void PhysicsWorld::SetPose(std::uint32_t id, const ColliderPose& pose) {
    Impl::Proxy* p = impl_->Get(id);
    if (!p)
        return;
    // Scale is part of the fixture geometry, so a change to it needs a rebuild; position and
    // rotation only move the body. This also works while the proxy is disabled, and enabling it
    // later uses the current pose.
    if (pose.scale.x != p->bakedScale.x || pose.scale.y != p->bakedScale.y)
        impl_->Rebuild(id, *p, pose);
    else
        impl_->Place(*p, pose);
}

void PhysicsWorld::SetEnabled(std::uint32_t id, bool enabled) {
    Impl::Proxy* p = impl_->Get(id);
    if (!p || p->enabled == enabled)
        return;
    p->enabled = enabled;
    p->body->SetEnabled(enabled); // takes the fixtures out of the broad phase at once
    // Enabling puts the fixtures back into the broad phase, which buffers them like a move.
    if (enabled)
        impl_->NoteMoves();
}

bool PhysicsWorld::Enabled(std::uint32_t id) const {
    const Impl::Proxy* p = impl_->Get(id);
    return p && p->enabled;
}

void* PhysicsWorld::User(std::uint32_t id) const {
    const Impl::Proxy* p = impl_->Get(id);
    return p ? p->user : nullptr;
}

std::uint64_t PhysicsWorld::Serial(std::uint32_t id) const {
    const Impl::Proxy* p = impl_->Get(id);
    return p ? p->serial : 0;
}

std::size_t PhysicsWorld::ProxyCount() const {
    return impl_->live;
}

std::vector<std::uint32_t> PhysicsWorld::OverlapCircle(Vec2 center, float radius, Accept accept,
                                                       const void* context) const {
    std::vector<std::uint32_t> ids;
    OverlapCircle(center, radius, accept, context, ids);
    return ids;
}

// Lists proxies whose nearest point lies within radius, touching included. The box is only a
// coarse filter: with radius 1, a shape starting at offset (0.9, 0.9) falls in the box but is
// about 1.27 away.
void PhysicsWorld::OverlapCircle(Vec2 center, float radius, Accept accept, const void* context,
                                 std::vector<std::uint32_t>& ids) const {
    ids.clear();
    // Written this way round so that a NaN radius is refused along with a negative one.
    if (!(radius >= 0.0f))
        return;
    b2Vec2 c = B2(center);
    b2AABB box;
    box.lowerBound = c - b2Vec2(radius, radius);
    box.upperBound = c + b2Vec2(radius, radius);
    impl_->ForFixturesIn(box, [&](b2Fixture* f) {
        std::uint32_t id = Impl::IdOf(f);
        if (!impl_->Accepted(id, accept, context))
            return;
        b2Vec2 q;
        float d = std::numeric_limits<float>::infinity();
        Impl::ClosestOnFixture(f, c, q, d);
        if (d <= radius)
            ids.push_back(id);
    });
    impl_->SortBySerial(ids);
}

std::vector<std::uint32_t> PhysicsWorld::OverlapPoint(Vec2 point, Accept accept, const void* context) const {
    std::vector<std::uint32_t> ids;
    OverlapPoint(point, accept, context, ids);
    return ids;
}

void PhysicsWorld::OverlapPoint(Vec2 point, Accept accept, const void* context, std::vector<std::uint32_t>& ids) const {
    ids.clear();
    impl_->ForAcceptedAt(B2(point), accept, context, [&](std::uint32_t id) { ids.push_back(id); });
    impl_->SortBySerial(ids);
}

std::optional<Vec2> PhysicsWorld::ClosestPoint(std::uint32_t id, Vec2 point) const {
    const Impl::Proxy* p = impl_->Get(id);
    // A proxy whose shape made no fixtures has no nearest point, so it gives an empty result like
    // a disabled one.
    if (!p || !p->enabled || !p->body->GetFixtureList())
        return std::nullopt;
    b2Vec2 best = B2(point);
    float bestDist = std::numeric_limits<float>::infinity();
    // Distance 0 means the point is inside one piece, so the remaining pieces cannot be nearer.
    for (const b2Fixture* f = p->body->GetFixtureList(); f && bestDist > 0.0f; f = f->GetNext())
        Impl::ClosestOnFixture(f, B2(point), best, bestDist);
    return V2(best);
}

std::vector<PhysicsRayHit> PhysicsWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance, Accept accept,
                                                    const void* context) const {
    std::vector<PhysicsRayHit> hits;
    RaycastAll(origin, direction, distance, accept, context, hits);
    return hits;
}

// Collects hits in three steps: proxies that contain the origin, then Box2D's ray cast over a
// clipped segment, then sorting and one hit per proxy.
void PhysicsWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance, Accept accept, const void* context,
                              std::vector<PhysicsRayHit>& hits) const {
    hits.clear();
    float len = std::hypot(direction.x, direction.y);
    // The negated comparisons also catch NaN. An infinite distance is allowed, but not an infinite
    // origin or direction. Without bounds no fixture was ever placed, so there is nothing to hit.
    if (!(len > 0.0f) || !std::isfinite(len) || !(distance >= 0.0f) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !impl_->hasBounds)
        return;
    // With a unit direction, positions along the ray are distances in world units.
    b2Vec2 dir(direction.x / len, direction.y / len);
    b2Vec2 o = B2(origin);

    // A shape does not report a ray that starts inside it, so those come first, at distance 0.
    impl_->ForAcceptedAt(o, accept, context, [&](std::uint32_t id) {
        hits.push_back(PhysicsRayHit{id, origin, Vec2{-dir.x, -dir.y}, 0.0f});
    });

    // Clip the ray to everything ever placed (grown by a unit), in double: a ray from far away or of unlimited
    // length would overflow a float, and a short segment keeps the fractions precise.
    const b2AABB& b = impl_->bounds;
    const double lo[2] = {double(b.lowerBound.x) - 1.0, double(b.lowerBound.y) - 1.0};
    const double hi[2] = {double(b.upperBound.x) + 1.0, double(b.upperBound.y) + 1.0};
    const double d[2] = {dir.x, dir.y};
    // The part of the ray from `p` (up to `maxT` along it) inside the grown bounds, as [enter, leave].
    auto clip = [&](const double p[2], double maxT, double& enter, double& leave) {
        enter = 0.0, leave = maxT;
        // Narrows the range by one axis at a time. With x bounds of -2 to 2, a ray from x = -10
        // along +x enters at 8 and leaves at 12. The ray misses when enter ends up above leave.
        for (int axis = 0; axis < 2; ++axis) {
            if (d[axis] == 0.0) {
                // A ray parallel to this axis' sides either stays between them or misses; -1 lies
                // below any enter, and the other axis can only lower leave further.
                if (p[axis] < lo[axis] || p[axis] > hi[axis])
                    leave = -1.0;
                continue;
            }
            double ta = (lo[axis] - p[axis]) / d[axis], tb = (hi[axis] - p[axis]) / d[axis];
            if (ta > tb)
                std::swap(ta, tb);
            enter = std::max(enter, ta);
            leave = std::min(leave, tb);
        }
    };
    const double from[2] = {o.x, o.y};
    double enter = 0.0, leave = 0.0;
    clip(from, distance, enter, leave);
    // From far away the entry is only approximate: clip again from the entry point, where the numbers are small.
    double start[2] = {std::clamp(from[0] + enter * d[0], lo[0], hi[0]),
                       std::clamp(from[1] + enter * d[1], lo[1], hi[1])};
    double again = 0.0, span = 0.0;
    // Passes on only the length still unused. In the example above the start becomes x = -2, and
    // the second clip gives again 0 and span 4.
    if (enter <= leave)
        clip(start, double(distance) - enter, again, span);
    if (enter <= leave && again < span) {
        // From here enter is the distance from the true origin to the segment's start, and span is
        // the segment's length.
        enter += again;
        span -= again;
        start[0] += again * d[0], start[1] += again * d[1];
        const b2Vec2 p1{static_cast<float>(start[0]), static_cast<float>(start[1])};
        const b2Vec2 p2{static_cast<float>(start[0] + span * d[0]), static_cast<float>(start[1] + span * d[1])};
        struct Cb : b2RayCastCallback {
            const Impl* impl;
            Accept accept;
            const void* ctx;
            double enter, segment;
            std::vector<PhysicsRayHit>* hits;
            float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
                std::uint32_t id = Impl::IdOf(f);
                // Returning -1 makes Box2D skip this fixture and carry on with the ray
                // unshortened.
                if (!impl->Accepted(id, accept, ctx))
                    return -1.0f;
                // The fraction refers to the clipped segment, so the distance is put back together
                // from the origin: 8 + 0.25 * 4 = 9 in the example above.
                hits->push_back(
                    PhysicsRayHit{id, V2(point), V2(normal), static_cast<float>(enter + fraction * segment)});
                return 1.0f; // keep going: ties are settled by creation order below, not by tree order
            }
        } cb;
        cb.impl = impl_.get();
        cb.accept = accept;
        cb.ctx = context;
        cb.enter = enter;
        cb.segment = span;
        cb.hits = &hits;
        // Box2D asserts on a ray of zero length, and the two ends can round to the same float.
        // Hits at the origin are already in the list.
        if (b2DistanceSquared(p1, p2) > 0.0f)
            impl_->world.RayCast(&cb, p1, p2);
    }

    // Nearest first, ties to the earlier-created proxy. An insertion sort: stable, in place (no buffer), and a ray
    // meets few shapes.
    const auto before = [this](const PhysicsRayHit& a, const PhysicsRayHit& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return impl_->proxies[a.proxy - 1].serial < impl_->proxies[b.proxy - 1].serial;
    };
    for (std::size_t i = 1; i < hits.size(); ++i) {
        // A copy, because the shifting below overwrites its place.
        const PhysicsRayHit h = hits[i];
        std::size_t j = i;
        for (; j > 0 && before(h, hits[j - 1]); --j)
            hits[j] = hits[j - 1];
        hits[j] = h;
    }
    // One hit per proxy (its nearest, the first in order): a polygon made of several pieces may report more.
    std::size_t kept = 0;
    // Compacts in place: kept never passes i, so no unread hit is overwritten. Proxies 3, 5, 3
    // become 3, 5. A proxy containing the origin keeps its hit at distance 0, and hits on its
    // other pieces go.
    for (std::size_t i = 0; i < hits.size(); ++i) {
        bool seen = false;
        for (std::size_t k = 0; k < kept && !seen; ++k)
            seen = hits[k].proxy == hits[i].proxy;
        if (!seen)
            hits[kept++] = hits[i];
    }
    hits.resize(kept);
}

} // namespace engine
