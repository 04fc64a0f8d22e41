// The desktop face of the ad service stand-in: paints what the service shows into a draw list, above everything
// else (a full-screen ad as a card over a dimmed screen with a close button at the top right; each banner as a
// strip at its position and size), and turns a click on the close button into the service's close.
// Main thread only; it reads the service's snapshot each call, so it never sees half an update.
#pragma once

#include "engine/render/draw_list.h"
#include "services/ads/ad_layout.h"
#include "services/ads/ad_overlay_click.h"
#include "services/ads/ad_service.h"

namespace services::ads {

// The draw pass the overlay uses: after the world and every canvas.
inline constexpr int kAdOverlayPass = 1000;

// Appends the overlay's quads and texts; returns how many items it added.
size_t PaintAdOverlay(const AdService& service, const OverlayScreen& screen, engine::DrawList& list);

} // namespace services::ads
