/*
 * The pointer overload and SetPositionOf both reduce their input to a 2D point and pass it to
 * SetPosition(Vec2, bool), so the camera lookup and the clamp happen in one place.
 */
#include "game/play/position_controller.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/camera.h"
#include "game/play/game_manager.h"
#include "game/play/view_band.h"

using engine::Vec3;

void PositionController::Awake() {
    // A camera given in scene data stays; otherwise the manager's.
    if (!_camera && GameManager::Instance)
        _camera = GameManager::Instance->MainCamera;
}

void PositionController::SetPosition(const engine::PointerEventData& eventData) {
    SetPosition(eventData.pointerCurrentRaycast.worldPosition.XY(), true);
}

void PositionController::SetPosition(engine::Vec2 position, bool lerp) {
    // The target lies at z = 0 whatever depth the object had, and the clamp leaves z as it is.
    Vec3 target(position.x, position.y, 0);
    // The manager's camera may have been set after this controller was created.
    if (!_camera && GameManager::Instance)
        _camera = GameManager::Instance->MainCamera;
    // Without a camera the target is used unclamped.
    if (_camera)
        target = ClampToViewBand(*_camera, target);
    if (lerp)
        goToTwee = engine::TweenPosition(GetTransform(), target, 0.2f);
    else
        GetTransform().SetPosition(target);
}

void PositionController::SetPositionOf(engine::SceneObject* target) {
    // A null target leaves the object where it is.
    if (target)
        SetPosition(target->GetTransform().Position().XY(), true);
}

void PositionController::Reflect(engine::StructBuilder<PositionController>& r) {
    r.Field("_camera", &PositionController::_camera).Op("SetPosition", &PositionController::SetPositionOf);
}
