// The cross-promotion picture: downloaded bytes decoded by the drawing device into a sprite that covers the
// whole texture with its pivot at the lower-left corner. Bytes that are not a decodable image (an HTML error
// page, a truncated file) give null, as does a run without a drawing device; callers keep their defaults.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/render/sprite.h"

using CrossPromoSprite = engine::SpriteRef;

CrossPromoSprite DecodeCrossPromoPicture(const std::string& name, const std::string& bytes);

struct CrossPromoPictureInfo {
    int width = 0;
    int height = 0;
    float pivotX = 0;
    float pivotY = 0;
};
// Size and pivot of a sprite, for logs and checks; nullopt for null.
std::optional<CrossPromoPictureInfo> DescribeCrossPromoPicture(const CrossPromoSprite& sprite);
