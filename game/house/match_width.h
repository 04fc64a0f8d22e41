// Fits the camera on its own object once, on the first frame, so that `sceneWidth` world units fill the screen
// width on any aspect ratio. With `sceneHeight` set (a scene wider than any screen, such as the house), a screen
// on which that fit would show more than `sceneHeight` units above the banner (a tablet, a portrait phone) is
// fitted to the height instead: the scene's band fills the part of the screen above the banner, with no empty bands,
// and the view is narrower than `sceneWidth`. A screen without size leaves the camera as it is.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Camera;
template <class S> class StructBuilder;
} // namespace engine

class MatchWidth : public engine::Component {
public:
    float sceneWidth = 13;
    float sceneHeight = 0; // 0: fit the width only
    engine::Ref<engine::Camera> _camera;

    void Start() override;

    // Fits the camera now unless that has happened.
    void Fit();
    // Puts the camera so that the scene point `at` shows at the middle of the part of the screen above the banner
    // (the same as `at` itself unless the height is fitted). Fits the camera first if that has not happened yet.
    void Place(engine::Vec3 at);
    // World units across the screen once fitted.
    float VisibleWidth() const { return visibleWidth_; }

    static void Reflect(engine::StructBuilder<MatchWidth>& r);

private:
    void AdjustCamera();

    bool adjusted_ = false;
    float visibleWidth_ = 0;
    engine::Vec3 offset_{}, applied_{};
};
