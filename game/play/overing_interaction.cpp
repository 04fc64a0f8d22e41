#include "game/play/overing_interaction.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/input/pointer_dispatch.h"
#include "game/play/interaction_tags.h"

namespace {
constexpr double kEventDelay = 0.1;
}

bool OveringInteraction::HasTag(const InteractionsTags* other) const {
    const InteractionsTags* own = GetComponent<InteractionsTags>();
    if (!own)
        return true;
    if (!other)
        return false;
    return std::any_of(own->Tags.begin(), own->Tags.end(), [other](InteractionTag t) { return other->Contains(t); });
}

bool OveringInteraction::Accepts(const engine::SceneObject& dragged) const {
    return HasTag(dragged.GetComponent<InteractionsTags>());
}

void OveringInteraction::OnDisable() {
    // The engine stops the routines with the object; a zone switched off holds nothing when it comes back.
    ObjectDraggedIn.Reset();
    HoldRoutine = {};
}

void OveringInteraction::OnPointerEnter(engine::PointerEventData& eventData) {
    engine::SceneObject* dragged = eventData.pointerDrag.Get();
    if (!dragged || dragged == ObjectDraggedIn.Get() || !Accepts(*dragged))
        return;
    engine::Log("Enter" + dragged->Name());
    ObjectDraggedIn = dragged;
    holdPointer_ = eventData.pointerId;
    StartRoutine(InvokeDelayer(&OnDragEnter));
    StopHold();
    HoldRoutine = StartRoutine(OnHoldRoutine());
}

void OveringInteraction::OnPointerExit(engine::PointerEventData& eventData) {
    engine::SceneObject* dragged = eventData.pointerDrag.Get();
    if (!dragged || dragged != ObjectDraggedIn.Get() || !Accepts(*dragged))
        return;
    engine::Log("Exit " + dragged->Name());
    ObjectDraggedIn.Reset();
    StartRoutine(InvokeDelayer(&OnDragExit));
    StopHold();
}

void OveringInteraction::OnDrop(engine::PointerEventData& eventData) {
    engine::Log(eventData.ToString());
    engine::SceneObject* dragged = eventData.pointerDrag.Get();
    if (!dragged || !Accepts(*dragged))
        return;
    StopHold();
    // The drag ends here and the pointer's exit that follows names no dragged object: without this the object
    // would count as inside for good and its next entry would be ignored.
    if (dragged == ObjectDraggedIn.Get())
        ObjectDraggedIn.Reset();
    OnDropEvent.Invoke();
}

void OveringInteraction::StopHold() {
    if (HoldRoutine)
        StopRoutine(HoldRoutine);
    HoldRoutine = {};
}

bool OveringInteraction::StillDragged() const {
    const engine::PointerDispatch* dispatch = engine::PointerDispatch::Current();
    const engine::PointerEventData* p = dispatch ? dispatch->Pointer(holdPointer_) : nullptr;
    return p && p->dragging && ObjectDraggedIn && p->pointerDrag.Get() == ObjectDraggedIn.Get();
}

engine::Routine OveringInteraction::InvokeDelayer(engine::BoundEvent<>* event) {
    co_await engine::Wait(kEventDelay);
    event->Invoke();
}

engine::Routine OveringInteraction::OnHoldRoutine() {
    for (;;) {
        OnHold.Invoke();
        co_await engine::NextFrame();
        // A drag that ended without an exit or a drop here (released over something else on top) ends the hold.
        if (!StillDragged()) {
            ObjectDraggedIn.Reset();
            HoldRoutine = {};
            co_return;
        }
    }
}

void OveringInteraction::Reflect(engine::StructBuilder<OveringInteraction>& r) {
    r.Field("OnDragEnter", &OveringInteraction::OnDragEnter)
        .Field("OnDragExit", &OveringInteraction::OnDragExit)
        .Field("OnDrop", &OveringInteraction::OnDropEvent)
        .Field("OnHold", &OveringInteraction::OnHold);
}
