// Limits on a content picture, checked where its bytes are read and decoded: a file of at most
// kMaxPictureFileBytes, at most kMaxPictureSide pixels a side and kMaxPicturePixels in all. The header of a PNG or
// GIF and the size attributes of an SVG are checked before decoding, every picture's pixels after it, so neither a
// huge drawing nor a small file that unpacks into gigabytes stalls the load; the caller logs the reason and draws
// its placeholder.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine {

constexpr int kMaxPictureSide = 8192;
constexpr long long kMaxPicturePixels = 4096ll * 4096ll;

// False (with the reason) when the encoded picture is too large to decode; svgWidth/svgHeight are the size an SVG
// is to be drawn at (0 for its own size).
bool PictureBytesWithinLimits(std::span<const std::uint8_t> bytes, bool svg, int svgWidth, int svgHeight,
                              std::string& error);
// False (with the reason) when decoded pixels exceed the limits.
bool PictureSizeWithinLimits(long long width, long long height, std::string& error);

} // namespace engine
