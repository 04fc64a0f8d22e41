// Draws one sprite at its object's transform: colour (unclamped, clamped only when drawn), mirroring
// about the pivot (flipX/flipY), sorting layer and order, and mask interaction with the world's
// sprite masks (none, visible inside, visible outside).
#pragma once
#include "engine/data/assets.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

class SpriteRenderer : public Renderer {
public:
    AssetRef<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false, flipY = false;
    MaskInteraction maskInteraction = MaskInteraction::None;

    void SetSprite(SpriteRef s);
    const Sprite* GetSprite() const { return sprite.Get(); }

    bool WorldBounds(Rect& out) const override;
    // The bounds with world points mapped by `space` (into an object's own space, say).
    bool BoundsIn(const Affine& space, Rect& out) const;
    void Emit(EmitContext& ctx) override;
    void Describe(RendererInfo& info) const override;
    static void Reflect(StructBuilder<SpriteRenderer>& r);

    // The local rectangle of a sprite around its pivot, in world units.
    static void LocalRect(const Sprite& s, float& x0, float& y0, float& x1, float& y1);
    static void SpriteUV(const Sprite& s, bool flipX, bool flipY, float uv[8]);
};

} // namespace engine
