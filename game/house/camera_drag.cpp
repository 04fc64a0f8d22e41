/*
 * Scrolls the house camera sideways with tweens on its transform. Three sources move it: pointer
 * drags through OnDrag, the EventManager's edge events through DragLeft and DragRight, and
 * BringBack, which returns it from a limit. Awake decides whether the limits are already placed,
 * and Start and SetLimits between them run the first BringBack once they are. LetDragBackground
 * reaches the scroller through CameraDrag::Instance and does nothing while that is empty.
 */
#include "game/house/camera_drag.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/render/camera.h"
#include "game/play/event_manager.h"

engine::Ref<CameraDrag> CameraDrag::Instance;

void CameraDrag::Reflect(engine::StructBuilder<CameraDrag>& r) {
    r.Field("isDraggingBackground", &CameraDrag::isDraggingBackground)
        .Field("_camera", &CameraDrag::_camera)
        .Field("leftLimit", &CameraDrag::leftLimit)
        .Field("rightLimit", &CameraDrag::rightLimit);
}

void CameraDrag::Awake() {
    Instance = this;
    // Limits given by scene data count as placed; otherwise the house controller places them.
    limitsSet_ = leftLimit != 0 || rightLimit != 0;
}

void CameraDrag::OnEnable() {
    EventManager* events = EventManager::Instance.Get();
    if (!events)
        return;
    // Remembers which manager holds the tokens, so that OnDisable unsubscribes from this one even
    // if EventManager::Instance has changed by then.
    listenedTo_ = events;
    leftToken_ = events->ItemDragLeft.Subscribe([this] { DragLeft(); });
    rightToken_ = events->ItemDragRight.Subscribe([this] { DragRight(); });
}

void CameraDrag::OnDisable() {
    if (EventManager* events = listenedTo_.Get()) {
        events->ItemDragLeft.Unsubscribe(leftToken_);
        events->ItemDragRight.Unsubscribe(rightToken_);
    }
    listenedTo_.Reset();
    leftToken_ = rightToken_ = 0;
}

// Unplaced limits are both 0, and BringBack would then pull a camera at x = 5 to -1, so it is put
// off until SetLimits.
void CameraDrag::Start() {
    if (limitsSet_)
        BringBack();
    else
        bringBackPending_ = true;
}

void CameraDrag::SetLimits(float left, float right) {
    rightLimit = right;
    leftLimit = left;
    limitsSet_ = true;
    if (bringBackPending_) {
        bringBackPending_ = false;
        BringBack();
    }
}

float CameraDrag::CameraX() const {
    return _camera->GetTransform().Position().x;
}

// Besides answering, this claims the scroll for the asking finger when no other holds it. The
// carried-item test comes first, so a refused finger claims nothing.
bool CameraDrag::MayScrollWith(int pointerId) {
    if (EventManager::Instance && EventManager::Instance->DragsInProgress() > 0)
        return false;
    // A finger that lifted without a drag end here (one handed on by LetDragBackground) frees the scroll.
    if (scrollPointer_ >= 0 && !engine::Pointers::IsDown(scrollPointer_))
        scrollPointer_ = -1;
    if (scrollPointer_ < 0)
        scrollPointer_ = pointerId;
    return scrollPointer_ == pointerId;
}

void CameraDrag::OnBeginDrag(engine::PointerEventData& eventData) {
    dragOrigin = eventData.pointerCurrentRaycast.worldPosition.XY();
}

void CameraDrag::OnDrag(engine::PointerEventData& eventData) {
    if (!MayScrollWith(eventData.pointerId))
        return;
    _bringBackTween.Kill();
    if (!_camera)
        return;
    const float x = CameraX();
    // Past a limit, further steps are refused until BringBack has returned the camera. Exactly on
    // a limit still scrolls.
    if (x < leftLimit || x > rightLimit)
        return;
    // The camera moves against the finger: a delta of 50 gives 50 * -0.02 = -1 unit, and the clamp
    // caps one event at 2 units.
    const float moved = std::clamp(eventData.delta.x, -100.0f, 100.0f);
    engine::TweenBlendablePosition(_camera->GetTransform(), engine::Vec3(moved * -0.02f, 0, 0), 1.0f)
        .SetEase(engine::Ease::OutQuint);
}

void CameraDrag::OnEndDrag(engine::PointerEventData& eventData) {
    if (scrollPointer_ == eventData.pointerId)
        scrollPointer_ = -1;
    BringBack();
}

void CameraDrag::BringBack() {
    if (!_camera)
        return;
    engine::Transform& t = _camera->GetTransform();
    // The target lies one unit inside: with leftLimit -10, a camera at -10.5 glides to -9, where
    // OnDrag accepts steps again.
    if (CameraX() <= leftLimit)
        _bringBackTween = engine::TweenPositionX(t, leftLimit + 1, 0.5f);
    if (CameraX() >= rightLimit)
        _bringBackTween = engine::TweenPositionX(t, rightLimit - 1, 0.5f);
}

void CameraDrag::DragRight() {
    // The target is relative, 2 units on from where the camera is now, and the limit is tested
    // before the move, not after it.
    if (_camera && CameraX() <= rightLimit)
        _dragItemBorder = engine::TweenPositionX(_camera->GetTransform(), 2, 0.5f).SetRelative();
}

void CameraDrag::DragLeft() {
    if (_camera && CameraX() >= leftLimit)
        _dragItemBorder = engine::TweenPositionX(_camera->GetTransform(), -2, 0.5f).SetRelative();
}

void LetDragBackground::OnBeginDrag(engine::PointerEventData& eventData) {
    eventData.eligibleForClick = false;
    if (CameraDrag* scroller = CameraDrag::Instance.Get())
        scroller->dragOrigin = eventData.pointerCurrentRaycast.worldPosition.XY();
}

void LetDragBackground::OnDrag(engine::PointerEventData& eventData) {
    if (CameraDrag* scroller = CameraDrag::Instance.Get())
        scroller->OnDrag(eventData);
}
