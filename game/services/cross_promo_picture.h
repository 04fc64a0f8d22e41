// The cross-promotion picture: downloaded bytes turned into a sprite that covers the whole texture with its pivot
// at the lower-left corner. Only PNG, JPEG and WebP are taken (a GIF is recognised, sized by every frame, and
// refused: its decoder is not safe with outside bytes), and their header must declare at most kMaxPictureSide
// pixels a side, so a small file cannot unpack into a huge image. A larger picture than the button needs is scaled down
// to kShownPictureSide a side. PrepareCrossPromoPicture does the decoding on any thread; MakeCrossPromoSprite makes the
// sprite on the main one. Anything else (an HTML error page, a truncated file) gives an error with the reason; callers
// keep their defaults.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/error.h"
#include "engine/render/picture_cache.h"
#include "engine/render/sprite.h"

using CrossPromoSprite = engine::SpriteRef;

inline constexpr int kMaxPictureSide = 4096;
inline constexpr int kShownPictureSide = 1024;

// Width and height from the header of a PNG, JPEG, GIF or WebP file (for a GIF the largest of its screen and every
// frame, each frame's offset included); nullopt for anything else.
struct PictureHeader {
    const char* format = "";
    int width = 0;
    int height = 0;
};
std::optional<PictureHeader> ReadPictureHeader(const std::string& bytes);

// Checks and decodes the bytes and scales the pixels down to kShownPictureSide. Refused with PictureUnknownFormat,
// PictureTooLarge, PictureRefusedFormat (GIF) or PictureUndecodable and the reason.
engine::Result<engine::Picture> PrepareCrossPromoPicture(const std::string& bytes);
// A sprite over prepared pixels (taken over); main thread. Null without a drawing device.
CrossPromoSprite MakeCrossPromoSprite(const std::string& name, engine::Picture&& picture);
// Both at once; PictureNoDevice when there is no drawing device.
engine::Result<CrossPromoSprite> DecodeCrossPromoPicture(const std::string& name, const std::string& bytes);

struct CrossPromoPictureInfo {
    int width = 0;
    int height = 0;
    float pivotX = 0;
    float pivotY = 0;
};
// Size and pivot of a sprite, for logs and checks; nullopt for null.
std::optional<CrossPromoPictureInfo> DescribeCrossPromoPicture(const CrossPromoSprite& sprite);
