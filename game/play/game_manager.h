// Holds the camera that play code measures screen positions against, refreshed from the scene's main camera at
// creation and after every scene load whenever the held one is empty or gone, and the once-per-run flag of the
// rating prompt. The first manager created registers itself as Instance; a later one stays idle.
#pragma once

#include "engine/core/component.h"
#include "engine/core/notification.h"

namespace engine {
class Camera;
template <class S> class StructBuilder;
} // namespace engine

class GameManager : public engine::Component {
public:
    static engine::Ref<GameManager> Instance;

    engine::Ref<engine::Camera> MainCamera;
    bool RateAsked = false;

    void Awake() override;
    void OnDestroy() override;

    static void Reflect(engine::StructBuilder<GameManager>& r);

private:
    void RefreshCamera();
    engine::ListenerToken sceneLoadedToken_ = 0;
};
