#include "game/services/cross_promo_picture.h"

#include <cstdint>
#include <string_view>

#include "engine/render/sprite.h"

namespace {

unsigned Byte(const std::string& b, size_t i) {
    return i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
}
unsigned Be16(const std::string& b, size_t i) {
    return Byte(b, i) << 8 | Byte(b, i + 1);
}
unsigned Le16(const std::string& b, size_t i) {
    return Byte(b, i) | Byte(b, i + 1) << 8;
}
unsigned Le24(const std::string& b, size_t i) {
    return Le16(b, i) | Byte(b, i + 2) << 16;
}
unsigned long Be32(const std::string& b, size_t i) {
    return static_cast<unsigned long>(Be16(b, i)) << 16 | Be16(b, i + 2);
}
bool StartsWith(const std::string& b, size_t at, std::string_view s) {
    return at <= b.size() && b.size() - at >= s.size() && b.compare(at, s.size(), s) == 0;
}

std::optional<PictureHeader> Sized(const char* format, unsigned long w, unsigned long h) {
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) {
        return std::nullopt;
    }
    return PictureHeader{format, static_cast<int>(w), static_cast<int>(h)};
}

std::optional<PictureHeader> Jpeg(const std::string& b) {
    size_t i = 2;
    while (i + 9 < b.size()) {
        if (Byte(b, i) != 0xFF) {
            return std::nullopt;
        }
        const unsigned marker = Byte(b, i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            return Sized("JPEG", Be16(b, i + 7), Be16(b, i + 5));
        }
        const unsigned length = Be16(b, i + 2);
        if (length < 2) {
            return std::nullopt;
        }
        i += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<PictureHeader> ReadPictureHeader(const std::string& b) {
    if (StartsWith(b, 0, "\x89PNG\r\n\x1a\n") && StartsWith(b, 12, "IHDR") && b.size() >= 24) {
        return Sized("PNG", Be32(b, 16), Be32(b, 20));
    }
    if (Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8) {
        return Jpeg(b);
    }
    if ((StartsWith(b, 0, "GIF87a") || StartsWith(b, 0, "GIF89a")) && b.size() >= 10) {
        return Sized("GIF", Le16(b, 6), Le16(b, 8));
    }
    if (StartsWith(b, 0, "RIFF") && StartsWith(b, 8, "WEBP") && b.size() >= 30) {
        if (StartsWith(b, 12, "VP8X")) {
            return Sized("WebP", Le24(b, 24) + 1ul, Le24(b, 27) + 1ul);
        }
        if (StartsWith(b, 12, "VP8L") && Byte(b, 20) == 0x2F) {
            const unsigned long bits =
                Byte(b, 21) | Byte(b, 22) << 8 | Byte(b, 23) << 16 | static_cast<unsigned long>(Byte(b, 24)) << 24;
            return Sized("WebP", (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
        }
        if (StartsWith(b, 12, "VP8 ") && Byte(b, 23) == 0x9D && Byte(b, 24) == 0x01 && Byte(b, 25) == 0x2A) {
            return Sized("WebP", Le16(b, 26) & 0x3FFF, Le16(b, 28) & 0x3FFF);
        }
    }
    return std::nullopt;
}

CrossPromoSprite DecodeCrossPromoPicture(const std::string& name, const std::string& bytes, std::string* why) {
    auto fail = [why](std::string reason) -> CrossPromoSprite {
        if (why) {
            *why = std::move(reason);
        }
        return nullptr;
    };
    const auto header = ReadPictureHeader(bytes);
    if (!header) {
        return fail("not a PNG, JPEG, GIF or WebP picture");
    }
    if (header->width > kMaxPictureSide || header->height > kMaxPictureSide) {
        return fail(std::string(header->format) + " of " + std::to_string(header->width) + "x" +
                    std::to_string(header->height) + " pixels is larger than allowed");
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    CrossPromoSprite sprite = engine::SpriteFromBytes(name, data, bytes.size(), 0.f, 0.f);
    if (!sprite) {
        return fail("the picture does not decode");
    }
    return sprite;
}

std::optional<CrossPromoPictureInfo> DescribeCrossPromoPicture(const CrossPromoSprite& sprite) {
    if (!sprite) {
        return std::nullopt;
    }
    return CrossPromoPictureInfo{static_cast<int>(sprite->rectW), static_cast<int>(sprite->rectH), sprite->pivotX,
                                 sprite->pivotY};
}
