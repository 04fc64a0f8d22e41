/*
 * Fits canvases to the screen or a camera, then draws and hit-tests the interface below them.
 * Layout sets scale and transform and arranges the tree; Emit and Raycast later walk the same tree
 * and rely on the rectangles it left. All three walks skip inactive objects with their children
 * and stop at a nested canvas, which handles its own part. RaycastUI orders the canvases by Rank
 * and asks them from the top down.
 */
#include "engine/ui/canvas.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Canvas::Reflect(StructBuilder<Canvas>& r) {
    r.Field("renderMode", &Canvas::renderMode)
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("planeDistance", &Canvas::planeDistance)
        .Field("sortingOrder", &Canvas::sortingOrder);
    // Built by hand because the data holds a layer name while the canvas stores its ID. An unknown
    // name fails the load instead of picking another layer.
    FieldInfo f;
    f.name = "sortingLayerName";
    f.read = [](void* o, DataNode n, LoadContext& ctx) {
        if (!n.IsString() || !SortingLayer::Exists(n.String()))
            return ctx.Fail(ErrorCode::SceneUnknownValue, "unknown sorting layer " + n.Text());
        static_cast<Canvas*>(o)->sortingLayerID = SortingLayer::NameToID(n.String());
        return true;
    };
    f.copy = [](void* d, const void* s, CopyContext&) {
        static_cast<Canvas*>(d)->sortingLayerID = static_cast<const Canvas*>(s)->sortingLayerID;
    };
    r.fields.push_back(std::move(f));
}

void Canvas::OnEnable() {
    if (!Object().GetComponent<RectTransform>())
        Object().AddComponent<RectTransform>();
    if (auto* rw = RenderWorld::Of(World::Current()))
        rw->AddOverlay(*this);
    // Lays out at once, so size and scale can be read before the next frame's layout.
    Layout();
}

void Canvas::OnDisable() {
    if (auto* rw = RenderWorld::Of(World::Current()))
        rw->RemoveOverlay(*this);
}

// When worldCamera yields nothing, the main camera is used. If that is null too, the conversions
// below treat world units as screen pixels, as for an overlay.
Camera* Canvas::EventCamera() const {
    if (renderMode == RenderMode::ScreenSpaceOverlay)
        return nullptr;
    if (Camera* c = worldCamera.Get())
        return c;
    return Camera::Main();
}

