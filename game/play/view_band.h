// The band of the view that moved objects are kept in: 10-90 % of the width and 15-90 % of the height of a
// camera's viewport, in world units.
#pragma once

#include "engine/core/math.h"

namespace engine {
class Camera;
} // namespace engine

// `point` with x and y clamped into `camera`'s view band; z is kept.
engine::Vec3 ClampToViewBand(const engine::Camera& camera, engine::Vec3 point);
