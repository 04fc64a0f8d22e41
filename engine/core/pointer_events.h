// Pointer event data and the opt-in handler interfaces. A component receives an event by also deriving from the
// interface (class Draggable : public Component, public IPointerDownHandler, ...). Every component of an object
// and every event of one press share the pointer's single PointerEventData, so a flag one handler clears (say
// eligibleForClick) is seen by all. Positions are screen pixels, origin at the bottom left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {

struct RaycastResult {
    Ref<SceneObject> gameObject; // what lies under the pointer (UI element or collider's object); empty if nothing
    Ref<Component> collider;     // the world collider hit (a Collider2D); empty for UI hits
    Vec3 worldPosition{};        // world point under the pointer (z = 0), also when nothing was hit
    Vec2 screenPosition{};
    float distance = 0.0f; // depth in front of the camera
    int sortingLayer = 0;
    int sortingOrder = 0;
    bool isUi = false;
    bool IsValid() const { return static_cast<bool>(gameObject); }
    SceneObject* Object() const { return gameObject.Get(); }
};

class PointerEventData {
public:
    int pointerId = 0;
    Vec2 position{};
    Vec2 delta{}; // since the previous event of this pointer
    Vec2 pressPosition{};
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Ref<SceneObject> pointerEnter;    // innermost hovered object
    Ref<SceneObject> pointerPress;    // object that took the press (or the click handler) until release
    Ref<SceneObject> rawPointerPress; // object hit at the press, handler or not
    Ref<SceneObject> lastPress;
    Ref<SceneObject> pointerDrag; // object being dragged; empty until the drag has started
    std::vector<Ref<SceneObject>> hovered;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    // Collider query groups this pointer's hits leave out until its release (a carried item can let the pointer
    // see through other items to what lies under them, while other pointers still hit them).
    std::uint32_t hitExcludeGroups = 0;
    int clickCount = 0;
    double clickTime = 0.0;

    bool IsPointerMoving() const { return delta.x != 0.0f || delta.y != 0.0f; }
    // One line for logs: id, positions, flags, the objects involved and the current hit.
    std::string ToString() const;
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
struct IDropHandler {
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& eventData) = 0;
};

} // namespace engine