Vec2 Canvas::WorldToScreen(Vec3 world) const {
    if (Camera* c = EventCamera()) {
        Vec3 s = c->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    return {world.x, world.y};
}

Vec3 Canvas::ScreenToWorld(Vec2 screen) const {
    if (Camera* c = EventCamera())
        return c->ScreenToWorldPoint({screen.x, screen.y, 0});
    return {screen.x, screen.y, 0};
}

// Packs layer and order into one number. A layer step is 2^32, so order never outweighs layer:
// layer 1 with the lowest int order gives 2^31, layer 0 with the highest gives 2^31 - 1. The
// overlay base 2^40 equals layer value 256, so overlays rank above layer values up to 255.
long long Canvas::Rank() const {
    if (renderMode == RenderMode::ScreenSpaceOverlay)
        return (1LL << 40) + sortingOrder;
    return static_cast<long long>(SortingLayer::GetLayerValueFromID(sortingLayerID)) * (1LL << 32) + sortingOrder;
}

Canvas* FindCanvas(const SceneObject& o) {
    return o.GetComponentInParent<Canvas>(true);
}

namespace {

// Works from parent to child: a group arranges before the children are synced and before their own
// groups run, so inner groups start from what the outer one decided.
void LayoutRec(SceneObject& o) {
    if (!o.ActiveInHierarchy())
        return;
    for (const auto& c : o.RawComponents())
        if (auto* g = dynamic_cast<LayoutGroup*>(c.get()); g && g->Alive() && g->Enabled())
            g->Arrange();
    for (Transform* c : o.GetTransform().Children()) {
        SceneObject& child = c->Object();
        if (child.GetComponent<Canvas>())
            continue;
        if (auto* rt = child.GetComponent<RectTransform>())
            rt->Sync();
        LayoutRec(child);
    }
}

} // namespace

void Canvas::Layout() {
    auto* rt = Object().GetComponent<RectTransform>();
    if (!rt)
        return;
    float W = static_cast<float>(Screen::Width()), H = static_cast<float>(Screen::Height());
    // A zero size would break the logarithms and divisions below; the last scale and transform
    // stay.
    if (W <= 0 || H <= 0)
        return;
    if (renderMode != RenderMode::WorldSpace) {
        float s = 1;
        if (referenceResolution.x > 0 && referenceResolution.y > 0) {
            // Blends the ratios as logarithms so that doubling and halving cancel: twice the
            // reference width and half the reference height at match 0.5 give 1 and -1, hence
            // scale 1, where a plain average would give 1.25.
            float lw = std::log2(W / referenceResolution.x), lh = std::log2(H / referenceResolution.y);
            s = std::exp2(lw + (lh - lw) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
        }
        scale_ = s;
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = {W / s, H / s};
        Transform& t = GetTransform();
        Vec3 pos(W / 2, H / 2, 0);
        float unit = s;
        if (Camera* cam = EventCamera()) {
            Vec3 c = cam->GetTransform().Position();
            pos = {c.x, c.y, c.z + planeDistance};
            // World units per canvas unit, chosen so that the canvas height of H / s units fills
            // the view: orthographic size 5, H 1000 and s 2 give 0.02, and 500 units times 0.02 is
            // 10, twice the size.
            unit = 2 * cam->OrthographicSize() * s / H;
        }
        if (t.Position() != pos)
            t.SetPosition(pos);
        if (t.Rotation() != 0)
            t.SetRotation(0);
        Vec3 ls = t.LocalScale();
        if (ls.x != unit || ls.y != unit)
            t.SetLocalScale({unit, unit, 1});
    } else {
        scale_ = 1;
    }
    LayoutRec(Object());
}

namespace {

struct EmitState {
    EmitContext* ctx;
    Canvas* canvas;
    std::uint16_t* nextGroup;
};

// e arrives by value, so a change reaches an object's children but not its siblings. The object's
// own graphics are drawn with e and only children get inner: a mask or clip never cuts the object
// that carries it.
void EmitRec(SceneObject& o, UIEmit e, EmitState& st, bool root) {
    if (!o.ActiveInHierarchy())
        return;
    if (!root && o.GetComponent<Canvas>())
        return;
    Mask* mask = o.GetComponent<Mask>();
    Graphic* firstGraphic = o.GetComponent<Graphic>();
    // Walks the raw list rather than collecting graphics, so drawing a frame allocates nothing.
    auto drawGraphics = [&](UIEmit& with) {
        for (const auto& c : o.RawComponents())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->Alive() && g->Enabled())
                g->EmitUI(with);
    };
    UIEmit inner = e;
    if (mask && mask->Enabled() && firstGraphic) {
        Graphic* g = firstGraphic;
        std::uint16_t group = (*st.nextGroup)++;
        if (auto* rt = g->Rect()) {
            Rect r = rt->GetRect();
            const Transform& t = o.GetTransform();
            const Vec3 local[4] = {{r.x, r.YMax(), 0}, {r.XMax(), r.YMax(), 0}, {r.XMax(), r.y, 0}, {r.x, r.y, 0}};
            float xy[8], uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
            for (int i = 0; i < 4; ++i)
                e.ToTarget(t.TransformPoint(local[i]), xy[2 * i], xy[2 * i + 1]);
            TextureId tex = 0;
            if (auto* img = dynamic_cast<Image*>(g); img && img->sprite && !img->sprite->placeholder) {
                tex = img->sprite->texture;
                SpriteRenderer::SpriteUV(*img->sprite.Get(), false, false, uv);
            }
            st.ctx->list.AddMask(group, tex, xy, uv, mask->alphaCutoff);
        }
        if (mask->showMaskGraphic)
            drawGraphics(e);
        inner.mask = MaskInteraction::VisibleInsideMask;
        inner.maskGroup = group;
    } else {
        drawGraphics(e);
    }
    if (auto* rm = o.GetComponent<RectMask2D>(); rm && rm->Enabled())
        if (auto* rt = o.GetComponent<RectTransform>()) {
            Vec3 c[4];
            rt->GetWorldCorners(c);
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (auto& p : c) {
                float x, y;
                e.ToTarget(p, x, y);
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
            // Clip numbers start at 1; 0 means none. The box around the mapped corners is cut to
            // the clip already in force: 60..160 inside 0..100 leaves 60..100. Disjoint boxes
            // would give a negative size, which is raised to 0.
            if (e.clip) {
                const ClipRect& prev = st.ctx->list.Clips()[e.clip - 1];
                x0 = std::max(x0, prev.x), y0 = std::max(y0, prev.y);
                x1 = std::min(x1, prev.x + prev.w), y1 = std::min(y1, prev.y + prev.h);
            }
            inner.clip = st.ctx->list.AddClip({x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)});
        }
    for (Transform* child : o.GetTransform().Children())
        EmitRec(child->Object(), inner, st, false);
}

} // namespace

void Canvas::Emit(EmitContext& ctx, std::uint16_t& nextMaskGroup) {
    DrawKey key;
    float pixelScale = scale_;
    if (renderMode == RenderMode::ScreenSpaceOverlay) {
        key.pass = 1;
        key.layer = sortingOrder;
    } else {
        key.layer = SortingLayer::GetLayerValueFromID(sortingLayerID);
        key.order = sortingOrder;
        key.depth = GetTransform().Position().z;
        // Text is laid out for pixels per canvas unit, which here depends on the view: 100 pixels
        // per world unit at scale 0.01 gives 1.
        if (renderMode == RenderMode::WorldSpace)
            pixelScale = ctx.pixelsPerUnitY * GetTransform().LossyScale().y;
    }
    UIEmit e;
    e.ctx = &ctx;
    e.canvas = this;
    e.key = &key;
    e.pixelScale = pixelScale;
    EmitState st{&ctx, this, &nextMaskGroup};
    EmitRec(Object(), e, st, true);
}

namespace {

// Visits objects in drawing order and overwrites hit, so the last match is the topmost; stopping
// at the first would return what lies beneath. Masks are tested by their rectangle, not by sprite
// alpha.
void RaycastRec(SceneObject& o, Vec2 screen, Camera* cam, bool clipped, Graphic*& hit, bool root) {
    if (!o.ActiveInHierarchy())
        return;
    if (!root && o.GetComponent<Canvas>())
        return;
    auto* rt = o.GetComponent<RectTransform>();
    bool inside = rt && rt->ContainsScreenPoint(screen, cam);
    if (!clipped && inside)
        o.ForEachComponent<Graphic>([&](Graphic& g) {
            if (g.Enabled() && g.raycastTarget)
                hit = &g;
        });
    bool clips = (o.GetComponent<Mask>() && o.GetComponent<Mask>()->Enabled()) ||
                 (o.GetComponent<RectMask2D>() && o.GetComponent<RectMask2D>()->Enabled());
    bool childClipped = clipped || (clips && !inside);
    for (Transform* c : o.GetTransform().Children())
        RaycastRec(c->Object(), screen, cam, childClipped, hit, false);
}

} // namespace

Graphic* Canvas::Raycast(Vec2 screen) {
    Graphic* hit = nullptr;
    RaycastRec(Object(), screen, EventCamera(), false, hit, true);
    return hit;
}

Graphic* RaycastUI(Vec2 screen) {
    auto* rw = RenderWorld::Of(World::Current());
    if (!rw)
        return nullptr;
    // Kept between calls (pointer hits run every frame); canvases are few, so an insertion sort keeps them stable.
    static std::vector<Canvas*> cs;
    cs.clear();
    for (Overlay* o : rw->Overlays())
        if (auto* c = dynamic_cast<Canvas*>(o); c && c->Alive() && c->IsActiveAndEnabled()) {
            cs.push_back(c);
            // Moves the new canvas past lower ranks only: 1, 3, 2 become 3, 2, 1, and equal ranks
            // keep their order.
            for (std::size_t i = cs.size() - 1; i > 0 && cs[i - 1]->Rank() < cs[i]->Rank(); --i)
                std::swap(cs[i - 1], cs[i]);
        }
    for (Canvas* c : cs)
        if (Graphic* g = c->Raycast(screen))
            return g;
    return nullptr;
}

} // namespace engine
