/*
 * Turns downloaded picture bytes into a sprite in two stages. The first reads the declared size
 * straight from the file header, refuses unsuitable pictures before the decoder sees them, then
 * decodes and shrinks the pixels. The second hands the pixels to the drawing device and wraps the
 * texture in a sprite. DecodeCrossPromoPicture chains both stages and passes on the first error.
 * The header readers share small byte helpers that tolerate reads past the end, so truncated files
 * need few checks.
 */
#include "game/services/cross_promo_picture.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/render/render_device.h"
#include "engine/render/sprite.h"

namespace {

// Past the end this reads as 0, so the helpers below can be used on short files. The cast to
// unsigned char keeps bytes from 0x80 up from turning negative.
unsigned Byte(const std::string& b, size_t i) {
    return i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
}
// Big-endian: the bytes 04 00 give 1024, where Le16 gives 4.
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
    // The first test must come before the subtraction, which would wrap round for an offset past
    // the end.
    return at <= b.size() && b.size() - at >= s.size() && b.compare(at, s.size(), s) == 0;
}

std::optional<PictureHeader> Sized(const char* format, unsigned long w, unsigned long h) {
    // Sizes above the largest int are refused here, so the casts below cannot change the value;
    // PNG fields are 32 bits wide and can exceed it.
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) {
        return std::nullopt;
    }
    return PictureHeader{format, static_cast<int>(w), static_cast<int>(h)};
}

std::optional<PictureHeader> Jpeg(const std::string& b) {
    // Starts after the two-byte start marker and walks from segment to segment until a frame
    // header gives the size.
    size_t i = 2;
    // Leaves room for the furthest read below, the low byte of the width at i + 8.
    while (i + 9 < b.size()) {
        if (Byte(b, i) != 0xFF) {
            return std::nullopt;
        }
        const unsigned marker = Byte(b, i + 1);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // These markers stand alone with no length field, so just their two bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        // C0 to CF are frame headers, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning).
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // A frame header holds marker, length, one precision byte, then height before width.
            return Sized("JPEG", Be16(b, i + 7), Be16(b, i + 5));
        }
        // The length counts its own two bytes, so less than 2 is malformed. A segment at 2 with
        // length 16 moves i to 20.
        const unsigned length = Be16(b, i + 2);
        if (length < 2) {
            return std::nullopt;
        }
        i += 2 + length;
    }
    return std::nullopt;
}

// Skips a chain of GIF data sub-blocks starting at i; the index after its terminator.
size_t SkipSubBlocks(const std::string& b, size_t i) {
    while (i < b.size()) {
        const unsigned n = Byte(b, i);
        // A count byte is followed by that many data bytes. From i = 10, the bytes 02 AA BB 00
        // move i to 13 and then to 14, where the zero count ends the chain. On a truncated file
        // the result may lie past the end, which the caller's loop condition handles.
        i += 1 + n;
        if (n == 0) {
            break;
        }
    }
    return i;
}

// The decoder sizes a GIF from its frame descriptors, not only from the logical screen, and steps over bytes it
// does not know: so every place a frame may start is read, and the largest extent counts.
std::optional<PictureHeader> Gif(const std::string& b) {
    unsigned long w = Le16(b, 6), h = Le16(b, 8);
    // Six signature bytes and the seven-byte logical screen descriptor come first.
    size_t i = 13;
    if (Byte(b, 10) & 0x80) {
        // The low three bits give the colour table size: 7 means 256 entries, so 3 << 8 = 768
        // bytes are skipped.
        i += 3u << ((Byte(b, 10) & 7) + 1);
    }
    while (i < b.size()) {
        const unsigned c = Byte(b, i);
        if (c == 0x3B) { // trailer
            break;
        }
        if (c == 0x21) { // extension: label, then sub-blocks
            i = SkipSubBlocks(b, i + 2);
            continue;
        }
        if (c != 0x2C) { // not a block: the decoder steps over it
            ++i;
            continue;
        }
        const unsigned long left = Le16(b, i + 1), top = Le16(b, i + 3);
        // A frame 100 pixels wide at left 50 needs a width of 150, even if the screen declares
        // less.
        w = std::max(w, left + Le16(b, i + 5));
        h = std::max(h, top + Le16(b, i + 7));
        const unsigned flags = Byte(b, i + 9);
        // Steps over the separator and the nine descriptor bytes, to an optional local colour
        // table and then the image data.
        i += 10;
        if (flags & 0x80) {
            i += 3u << ((flags & 7) + 1);
        }
        i = SkipSubBlocks(b, i + 1); // the LZW code size, then the image data
    }
    return Sized("GIF", w, h);
}

