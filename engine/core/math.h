// Small value types shared by every layer: vectors, colours (unclamped floats, so small per-frame steps
// accumulate), rectangles and the 2D affine pose used by transforms (rotation about z, z kept for depth).
#pragma once

#include <cmath>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Compares components exactly, so a position reached by adding many small steps may differ
    // from its target by rounding.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    // Leaving out z gives 0, which matters for scales: Vec3(2, 2) passed to Affine::Compose
    // flattens every depth to the position's z.
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Implicit on purpose of use: a Vec2 can be passed wherever a Vec3 is expected, and its depth
    // becomes 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vec2 XY() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
};

// A rotation as a unit quaternion (identity by default). The engine's transforms turn about z in degrees; this
// is the full form that serialised values and outside data carry.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Compares components, not rotations: q and -q describe the same turn but are unequal here.
    constexpr bool operator==(const Quaternion&) const = default;
};

// Unclamped rgba in floats; clamping happens only when drawing.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    // Alpha takes part too, so White() - Black() is (1, 1, 1, 0). Lerp relies on such signed,
    // unclamped differences.
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Magenta() { return {1, 0, 1, 1}; }
};

// An axis-aligned rectangle held as its minimum corner and size. A negative size is stored as
// given, and Contains is then false for every point.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr float XMax() const { return x + width; }
    constexpr float YMax() const { return y + height; }
    constexpr Vec2 Center() const { return {x + width / 2, y + height / 2}; }
    // The minimum edges belong to the rectangle and the maximum edges do not, so a point on the
    // border of two adjoining rectangles falls in one only. Rect(0, 0, 10, 10) contains (0, 5) but
    // not (10, 5).
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    constexpr bool operator==(const Rect&) const = default;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty, z' = sz*z + tz.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, sz = 1, tz = 0;
    // Scales first, then rotates, then moves. With 90 degrees and scale (2, 1, 1), a is about 0
    // and b is 2, so the point (1, 0) lands at about (0, 2) before the position is added.
    static Affine Compose(Vec3 pos, float rotationDeg, Vec3 scale) {
        const float r = rotationDeg * kDegToRad, cs = std::cos(r), sn = std::sin(r);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, pos.x, pos.y, scale.z, pos.z};
    }
    // The right-hand pose is applied first, so a parent's pose goes on the left of its child's.
    // With a parent of scale 2 at x = 10 and an unrotated child at x = 3, the product has tx = 2 *
    // 3 + 10 = 16.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b,        b * o.a + d * o.b,        a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty, sz * o.sz,         sz * o.tz + tz};
    }
    Vec3 Apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, sz * p.z + tz}; }
    // Leaves out the translation, as needed for directions and offsets; scale and rotation still
    // apply.
    Vec3 ApplyVector(Vec3 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y, sz * v.z}; }
    Affine Inverse() const {
        const float det = a * d - b * c;
        // A pose with a zero scale has no inverse. The zero factors avoid a division by zero, and
        // the collapsed part then maps every point to 0: x and y together when det is 0, z when sz
        // is 0.
        const float id = det != 0 ? 1.0f / det : 0.0f, izs = sz != 0 ? 1.0f / sz : 0.0f;
        Affine r{d * id, -b * id, -c * id, a * id, 0, 0, izs, -tz * izs};
        // The translation is undone through the already inverted a, b, c and d, so these must be
        // set first. For scale 2 and tx = 10, r.a is 0.5 and r.tx is -5, which takes 16 back to 3.
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
};

// t is not clamped, so values outside 0 to 1 extrapolate: Lerp(2, 10, 0.25) is 4 and Lerp(2, 10,
// 1.5) is 14. Pass t through Clamp01 to stay between the ends.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// Two Vec2 arguments also select this overload through the implicit conversion, and the result is
// a Vec3 with z = 0.
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
inline Color Lerp(Color a, Color b, float t) {
    return a + (b - a) * t;
}
// NaN fails both comparisons and is returned unchanged.
inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
// Signed difference b - a wrapped to [-180, 180), the shortest turn.
inline float DeltaAngle(float a, float b) {
    // fmod keeps the sign of b - a and leaves a value strictly between -360 and 360, so a single
    // correction by 360 is enough. From 350 to 10 the difference is -340, which becomes 20.
    float d = std::fmod(b - a, 360.0f);
    if (d < -180.0f)
        d += 360.0f;
    // Exactly 180 becomes -180, so a half turn gives the same result whichever way it was
    // measured.
    if (d >= 180.0f)
        d -= 360.0f;
    return d;
}

} // namespace engine
