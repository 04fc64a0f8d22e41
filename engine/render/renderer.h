// Renderers: components that put something in the frame's draw list. Each has a sorting layer (by
// id; the name is shown in dumps and read from scene data), an order in layer, world bounds and a
// visible flag. RenderWorld (one per World) keeps the enabled renderers, masks and overlays,
// raises the became-visible / became-invisible notifications in the visibility phase and builds,
// sorts and submits the draw list in the draw phase. Components that want the notifications
// derive from VisibilityListener; every such component on the renderer's object is told.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/render/draw_list.h"
#include "engine/render/sorting_layers.h"

#include <vector>

namespace engine {

template <class S> class StructBuilder;
struct RendererInfo;
struct OrthoView;
class SpriteMask;
struct EmitContext;

// What draws above the renderers' own layer of work (the interface layer's canvases): laid out before visibility
// is worked out and emitted after the renderers and masks, so drawing needs to know nothing of the layers above.
class Overlay {
public:
    virtual void Layout() = 0;
    virtual void Emit(EmitContext& ctx, std::uint16_t& nextMaskGroup) = 0;
    // Alive, enabled and on an active object: only then is it emitted.
    virtual bool Drawing() const = 0;

protected:
    ~Overlay() = default;
};

class VisibilityListener {
public:
    virtual ~VisibilityListener() = default;
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
};

// World to draw-target mapping for one frame.
struct EmitContext {
    DrawList& list;
    Vec3 cameraPosition{};
    float pixelsPerUnitX = 1, pixelsPerUnitY = 1; // target pixels per world unit
    float targetW = 0, targetH = 0;
    Rect worldView; // visible world rectangle
    // The visible rectangle widened by half a view to the sides, and heightened by half a view above and below:
    // what a scroll or a storey change may bring into view soon.
    Rect nearSideways, nearAboveBelow;

    // World point to target pixels (y down).
    void ToTarget(Vec3 w, float& x, float& y) const {
        x = (w.x - cameraPosition.x) * pixelsPerUnitX + targetW * 0.5f;
        y = targetH * 0.5f - (w.y - cameraPosition.y) * pixelsPerUnitY;
    }
};

class Renderer : public Component {
public:
    int sortingLayerID = SortingLayer::DefaultID();
    int sortingOrder = 0;

    const std::string& SortingLayerName() const { return SortingLayer::IDToName(sortingLayerID); }
    void SetSortingLayerName(std::string_view name) { sortingLayerID = SortingLayer::NameToID(name); }
    bool IsVisible() const { return visible_; }

    virtual bool WorldBounds(Rect& out) const = 0;
    virtual void Emit(EmitContext& ctx) = 0;
    virtual void Describe(RendererInfo& info) const;

    DrawKey Key() const;
    // Marks the renderer as placed now: among renderers of equal layer, order and depth, the one placed last draws
    // (and takes pointer hits) in front.
    void MarkPlaced();
    std::uint64_t PlacedSerial() const { return placed_; }
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(StructBuilder<Renderer>& r);

private:
    friend class RenderWorld;
    bool visible_ = false;
    std::uint64_t placed_ = 0;
};

class RenderWorld : public WorldExtension {
public:
    explicit RenderWorld(World& world);
    ~RenderWorld() override;

    void Add(Renderer& r);
    void Remove(Renderer& r);
    void AddMask(SpriteMask& m);
    void RemoveMask(SpriteMask& m);
    void AddOverlay(Overlay& o);
    void RemoveOverlay(Overlay& o);
    const std::vector<Overlay*>& Overlays() const { return overlays_; }

    // Builds and sorts this frame's list (the draw phase also submits it to the current device).
    void BuildDrawList();
    const DrawList& List() const { return list_; }
    void UpdateVisibility();
    // Draw even without a device (benchmarks, tests of the list itself).
    void SetAlwaysBuild(bool v) { alwaysBuild_ = v; }
    static RenderWorld* Of(World* w) { return w ? &w->Extension<RenderWorld>() : nullptr; }

private:
    void Draw();
    World& world_;
    World::HookId visibilityHook_ = 0, drawHook_ = 0, layoutHook_ = 0;
    std::vector<Renderer*> renderers_;
    std::vector<SpriteMask*> masks_;
    std::vector<Overlay*> overlays_;
    std::vector<Renderer*> changed_;
    DrawList list_;
    bool alwaysBuild_ = false;
};

EmitContext MakeEmitContext(DrawList& list);
// Emits a textured quad for a local rectangle placed by an affine, with colour and mask.
void EmitLocalQuad(EmitContext& ctx, const DrawKey& key, TextureId tex, const Affine& m, float x0, float y0, float x1,
                   float y1, const float uv[8], Color color, MaskInteraction mask, BlendMode blend = BlendMode::Alpha);
bool QuadBounds(const Affine& m, float x0, float y0, float x1, float y1, Rect& out);

} // namespace engine