// Area average over each target pixel's footprint, colours weighted by their alpha so that transparent pixels do
// not darken the edges.
void ScaleDown(engine::Picture& p, int maxSide) {
    if (p.width <= maxSide && p.height <= maxSide) {
        return;
    }
    // The longer side becomes maxSide and the other keeps the proportion: 3000x1500 with 1024
    // gives 1024x512. The lower limit of 1 below keeps a very thin picture, such as 4096x1, from
    // losing its short side.
    const double scale = static_cast<double>(maxSide) / std::max(p.width, p.height);
    const int w = std::max(1, static_cast<int>(p.width * scale + 0.5));
    const int h = std::max(1, static_cast<int>(p.height * scale + 0.5));
    std::vector<std::uint8_t> out(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        // Neighbouring footprints meet without gap or overlap: for 1500 rows shrunk to 512, row 0
        // averages source rows 0-1 and row 1 averages rows 2-4. The lower limit on y1 keeps a
        // footprint from being empty, so n below is not 0.
        const int y0 = static_cast<int>(static_cast<long long>(y) * p.height / h);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * p.height / h));
        for (int x = 0; x < w; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * p.width / w);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * p.width / w));
            std::uint64_t r = 0, g = 0, bl = 0, a = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* px = &p.rgba[(static_cast<size_t>(sy) * p.width + x0) * 4];
                for (int sx = x0; sx < x1; ++sx, px += 4) {
                    r += std::uint64_t{px[0]} * px[3];
                    g += std::uint64_t{px[1]} * px[3];
                    bl += std::uint64_t{px[2]} * px[3];
                    a += px[3];
                    ++n;
                }
            }
            std::uint8_t* o = &out[(static_cast<size_t>(y) * w + x) * 4];
            // Dividing by the alpha sum undoes the weighting: one opaque red pixel and one
            // transparent black one give red 255 with alpha 127. With no alpha at all the colour
            // stays at the zeros out was filled with.
            if (a > 0) {
                o[0] = static_cast<std::uint8_t>(r / a);
                o[1] = static_cast<std::uint8_t>(g / a);
                o[2] = static_cast<std::uint8_t>(bl / a);
            }
            o[3] = static_cast<std::uint8_t>(a / n);
        }
    }
    p.rgba = std::move(out);
    p.width = w;
    p.height = h;
}

} // namespace

