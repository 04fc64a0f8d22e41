#include "game/services/cross_promo_picture.h"

#include <cstdint>

#include "engine/render/sprite.h"

CrossPromoSprite DecodeCrossPromoPicture(const std::string& name, const std::string& bytes) {
    if (bytes.empty()) {
        return nullptr;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return engine::SpriteFromBytes(name, data, bytes.size(), 0.f, 0.f);
}

std::optional<CrossPromoPictureInfo> DescribeCrossPromoPicture(const CrossPromoSprite& sprite) {
    if (!sprite) {
        return std::nullopt;
    }
    return CrossPromoPictureInfo{static_cast<int>(sprite->rectW), static_cast<int>(sprite->rectH), sprite->pivotX,
                                 sprite->pivotY};
}
