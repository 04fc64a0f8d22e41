/*
 * Decides from a picture's first bytes whether it is small enough to be decoded.
 * PictureBytesWithinLimits checks the file's length, finds the pixel size in a PNG, GIF or SVG
 * header and passes it to PictureSizeWithinLimits, which compares it with the limits and words the
 * error. Nothing is kept between calls, and `error` is written only when the answer is false.
 */
#include "engine/render/picture_limits.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "engine/data/file_io.h"

namespace engine {
namespace {

// Each byte is widened before shifting, since a byte of 0x80 or more shifted by 24 would overflow
// a plain int. The bytes 00 00 10 00 give 4096. The caller makes sure that four bytes exist at
// `at`.
std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The number an SVG's root gives for `attribute` ("width", "height"), or for the viewBox's width and height; -1
// when it gives none (the decoder then falls back to a small default).
double SvgNumber(std::string_view head, std::string_view attribute, int viewBoxIndex) {
    // Only the root's opening tag is searched, so sizes on inner shapes are not picked up.
    const std::size_t root = head.find("<svg");
    if (root == std::string_view::npos)
        return -1;
    const std::size_t end = head.find('>', root);
    const std::string_view tag = head.substr(root, end == std::string_view::npos ? head.size() - root : end - root);
    for (std::size_t at = tag.find(attribute); at != std::string_view::npos; at = tag.find(attribute, at + 1)) {
        // Never reads before the tag, which begins with "<svg" and so cannot match at 0. Requiring
        // white space in front rejects "stroke-width" when looking for "width".
        const char before = tag[at - 1];
        std::size_t q = at + attribute.size();
        if ((before != ' ' && before != '\t' && before != '\n' && before != '\r') || q >= tag.size() || tag[q] != '=')
            continue;
        ++q;
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\''))
            continue;
        std::string value(tag.substr(q + 1, tag.find(tag[q], q + 1) - q - 1));
        const char* p = value.c_str();
        // Skips ahead to the number wanted: viewBox="0 0 640 480" gives 640 for index 2 and 480
        // for index 3. strtod stops at a unit, so "24px" reads as 24.
        for (int i = 0; i <= viewBoxIndex; ++i) {
            char* stop = nullptr;
            const double v = std::strtod(p, &stop);
            if (stop == p)
                return -1;
            if (i == viewBoxIndex)
                return v;
            p = stop;
            while (*p == ' ' || *p == ',')
                ++p;
        }
    }
    return -1;
}

} // namespace

bool PictureSizeWithinLimits(long long width, long long height, std::string& error) {
    // The sides are compared first, so the product cannot overflow. 8192x2048 just passes with
    // 16777216 pixels, while 8192x8192 fails on the total.
    if (width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels)
        return true;
    error = "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels is larger than the " +
            std::to_string(kMaxPictureSide) + " a side and " + std::to_string(kMaxPicturePixels) + " pixels allowed";
    return false;
}

bool PictureBytesWithinLimits(std::span<const std::uint8_t> b, bool svg, int svgWidth, int svgHeight,
                              std::string& error) {
    if (b.size() > kMaxPictureFileBytes) {
        error = "a picture file of " + std::to_string(b.size()) + " bytes is larger than the " +
                std::to_string(kMaxPictureFileBytes) + " allowed";
        return false;
    }
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() >= 24 && std::equal(png, png + 8, b.begin()))
        return PictureSizeWithinLimits(Be32(b, 16), Be32(b, 20), error);
    // GIF stores both sides as 16-bit numbers, low byte first: 0x40 0x01 is 320.
    if (b.size() >= 10 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
        return PictureSizeWithinLimits(b[6] | b[7] << 8, b[8] | b[9] << 8, error);
    if (svg) {
        if (svgWidth > 0 && svgHeight > 0)
            return PictureSizeWithinLimits(svgWidth, svgHeight, error);
        const std::string_view head(reinterpret_cast<const char*>(b.data()), std::min<std::size_t>(b.size(), 8192));
        double w = SvgNumber(head, "width", 0), h = SvgNumber(head, "height", 0);
        // If either side is missing, both come from the viewBox, so that width and height are not
        // mixed from two sources.
        if (w < 0 || h < 0) {
            w = SvgNumber(head, "viewBox", 2);
            h = SvgNumber(head, "viewBox", 3);
        }
        if (w > 0 && h > 0) // clamped first: a side of 1e300 must not overflow the conversion
            return PictureSizeWithinLimits(static_cast<long long>(std::min(w, 1e9)),
                                           static_cast<long long>(std::min(h, 1e9)), error);
    }
    // Also reached when no size was found, so true means only that nothing here exceeded a limit.
    return true;
}

} // namespace engine
