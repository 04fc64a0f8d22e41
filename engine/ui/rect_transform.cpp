/*
 * Computes an element's rectangle from its parent's and keeps the anchored position and the
 * Transform's local position in step. Rectangles are not cached: GetRect climbs through the
 * parents on every call, until one has no RectTransform. Sync is the meeting point of both
 * positions, and the position getter and setter go through it once the first Sync has run. Until
 * then a set position is merely stored.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/camera.h"

namespace engine {

namespace {
// The position is private and tied to the Transform, so loading and copying go through the setter
// instead of a plain member pointer. The const_cast is needed because AnchoredPosition may itself
// run Sync.
FieldInfo AnchoredPositionField() {
    FieldInfo f;
    f.name = "anchoredPosition";
    f.read = [](void* o, DataNode n, LoadContext& ctx) {
        Vec2 v;
        if (!FieldTraits<Vec2>::Read(v, n, ctx))
            return false;
        auto* rt = static_cast<RectTransform*>(o);
        rt->SetAnchoredPosition(v);
        return true;
    };
    f.copy = [](void* d, const void* s, CopyContext&) {
        auto* src = const_cast<RectTransform*>(static_cast<const RectTransform*>(s));
        static_cast<RectTransform*>(d)->SetAnchoredPosition(src->AnchoredPosition());
    };
    return f;
}
} // namespace

void RectTransform::Reflect(StructBuilder<RectTransform>& r) {
    r.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("sizeDelta", &RectTransform::sizeDelta);
    r.fields.push_back(AnchoredPositionField());
}

RectTransform* RectTransform::ParentRectTransform() const {
    Transform* p = GetTransform().Parent();
    return p ? p->Object().GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    RectTransform* p = ParentRectTransform();
    return p ? p->GetRect() : Rect();
}

Rect RectTransform::GetRect() const {
    Rect pr = ParentRect();
    float w = (anchorMax.x - anchorMin.x) * pr.width + sizeDelta.x;
    float h = (anchorMax.y - anchorMin.y) * pr.height + sizeDelta.y;
    return Rect(-pivot.x * w, -pivot.y * h, w, h);
}

// The point in the parent's local space from which anchoredPosition is measured, taken between the
// anchors at the pivot's fraction.
Vec2 RectTransform::AnchorReference() const {
    Rect pr = ParentRect();
    float ax = pr.x + (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x) * pr.width;
    float ay = pr.y + (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y) * pr.height;
    return {ax, ay};
}

void RectTransform::Sync() {
    Transform& t = GetTransform();
    Vec3 lp = t.LocalPosition();
    Vec2 ref = AnchorReference();
    // A local position that differs from the last one written means someone moved the Transform,
    // so that move becomes the new anchoredPosition_. Before the first Sync there is nothing to
    // compare with, and the stored anchored position wins.
    if (synced_ && (lp.x != written_.x || lp.y != written_.y))
        anchoredPosition_ = Vec2(lp.x, lp.y) - ref;
    Vec2 want = ref + anchoredPosition_;
    if (lp.x != want.x || lp.y != want.y)
        t.SetLocalPosition({want.x, want.y, lp.z});
    written_ = want;
    synced_ = true;
}

void RectTransform::Awake() {
    Sync();
}

Vec2 RectTransform::AnchoredPosition() {
    if (synced_)
        Sync();
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    if (synced_)
        Sync();
    anchoredPosition_ = p;
    if (synced_)
        Sync();
}

Vec2 RectTransform::OffsetMin() {
    Vec2 a = AnchoredPosition();
    return {a.x - sizeDelta.x * pivot.x, a.y - sizeDelta.y * pivot.y};
}

Vec2 RectTransform::OffsetMax() {
    Vec2 a = AnchoredPosition();
    return {a.x + sizeDelta.x * (1 - pivot.x), a.y + sizeDelta.y * (1 - pivot.y)};
}

// Keeps the opposite corner fixed, so it must be read before sizeDelta changes. With size 100,
// pivot 0.5 and position 10 the x offsets are -40 and 60; setting the minimum to -60 gives size
// 120 and position 0, and the maximum stays 60.
void RectTransform::SetOffsetMin(Vec2 v) {
    Vec2 mx = OffsetMax();
    sizeDelta = mx - v;
    SetAnchoredPosition({v.x + sizeDelta.x * pivot.x, v.y + sizeDelta.y * pivot.y});
}

void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 mn = OffsetMin();
    sizeDelta = v - mn;
    SetAnchoredPosition({mn.x + sizeDelta.x * pivot.x, mn.y + sizeDelta.y * pivot.y});
}

// Needs no Sync of its own, because the anchor reference does not depend on sizeDelta; children
// pick up the new size at their next Sync.
void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
    Rect pr = ParentRect();
    if (horizontal)
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * pr.width;
    else
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * pr.height;
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    Rect r = GetRect();
    const Transform& t = GetTransform();
    out[0] = t.TransformPoint({r.x, r.y, 0});
    out[1] = t.TransformPoint({r.x, r.YMax(), 0});
    out[2] = t.TransformPoint({r.XMax(), r.YMax(), 0});
    out[3] = t.TransformPoint({r.XMax(), r.y, 0});
}

// Testing in local space makes rotation and scale count. All edges are inclusive, and depth is
// ignored.
bool RectTransform::ContainsWorldPoint(Vec3 world) const {
    Vec3 l = GetTransform().InverseTransformPoint(world);
    Rect r = GetRect();
    return l.x >= r.x && l.x <= r.XMax() && l.y >= r.y && l.y <= r.YMax();
}

Vec3 RectTransform::ScreenToLocal(Vec2 screen, const Camera* camera) const {
    Vec3 world = camera ? camera->ScreenToWorldPoint({screen.x, screen.y, 0}) : Vec3(screen.x, screen.y, 0);
    return GetTransform().InverseTransformPoint(world);
}

bool RectTransform::ContainsScreenPoint(Vec2 screen, const Camera* camera) const {
    Vec3 l = ScreenToLocal(screen, camera);
    Rect r = GetRect();
    return l.x >= r.x && l.x <= r.XMax() && l.y >= r.y && l.y <= r.YMax();
}

} // namespace engine
