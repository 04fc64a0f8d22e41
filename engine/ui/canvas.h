// A canvas is the root of an interface: over the screen (ScreenSpaceOverlay, drawn above the world,
// its units are screen pixels over scaleFactor), through a camera (ScreenSpaceCamera: placed in
// front of the camera so that it fills the view, drawn among world renderers by its sorting layer
// and order) or in the world (WorldSpace). With a reference resolution the scale follows the
// screen, matching width (0) or height (1) or in between. Each frame the canvas fits itself, runs
// its layout groups and places its rectangles; it draws its graphics depth-first in sibling order,
// clipped by RectMask2D and masked per pixel by Mask.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_layers.h"

#include <cstdint>

namespace engine {

template <class S> class StructBuilder;
struct EmitContext;
class Camera;
class Graphic;
class SceneObject;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component, public Overlay {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    Vec2 referenceResolution{0, 0}; // zero: no scaling
    float matchWidthOrHeight = 0;
    float planeDistance = 100;
    int sortingLayerID = SortingLayer::NameToID("UI");
    int sortingOrder = 0;

    float ScaleFactor() const { return scale_; }
    // The camera screen points go through for this canvas; null for an overlay.
    Camera* EventCamera() const;
    // Canvas-world point to screen pixels (origin bottom left).
    Vec2 WorldToScreen(Vec3 world) const;
    Vec3 ScreenToWorld(Vec2 screen) const;

    void Layout() override;
    void Emit(EmitContext& ctx, std::uint16_t& nextMaskGroup) override;
    bool Drawing() const override { return Alive() && IsActiveAndEnabled(); }
    // The topmost raycast-target graphic under the screen point, or null.
    Graphic* Raycast(Vec2 screen);
    // Draw rank of the canvas among all: later canvases draw above.
    long long Rank() const;

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(StructBuilder<Canvas>& r);

private:
    float scale_ = 1;
};

// Topmost raycast-target graphic over every canvas (overlay canvases first), or null.
Graphic* RaycastUI(Vec2 screen);
Canvas* FindCanvas(const SceneObject& o);

} // namespace engine
