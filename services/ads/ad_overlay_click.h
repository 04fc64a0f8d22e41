// The overlay's input side, apart from its drawing so that it needs no drawing headers: the screen it is laid
// out on, and what a click on it does.
#pragma once

#include "services/ads/ad_service.h"

namespace services::ads {

struct OverlayScreen {
    int width = 0, height = 0; // pixels
    float dpi = 0;
};

// A click at (x, y), pixels from the top left: true when a full-screen ad is shown, which takes every click; a
// click on its close button closes it.
bool ClickAdOverlay(AdService& service, const OverlayScreen& screen, float x, float y);

} // namespace services::ads
