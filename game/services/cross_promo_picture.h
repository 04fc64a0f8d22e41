// The cross-promotion picture: downloaded bytes decoded by the drawing device into a sprite that covers the
// whole texture with its pivot at the lower-left corner. Only PNG, JPEG, GIF and WebP are taken, and their
// header must declare at most kMaxPictureSide pixels a side, so a small file cannot unpack into a huge texture.
// Anything else (an HTML error page, a truncated file) gives null with the reason; callers keep their defaults.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/render/sprite.h"

using CrossPromoSprite = engine::SpriteRef;

inline constexpr int kMaxPictureSide = 4096;

// Width and height from the header of a PNG, JPEG, GIF or WebP file; nullopt for anything else.
struct PictureHeader {
    const char* format = "";
    int width = 0;
    int height = 0;
};
std::optional<PictureHeader> ReadPictureHeader(const std::string& bytes);

CrossPromoSprite DecodeCrossPromoPicture(const std::string& name, const std::string& bytes, std::string* why = nullptr);

struct CrossPromoPictureInfo {
    int width = 0;
    int height = 0;
    float pivotX = 0;
    float pivotY = 0;
};
// Size and pivot of a sprite, for logs and checks; nullopt for null.
std::optional<CrossPromoPictureInfo> DescribeCrossPromoPicture(const CrossPromoSprite& sprite);
