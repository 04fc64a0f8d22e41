// The house scroller: background drags move the camera sideways (clamped steps, blendable so steps add up) while
// the camera is inside [leftLimit, rightLimit]; a held item at a screen edge nudges it by 2 units; a drag end on
// the scroller brings a camera at or past a limit one unit back inside. The first-frame bring-back waits until the
// limits are placed (SetLimits, or non-zero limits from scene data). LetDragBackground hands its drags on to it.
// One finger scrolls at a time (the first on the background; others are ignored until it lifts), and none while any
// finger carries an item: a resting hand must not throw the carried item off screen. Edge zones still scroll.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/notification.h"
#include "engine/core/pointer_events.h"
#include "engine/tween/tween.h"

namespace engine {
class Camera;
template <class S> class StructBuilder;
} // namespace engine

class EventManager;

class CameraDrag : public engine::Component,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
public:
    static engine::Ref<CameraDrag> Instance;

    bool isDraggingBackground = false;
    engine::Ref<engine::Camera> _camera;
    engine::Vec2 dragOrigin{};
    engine::TweenHandle scrollTween;
    float leftLimit = 0;
    float rightLimit = 0;
    engine::TweenHandle _dragItemBorder;
    engine::TweenHandle _bringBackTween;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    // Writes rightLimit, then leftLimit; runs a first-frame bring-back that was waiting for them.
    void SetLimits(float left, float right);
    bool LimitsSet() const { return limitsSet_; }

    static void Reflect(engine::StructBuilder<CameraDrag>& r);

private:
    void DragLeft();
    void DragRight();
    void BringBack();
    float CameraX() const;
    bool MayScrollWith(int pointerId);

    engine::Ref<EventManager> listenedTo_;
    engine::ListenerToken leftToken_ = 0, rightToken_ = 0;
    bool limitsSet_ = false;
    bool bringBackPending_ = false;
    int scrollPointer_ = -1; // the finger that scrolls the background, or -1
};

// A drag that starts here scrolls the house like a background drag, never clicks this object, and never brings
// the camera back.
class LetDragBackground : public engine::Component, public engine::IBeginDragHandler, public engine::IDragHandler {
public:
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
};
