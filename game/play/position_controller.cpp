#include "game/play/position_controller.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/camera.h"
#include "game/play/game_manager.h"

using engine::Vec3;

void PositionController::Awake() {
    if (GameManager::Instance)
        _camera = GameManager::Instance->MainCamera;
}

void PositionController::SetPosition(const engine::PointerEventData& eventData) {
    SetPosition(eventData.pointerCurrentRaycast.worldPosition.XY(), true);
}

void PositionController::SetPosition(engine::Vec2 position, bool lerp) {
    Vec3 target(position.x, position.y, 0);
    // The manager's camera may have been set after this controller was created.
    if (!_camera && GameManager::Instance)
        _camera = GameManager::Instance->MainCamera;
    if (_camera) {
        const float left = _camera->ViewportToWorldPoint(Vec3(0.1f, 0, 0)).x;
        const float right = _camera->ViewportToWorldPoint(Vec3(0.9f, 0, 0)).x;
        const float bottom = _camera->ViewportToWorldPoint(Vec3(0, 0.15f, 0)).y;
        const float top = _camera->ViewportToWorldPoint(Vec3(0, 0.9f, 0)).y;
        target.x = std::clamp(target.x, left, right);
        target.y = std::clamp(target.y, bottom, top);
    }
    if (lerp)
        goToTwee = engine::TweenPosition(GetTransform(), target, 0.2f);
    else
        GetTransform().SetPosition(target);
}

void PositionController::Reflect(engine::StructBuilder<PositionController>&) {}
