// Fits the camera on its own object once, on the first frame, so that `sceneWidth` world units fill the screen
// width on any aspect ratio. A screen without size leaves the camera as it is.
#pragma once

#include "engine/core/component.h"

namespace engine {
class Camera;
template <class S> class StructBuilder;
} // namespace engine

class MatchWidth : public engine::Component {
public:
    float sceneWidth = 13;
    engine::Ref<engine::Camera> _camera;

    void Start() override;

    static void Reflect(engine::StructBuilder<MatchWidth>& r);

private:
    void AdjustCamera();
};
