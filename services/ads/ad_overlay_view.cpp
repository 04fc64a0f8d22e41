/*
 * Passes each frame's draw list to PaintAdOverlay with the render target's size; without a service
 * it adds nothing.
 */
#include "services/ads/ad_overlay_view.h"

#include "engine/platform/screen.h"
#include "services/ads/ad_overlay.h"

namespace services::ads {

void AdOverlayView::Emit(engine::EmitContext& ctx) {
    if (!service_)
        return;
    OverlayScreen screen{static_cast<int>(ctx.targetW), static_cast<int>(ctx.targetH), engine::Screen::Dpi()};
    PaintAdOverlay(*service_, screen, ctx.list);
}

} // namespace services::ads
