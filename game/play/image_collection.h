// A sprite cycler: NextSprite() shows the next sprite of `_sprites` on `_spriteRenderer`, wrapping to the first.
// The first frame shows the sprite at `currentSprite`. An index outside the list wraps into it; an empty list
// shows nothing new.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/data/assets.h"
#include "engine/render/sprite.h"

namespace engine {
class SpriteRenderer;
template <class S> class StructBuilder;
} // namespace engine

class ImageCollection : public engine::Component {
public:
    engine::Ref<engine::SpriteRenderer> _spriteRenderer;
    std::vector<engine::AssetRef<engine::Sprite>> _sprites;
    int32_t currentSprite = 0;

    void Start() override;
    void NextSprite();

    static void Reflect(engine::StructBuilder<ImageCollection>& r);

private:
    void SetImage();
};
