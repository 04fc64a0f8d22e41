// Where the desktop draws what the ad service shows: a banner strip at its position and size, and a full-screen
// overlay with a close button in its top-right corner. Pixels with the origin at the top left, y down.
// Pure functions; a density of 0 or less counts as the baseline 160 dpi.
#pragma once

#include "services/ads/ad_types.h"

namespace services::ads {

struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Height in points of an anchored adaptive banner on a screen of this height in points.
float AdaptiveBannerHeight(float screenHeightPoints);

PixelRect LayoutBanner(AdSize size, AdPosition position, int screenWidth, int screenHeight, float dpi);

struct FullScreenLayout {
    PixelRect ad;
    PixelRect closeButton;
};
FullScreenLayout LayoutFullScreen(int screenWidth, int screenHeight);

} // namespace services::ads
