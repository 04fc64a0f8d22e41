/*
 * Tests a click against the layout the drawing uses, so button and click area coincide when both
 * get the same screen size.
 */
#include "services/ads/ad_overlay_click.h"

#include "services/ads/ad_layout.h"

namespace services::ads {

bool ClickAdOverlay(AdService& service, const OverlayScreen& screen, float x, float y) {
    if (!service.FullScreenShown())
        return false;
    FullScreenLayout layout = LayoutFullScreen(screen.width, screen.height);
    if (layout.closeButton.Contains(x, y))
        service.CloseFullScreen();
    return true;
}

} // namespace services::ads
