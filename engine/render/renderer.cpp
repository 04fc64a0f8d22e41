/*
 * Keeps a world's renderers, sprite masks and overlays and turns them into a sorted draw list for
 * the current device. Renderers enter and leave the RenderWorld as they are enabled and disabled;
 * it stores plain pointers and owns none of them. Two frame hooks drive it: one lays out the
 * overlays and tells listeners what came into or went out of view, the other builds the list and
 * draws it. The functions at the end help renderers compute bounds and emit quads.
 */
#include "engine/render/renderer.h"

#include "engine/core/inspect.h"
#include "engine/data/reflection.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/render_device.h"
#include "engine/render/sprite_mask.h"

#include <algorithm>

namespace engine {

namespace {

FieldInfo SortingLayerField() {
    FieldInfo f;
    f.name = "sortingLayerName";
    // Scene files hold the layer's name while the renderer stores its id, hence a hand-made field.
    // An unknown name fails the load and leaves the renderer as it was. `o` must point at the
    // Renderer itself, since a cast from void* cannot adjust the address.
    f.read = [](void* o, DataNode n, LoadContext& ctx) {
        if (!n.IsString())
            return ctx.Fail(std::string("expected a sorting layer name, got ") + n.KindName());
        if (!SortingLayer::Exists(n.String()))
            return ctx.Fail(ErrorCode::SceneUnknownValue, "unknown sorting layer \"" + n.String() + "\"");
        static_cast<Renderer*>(o)->sortingLayerID = SortingLayer::NameToID(n.String());
        return true;
    };
    f.copy = [](void* d, const void* s, CopyContext&) {
        static_cast<Renderer*>(d)->sortingLayerID = static_cast<const Renderer*>(s)->sortingLayerID;
    };
    return f;
}

// Keeps the order of the remaining items and does nothing when `p` is not in the list.
template <class T> void Erase(std::vector<T*>& v, T* p) {
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

} // namespace

void Renderer::Reflect(StructBuilder<Renderer>& r) {
    r.fields.push_back(SortingLayerField());
    r.Field("sortingOrder", &Renderer::sortingOrder);
}

DrawKey Renderer::Key() const {
    DrawKey k;
    k.layer = SortingLayer::GetLayerValueFromID(sortingLayerID);
    k.order = sortingOrder;
    k.depth = GetTransform().Position().z;
    k.placed = placed_;
    return k;
}

// The counter is shared by all renderers, so one marked later always carries a higher number than
// one marked before.
void Renderer::MarkPlaced() {
    static std::uint64_t serial = 0;
    placed_ = ++serial;
}

void Renderer::Describe(RendererInfo& info) const {
    info.type = TypeName();
    info.sortingLayer = SortingLayerName();
    info.order = sortingOrder;
    info.mask = "None";
}

void Renderer::OnEnable() {
    if (auto* rw = RenderWorld::Of(World::Current()))
        rw->Add(*this);
}

void Renderer::OnDisable() {
    if (auto* rw = RenderWorld::Of(World::Current()))
        rw->Remove(*this);
}

RenderWorld::RenderWorld(World& world) : world_(world) {
    // Layout runs before the visibility check, so whatever an overlay moves is tested at its place
    // for this frame.
    visibilityHook_ = world_.AddPhaseHook(FramePhase::VisibilityChanges, [this](World&) {
        for (Overlay* o : overlays_)
            o->Layout();
        UpdateVisibility();
    });
    drawHook_ = world_.AddPhaseHook(FramePhase::Draw, [this](World&) { Draw(); });
}

RenderWorld::~RenderWorld() {
    // Both hooks captured `this`, so they have to go before the object does.
    world_.RemovePhaseHook(visibilityHook_);
    world_.RemovePhaseHook(drawHook_);
}

// Adding twice leaves one entry; a second would make the renderer emit twice a frame.
void RenderWorld::Add(Renderer& r) {
    if (std::find(renderers_.begin(), renderers_.end(), &r) == renderers_.end())
        renderers_.push_back(&r);
}

void RenderWorld::Remove(Renderer& r) {
    Erase(renderers_, &r);
    if (r.visible_) {
        // Cleared before the listeners run, so a listener that causes another Remove does not set
        // off a second notice.
        r.visible_ = false;
        // A renderer that stops drawing is no longer seen; tell its object now.
        r.Object().ForEachComponent<VisibilityListener>([](VisibilityListener& l) { l.OnBecameInvisible(); });
    }
}

void RenderWorld::AddMask(SpriteMask& m) {
    if (std::find(masks_.begin(), masks_.end(), &m) == masks_.end())
        masks_.push_back(&m);
}
void RenderWorld::RemoveMask(SpriteMask& m) {
    Erase(masks_, &m);
}
void RenderWorld::AddOverlay(Overlay& o) {
    if (std::find(overlays_.begin(), overlays_.end(), &o) == overlays_.end())
        overlays_.push_back(&o);
}
void RenderWorld::RemoveOverlay(Overlay& o) {
    Erase(overlays_, &o);
}

EmitContext MakeEmitContext(DrawList& list) {
    EmitContext ctx{list, {}, 1, 1, 0, 0, {}, {}, {}};
    ctx.targetW = static_cast<float>(Screen::Width());
    ctx.targetH = static_cast<float>(Screen::Height());
    list.SetTargetSize(Screen::Width(), Screen::Height());
    Camera* cam = Camera::Main();
    // Without a main camera a default view and a black background are used. The view's pixel size
    // is replaced by the screen's in both cases.
    OrthoView v = cam ? cam->View() : OrthoView{};
    list.clearColor = cam ? cam->BackgroundColor() : Color::Black();
    v.pixelWidth = ctx.targetW;
    v.pixelHeight = ctx.targetH;
    ctx.cameraPosition = v.position;
    // `size` is half the view's height. With size 5, aspect 1.6 and a 1600x1000 screen, h is 10, w
    // is 16 and both scales are 100 pixels per unit.
    float h = 2 * v.size, w = h * v.aspect;
    ctx.pixelsPerUnitX = w > 0 ? ctx.targetW / w : 1;
    ctx.pixelsPerUnitY = h > 0 ? ctx.targetH / h : 1;
    ctx.worldView = Rect(v.position.x - w / 2, v.position.y - h / 2, w, h);
    // Twice as wide as the view around the same centre, so it reaches half a view further on each
    // side: a view from -8 to 8 becomes -16 to 16. The next one does the same vertically.
    ctx.nearSideways = Rect(v.position.x - w, v.position.y - h / 2, 2 * w, h);
    ctx.nearAboveBelow = Rect(v.position.x - w / 2, v.position.y - h, w, 2 * h);
    return ctx;
}

void RenderWorld::UpdateVisibility() {
    Camera* cam = Camera::Main();
    Rect view;
    if (cam)
        view = cam->WorldRect();
    changed_.clear();
    for (Renderer* r : renderers_) {
        Rect b;
        // The order matters: `b` is meaningful only once WorldBounds has returned true. Bounds
        // that merely touch the view's edge count as seen, and without a camera nothing does.
        bool seen = cam && r->IsActiveAndEnabled() && r->WorldBounds(b) && b.x <= view.XMax() && b.XMax() >= view.x &&
                    b.y <= view.YMax() && b.YMax() >= view.y;
        if (seen != r->visible_) {
            r->visible_ = seen;
            changed_.push_back(r);
        }
    }
    // Notified after the scan, so a listener that enables or disables renderers cannot upset it.
    for (std::size_t i = 0; i < changed_.size(); ++i) {
        Renderer* r = changed_[i];
        // A listener called earlier in this loop may have destroyed this renderer's object.
        if (!r->Alive())
            continue;
        const bool visible = r->visible_;
        r->Object().ForEachComponent<VisibilityListener>([visible](VisibilityListener& l) {
            if (visible)
                l.OnBecameVisible();
            else
                l.OnBecameInvisible();
        });
    }
}

// The list is emptied first because MakeEmitContext already writes the target size and clear
// colour into it, and sorted last, when everything has been added. `visible_` is not consulted:
// active renderers outside the view are asked to emit as well.
void RenderWorld::BuildDrawList() {
    list_.Clear();
    EmitContext ctx = MakeEmitContext(list_);
    for (Renderer* r : renderers_)
        if (r->Alive() && r->IsActiveAndEnabled())
            r->Emit(ctx);
    for (SpriteMask* m : masks_)
        if (m->Alive() && m->IsActiveAndEnabled())
            m->Emit(ctx);
    std::uint16_t nextGroup = 1;
    for (Overlay* o : overlays_)
        if (o->Drawing())
            o->Emit(ctx, nextGroup);
    list_.Sort();
}

void RenderWorld::Draw() {
    RenderDevice* dev = CurrentRenderDevice();
    // With `alwaysBuild_` set the list is built even though no device will draw it.
    if (!dev && !alwaysBuild_)
        return;
    BuildDrawList();
    if (dev)
        dev->Draw(list_);
}

// All four corners are transformed because rotation can make any of them the outermost: a 1x1 quad
// turned by 45 degrees has bounds about 1.41 wide. It always returns true, so a WorldBounds
// override can return the call directly.
bool QuadBounds(const Affine& m, float x0, float y0, float x1, float y1, Rect& out) {
    Vec3 p[4] = {m.Apply({x0, y0, 0}), m.Apply({x1, y0, 0}), m.Apply({x1, y1, 0}), m.Apply({x0, y1, 0})};
    float ax = p[0].x, ay = p[0].y, bx = p[0].x, by = p[0].y;
    for (auto& q : p)
        ax = std::min(ax, q.x), ay = std::min(ay, q.y), bx = std::max(bx, q.x), by = std::max(by, q.y);
    out = Rect(ax, ay, bx - ax, by - ay);
    return true;
}

// `uv` holds four x, y pairs in the same corner order as `local`; another order would flip or
// twist the image. The corners are transformed to world space by `m` and then to target pixels.
void EmitLocalQuad(EmitContext& ctx, const DrawKey& key, TextureId tex, const Affine& m, float x0, float y0, float x1,
                   float y1, const float uv[8], Color color, MaskInteraction mask, BlendMode blend) {
    // Corners top-left, top-right, bottom-right, bottom-left in local space (y up).
    const Vec3 local[4] = {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
    float xy[8];
    for (int i = 0; i < 4; ++i)
        ctx.ToTarget(m.Apply(local[i]), xy[2 * i], xy[2 * i + 1]);
    ctx.list.AddQuad(key, tex, xy, uv, ToColor32(color), mask, blend);
}

} // namespace engine
