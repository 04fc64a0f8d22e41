/*
 * Turns a sprite, its flips and the object's transform into a quad for the draw list. Emit and
 * BoundsIn both start from MirroredRect, so what is drawn and what is reported as bounds agree.
 * LocalRect and SpriteUV are static because SpriteMask builds its quad from them too.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/core/inspect.h"
#include "engine/data/reflection.h"

#include <utility>

namespace engine {

void SpriteRenderer::Reflect(StructBuilder<SpriteRenderer>& r) {
    r.Base<Renderer>()
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("maskInteraction", &SpriteRenderer::maskInteraction);
}

// Handle and path are set together; null empties both.
void SpriteRenderer::SetSprite(SpriteRef s) {
    sprite.handle = std::const_pointer_cast<Sprite>(s);
    sprite.path = s ? s->path : std::string();
}

// A 200x100 pixel rectangle at 100 pixels per unit with pivot (0.5, 0) is 2 by 1 units and gives x
// -1..1, y 0..1.
void SpriteRenderer::LocalRect(const Sprite& s, float& x0, float& y0, float& x1, float& y1) {
    float w = s.WorldWidth(), h = s.WorldHeight();
    x0 = -s.pivotX * w;
    y0 = -s.pivotY * h;
    x1 = x0 + w;
    y1 = y0 + h;
}

void SpriteRenderer::SpriteUV(const Sprite& s, bool flipX, bool flipY, float uv[8]) {
    // An unknown texture size counts as 1, which avoids a division by zero.
    float tw = s.textureWidth > 0 ? static_cast<float>(s.textureWidth) : 1;
    float th = s.textureHeight > 0 ? static_cast<float>(s.textureHeight) : 1;
    float u0 = s.rectX / tw, u1 = (s.rectX + s.rectW) / tw;
    float v0 = s.rectY / th, v1 = (s.rectY + s.rectH) / th;
    if (flipX)
        std::swap(u0, u1);
    if (flipY)
        std::swap(v0, v1);
    // Pairs start at the top-left, since v0 is the rectangle's upper edge in a texture whose y
    // runs down.
    const float out[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
    std::copy(out, out + 8, uv);
}

namespace {
// Mirroring is about the pivot: the rectangle is reflected (and the texture runs the other way).
void MirroredRect(const Sprite& s, bool flipX, bool flipY, float& x0, float& y0, float& x1, float& y1) {
    SpriteRenderer::LocalRect(s, x0, y0, x1, y1);
    // The swap before negating keeps x0 below x1: -0.5..1.5 becomes -1.5..0.5.
    if (flipX)
        std::swap(x0, x1), x0 = -x0, x1 = -x1;
    if (flipY)
        std::swap(y0, y1), y0 = -y0, y1 = -y1;
}
} // namespace

bool SpriteRenderer::WorldBounds(Rect& out) const {
    return BoundsIn(Affine{}, out);
}

bool SpriteRenderer::BoundsIn(const Affine& space, Rect& out) const {
    const Sprite* s = sprite.Get();
    if (!s)
        return false;
    float x0, y0, x1, y1;
    MirroredRect(*s, flipX, flipY, x0, y0, x1, y1);
    // The right-hand factor applies first: local to world, then world to the caller's space.
    return QuadBounds(space * GetTransform().LocalToWorld(), x0, y0, x1, y1, out);
}

void SpriteRenderer::Emit(EmitContext& ctx) {
    const Sprite* s = sprite.Get();
    if (!s)
        return;
    float x0, y0, x1, y1;
    MirroredRect(*s, flipX, flipY, x0, y0, x1, y1);
    const Affine& m = GetTransform().LocalToWorld();
    Rect b;
    // This is the box around the transformed quad, so a rotated sprite can pass the view test by
    // its box alone.
    QuadBounds(m, x0, y0, x1, y1, b);
    // Touching the view's edge covers no pixel: not drawn, only near.
    const auto outside = [&b](const Rect& v) {
        return b.x >= v.XMax() || b.XMax() <= v.x || b.y >= v.YMax() || b.YMax() <= v.y;
    };
    // Out of view no quad is emitted, but a sprite inside either margin still has its texture
    // marked as near.
    if (outside(ctx.worldView)) {
        if (!outside(ctx.nearSideways) || !outside(ctx.nearAboveBelow))
            ctx.list.KeepNear(s->texture);
        return;
    }
    float uv[8];
    SpriteUV(*s, flipX, flipY, uv);
    EmitLocalQuad(ctx, Key(), s->texture, m, x0, y0, x1, y1, uv, color, maskInteraction);
}

void SpriteRenderer::Describe(RendererInfo& info) const {
    Renderer::Describe(info);
    info.mask = MaskInteractionName(maskInteraction);
    info.color = color;
    if (const Sprite* s = sprite.Get())
        info.sprite = s->path;
}

} // namespace engine
