// Links the ad service stand-in to a running engine as a phone's system would: a full-screen ad (or a tapped
// banner) pauses the application and gives it back by pushing pause and resume into the input queue, and a
// press on the overlay's close button closes the shown ad. Link once per world; a later call only swaps the
// service. The world's screen size maps pointer positions (origin bottom left) to the overlay's pixels.
#pragma once

#include "services/ads/ad_service.h"

#include <memory>

namespace engine {
class World;
}

namespace services::ads {

void LinkAdServiceToEngine(engine::World& world, std::shared_ptr<AdService> service);

} // namespace services::ads
