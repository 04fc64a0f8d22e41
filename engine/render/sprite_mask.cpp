/*
 * Enters the current world's mask set while enabled, and hands the draw list one textured quad
 * with an alpha threshold. Corners and texture coordinates come from SpriteRenderer's helpers, so
 * a mask covers the same area as an unflipped renderer of that sprite.
 */
#include "engine/render/sprite_mask.h"

#include "engine/data/reflection.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"

namespace engine {

void SpriteMask::Reflect(StructBuilder<SpriteMask>& r) {
    r.Field("sprite", &SpriteMask::sprite).Field("alphaCutoff", &SpriteMask::alphaCutoff);
}

void SpriteMask::SetSprite(SpriteRef s) {
    sprite.handle = std::const_pointer_cast<Sprite>(s);
    sprite.path = s ? s->path : std::string();
}

void SpriteMask::OnEnable() {
    if (auto* rw = RenderWorld::Of(World::Current()))
        rw->AddMask(*this);
}
void SpriteMask::OnDisable() {
    if (auto* rw = RenderWorld::Of(World::Current()))
        rw->RemoveMask(*this);
}

void SpriteMask::Emit(EmitContext& ctx) {
    const Sprite* s = sprite.Get();
    if (!s)
        return;
    float x0, y0, x1, y1;
    SpriteRenderer::LocalRect(*s, x0, y0, x1, y1);
    const Affine& m = GetTransform().LocalToWorld();
    // Top-left, top-right, bottom-right, bottom-left: the order in which SpriteUV writes its
    // pairs, so the two must change together.
    const Vec3 local[4] = {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
    float xy[8], uv[8];
    for (int i = 0; i < 4; ++i)
        ctx.ToTarget(m.Apply(local[i]), xy[2 * i], xy[2 * i + 1]);
    SpriteRenderer::SpriteUV(*s, false, false, uv);
    ctx.list.AddMask(0, s->placeholder ? 0 : s->texture, xy, uv, alphaCutoff);
}

} // namespace engine
