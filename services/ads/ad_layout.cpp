/*
 * Turns banner sizes, positions and the screen size into pixel rectangles, without keeping state.
 * Banner sizes are in points and pass through Scale, while the full-screen layout works in pixels
 * directly.
 */
#include "services/ads/ad_layout.h"

#include <algorithm>

namespace services::ads {

namespace {
float Scale(float dpi) {
    return (dpi > 0 ? dpi : 160.0f) / 160.0f;
}
} // namespace

// Takes 15 % of the height, held between 50 and 90: 400 points give 60, and 800 points would give
// 120 but are cut to 90.
float AdaptiveBannerHeight(float screenHeightPoints) {
    return std::clamp(screenHeightPoints * 0.15f, 50.0f, 90.0f);
}

PixelRect LayoutBanner(AdSize size, AdPosition position, int screenWidth, int screenHeight, float dpi) {
    float scale = Scale(dpi);
    float w = 0, h = 0;
    if (size.type == AdSize::Type::AnchoredAdaptive) {
        w = size.width == AdSize::FullWidth ? float(screenWidth) : size.width * scale;
        // The height rule works in points, so pixels are divided by the scale and multiplied back:
        // 1920 pixels at 320 dpi are 960 points, which give 90 points or 180 pixels.
        h = AdaptiveBannerHeight(screenHeight / scale) * scale;
    } else {
        w = size.width * scale;
        h = size.height * scale;
    }
    // Limiting the size before the positions are derived keeps right, bottom and the centres from
    // going negative.
    w = std::min(w, float(screenWidth));
    h = std::min(h, float(screenHeight));
    float left = 0, centreX = (screenWidth - w) / 2, right = screenWidth - w;
    float top = 0, centreY = (screenHeight - h) / 2, bottom = screenHeight - h;
    switch (position) {
    case AdPosition::Top:
        return {centreX, top, w, h};
    case AdPosition::Bottom:
        return {centreX, bottom, w, h};
    case AdPosition::TopLeft:
        return {left, top, w, h};
    case AdPosition::TopRight:
        return {right, top, w, h};
    case AdPosition::BottomLeft:
        return {left, bottom, w, h};
    case AdPosition::BottomRight:
        return {right, bottom, w, h};
    case AdPosition::Center:
        return {centreX, centreY, w, h};
    }
    return {centreX, bottom, w, h};
}

FullScreenLayout LayoutFullScreen(int screenWidth, int screenHeight) {
    FullScreenLayout layout;
    layout.ad = {0, 0, float(screenWidth), float(screenHeight)};
    // On 1080 by 1920 the side is 108 and the margin 27, so the button starts at x 945, y 27.
    float side = std::max(24.0f, std::min(screenWidth, screenHeight) * 0.1f);
    float margin = side * 0.25f;
    layout.closeButton = {screenWidth - side - margin, margin, side, side};
    return layout;
}

} // namespace services::ads
