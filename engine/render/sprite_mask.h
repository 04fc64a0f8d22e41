// A sprite mask: the sprite's shape (its alpha above alphaCutoff) marks where renderers with
// "visible inside mask" show and "visible outside mask" hide, per pixel. All enabled sprite masks
// of the world act together, as one shape.
#pragma once
#include "engine/core/component.h"
#include "engine/data/assets.h"
#include "engine/render/sprite.h"

namespace engine {

template <class S> class StructBuilder;
struct EmitContext;

class SpriteMask : public Component {
public:
    AssetRef<Sprite> sprite;
    float alphaCutoff = 0.2f;

    void SetSprite(SpriteRef s);
    void Emit(EmitContext& ctx);
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(StructBuilder<SpriteMask>& r);
};

} // namespace engine
