// The renderer of a mesh-drawn figure. It carries the sorting layer and order of the skeleton on
// its object (the SkeletonRenderer draws with them) and its visibility follows the skeleton's
// bounds, so the figure's became-visible notifications come from here.
#pragma once
#include "engine/render/renderer.h"

namespace engine {

class SkeletonRenderer;

class MeshRenderer : public Renderer {
public:
    bool WorldBounds(Rect& out) const override;
    void Emit(EmitContext& ctx) override;
    void Describe(RendererInfo& info) const override;
    static void Reflect(StructBuilder<MeshRenderer>& r);
};

} // namespace engine