std::optional<PictureHeader> ReadPictureHeader(const std::string& b) {
    // IHDR must be the first chunk; its width and height are big-endian at offsets 16 and 20.
    if (StartsWith(b, 0, "\x89PNG\r\n\x1a\n") && StartsWith(b, 12, "IHDR") && b.size() >= 24) {
        return Sized("PNG", Be32(b, 16), Be32(b, 20));
    }
    if (Byte(b, 0) == 0xFF && Byte(b, 1) == 0xD8) {
        return Jpeg(b);
    }
    if ((StartsWith(b, 0, "GIF87a") || StartsWith(b, 0, "GIF89a")) && b.size() >= 10) {
        return Gif(b);
    }
    if (StartsWith(b, 0, "RIFF") && StartsWith(b, 8, "WEBP") && b.size() >= 30) {
        if (StartsWith(b, 12, "VP8X")) {
            // The extended format stores the canvas size minus one in 24 bits a side.
            return Sized("WebP", Le24(b, 24) + 1ul, Le24(b, 27) + 1ul);
        }
        if (StartsWith(b, 12, "VP8L") && Byte(b, 20) == 0x2F) {
            // The lossless format packs two 14-bit fields after its signature byte, width minus
            // one in the lower bits and height minus one above it.
            const unsigned long bits =
                Byte(b, 21) | Byte(b, 22) << 8 | Byte(b, 23) << 16 | static_cast<unsigned long>(Byte(b, 24)) << 24;
            return Sized("WebP", (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
        }
        if (StartsWith(b, 12, "VP8 ") && Byte(b, 23) == 0x9D && Byte(b, 24) == 0x01 && Byte(b, 25) == 0x2A) {
            // The lossy format has a three-byte start code, then 14-bit sizes; the mask removes
            // the two scaling bits above them.
            return Sized("WebP", Le16(b, 26) & 0x3FFF, Le16(b, 28) & 0x3FFF);
        }
    }
    return std::nullopt;
}

engine::Result<engine::Picture> PrepareCrossPromoPicture(const std::string& bytes) {
    using engine::ErrorCode;
    const auto header = ReadPictureHeader(bytes);
    if (!header) {
        return engine::Error{ErrorCode::PictureUnknownFormat, "not a PNG, JPEG, GIF or WebP picture"};
    }
    // Checked before decoding, so memory for an oversized picture is not requested. It also
    // precedes the GIF test, so an oversized GIF is reported as too large.
    if (header->width > kMaxPictureSide || header->height > kMaxPictureSide) {
        return engine::Error{ErrorCode::PictureTooLarge,
                             std::string(header->format) + " of " + std::to_string(header->width) + "x" +
                                 std::to_string(header->height) + " pixels is larger than allowed"};
    }
    if (std::string_view(header->format) == "GIF") {
        // The drawing library's GIF decoder steps over bytes it does not know into frames no block walk reaches,
        // and fails badly on some (fuzzing found a frame of 65535x65535 that way, and a bad free).
        return engine::Error{ErrorCode::PictureRefusedFormat, "GIF pictures are not taken from the network"};
    }
    engine::Picture out;
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!engine::DecodePictureBytes(data, out) || out.width <= 0 || out.height <= 0) {
        return engine::Error{ErrorCode::PictureUndecodable,
                             "the picture does not decode" + (out.error.empty() ? std::string() : ": " + out.error)};
    }
    if (out.width > kMaxPictureSide || out.height > kMaxPictureSide) { // the header told less than the truth
        return engine::Error{ErrorCode::PictureTooLarge, "the picture decodes larger than allowed"};
    }
    ScaleDown(out, kShownPictureSide);
    return out;
}

CrossPromoSprite MakeCrossPromoSprite(const std::string& name, engine::Picture&& picture) {
    engine::RenderDevice* device = engine::CurrentRenderDevice();
    if (!device || picture.rgba.empty()) {
        return nullptr;
    }
    // Read before the pixels are moved out, because the texture and its size are passed in the
    // same call.
    const int w = picture.width, h = picture.height;
    const engine::TextureInfo info = device->AdoptTexture(std::move(picture.rgba), w, h);
    if (!info.id) {
        return nullptr;
    }
    auto sprite = engine::CreateSprite(info.id, info.width, info.height, 0.f, 0.f);
    // The reference gives const access, so the name is written through a cast before the sprite is
    // handed out.
    std::const_pointer_cast<engine::Sprite>(sprite)->path = name;
    return sprite;
}

engine::Result<CrossPromoSprite> DecodeCrossPromoPicture(const std::string& name, const std::string& bytes) {
    engine::Result<engine::Picture> picture = PrepareCrossPromoPicture(bytes);
    if (!picture) {
        return picture.error();
    }
    if (CrossPromoSprite sprite = MakeCrossPromoSprite(name, std::move(*picture))) {
        return sprite;
    }
    return engine::Error{engine::ErrorCode::PictureNoDevice, "no drawing device for the picture"};
}

std::optional<CrossPromoPictureInfo> DescribeCrossPromoPicture(const CrossPromoSprite& sprite) {
    if (!sprite) {
        return std::nullopt;
    }
    return CrossPromoPictureInfo{static_cast<int>(sprite->rectW), static_cast<int>(sprite->rectH), sprite->pivotX,
                                 sprite->pivotY};
}
