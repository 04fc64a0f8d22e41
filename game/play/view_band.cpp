/*
 * Converts four viewport fractions to world edges and clamps the point between them; std::clamp
 * needs left <= right and bottom <= top, so the camera's view must not be mirrored.
 */
#include "game/play/view_band.h"

#include <algorithm>

#include "engine/render/camera.h"

engine::Vec3 ClampToViewBand(const engine::Camera& camera, engine::Vec3 point) {
    using engine::Vec3;
    const float left = camera.ViewportToWorldPoint(Vec3(0.1f, 0, 0)).x;
    const float right = camera.ViewportToWorldPoint(Vec3(0.9f, 0, 0)).x;
    const float bottom = camera.ViewportToWorldPoint(Vec3(0, 0.15f, 0)).y;
    const float top = camera.ViewportToWorldPoint(Vec3(0, 0.9f, 0)).y;
    point.x = std::clamp(point.x, left, right);
    point.y = std::clamp(point.y, bottom, top);
    return point;
}
