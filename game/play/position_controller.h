// Moves its object to a pointer's or a given world point, clamped to the view band (10-90 % of the width,
// 15-90 % of the height of GameManager's camera), by a 0.2 s tween or at once. Wired through bound events.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/pointer_events.h"
#include "engine/tween/tween.h"

namespace engine {
class Camera;
template <class S> class StructBuilder;
} // namespace engine

class PositionController : public engine::Component {
public:
    engine::TweenHandle goToTwee;
    engine::Ref<engine::Camera> _camera;

    void Awake() override;

    void SetPosition(const engine::PointerEventData& eventData);
    void SetPosition(engine::Vec2 position, bool lerp);
    // For bound events: a tweened move to where `target` stands (clamped like the others).
    void SetPositionOf(engine::SceneObject* target);

    static void Reflect(engine::StructBuilder<PositionController>& r);
};
