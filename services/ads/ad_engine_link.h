// Links the ad service stand-in to a running engine as a phone's system would: a full-screen ad (or a tapped
// banner) pauses the application and gives it back by pushing pause and resume into the input queue, the
// overlay is drawn over every frame (a persistent "AdOverlay" object), and it takes the pointer before the game:
// while a full-screen ad is shown no press, move or release reaches the game, and a press on its close button
// closes the shown ad. Per world; a later call only swaps the service. Pointer positions (origin bottom left) map to
// the overlay's pixels through the screen size.
#pragma once

#include "services/ads/ad_service.h"

#include <memory>

namespace engine {
class World;
}

namespace services::ads {

void LinkAdServiceToEngine(engine::World& world, std::shared_ptr<AdService> service);

} // namespace services::ads
