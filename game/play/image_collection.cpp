/*
 * Start and NextSprite both show the sprite through SetImage, which corrects the index first; only
 * NextSprite marks a house change.
 */
#include "game/play/image_collection.h"

#include "engine/data/reflection.h"
#include "engine/render/sprite_renderer.h"
#include "game/play/house_changes.h"

void ImageCollection::Start() {
    SetImage();
}

void ImageCollection::NextSprite() {
    // The cast keeps the bound signed: with an empty list it is -1 and index 0 stays 0, where an
    // unsigned 0 - 1 would wrap to a huge value.
    if (currentSprite < static_cast<int32_t>(_sprites.size()) - 1)
        ++currentSprite;
    else
        currentSprite = 0;
    SetImage();
    HouseChanges::Mark();
}

void ImageCollection::SetImage() {
    if (_sprites.empty())
        return;
    // Scene data may set any index: bring it into the list instead of reading past its end.
    const int32_t n = static_cast<int32_t>(_sprites.size());
    // The remainder takes the sign of the index, hence the added n: with 4 sprites, -1 becomes 3
    // and 6 becomes 2.
    currentSprite = ((currentSprite % n) + n) % n;
    if (_spriteRenderer)
        _spriteRenderer->sprite = _sprites[static_cast<size_t>(currentSprite)];
}

void ImageCollection::Reflect(engine::StructBuilder<ImageCollection>& r) {
    r.Field("_spriteRenderer", &ImageCollection::_spriteRenderer)
        .Field("_sprites", &ImageCollection::_sprites)
        .Field("currentSprite", &ImageCollection::currentSprite)
        .Op("NextSprite", &ImageCollection::NextSprite);
}
