// A drop zone: reacts while a dragged object is over its collider. An accepted object coming in is logged
// ("Enter" + name), starts OnHold at once and every frame after, and fires OnDragEnter 0.1 s later; leaving is
// logged ("Exit " + name), stops the hold and fires OnDragExit 0.1 s later; a release over the zone stops the hold
// and fires OnDrop at once. Filter: a zone without InteractionsTags accepts everything, one with tags accepts
// objects sharing a tag (an empty list accepts nothing). A drop clears the object inside, so it can come in again;
// the hold also ends (silently) once the object inside is no longer being dragged.
#pragma once

#include "engine/core/component.h"
#include "engine/events/bound_event.h"
#include "engine/input/pointer_events.h"

namespace engine {
template <class S> class StructBuilder;
}

class InteractionsTags;

class OveringInteraction : public engine::Component,
                           public engine::IPointerEnterHandler,
                           public engine::IPointerExitHandler,
                           public engine::IDropHandler {
public:
    engine::BoundEvent<> OnDragEnter;
    engine::BoundEvent<> OnDragExit;
    engine::BoundEvent<> OnDropEvent; // scene key "OnDrop" (the drop handler takes the name)
    engine::BoundEvent<> OnHold;
    engine::Ref<engine::SceneObject> ObjectDraggedIn;
    engine::RoutineHandle HoldRoutine;

    void OnPointerEnter(engine::PointerEventData& eventData) override;
    void OnPointerExit(engine::PointerEventData& eventData) override;
    void OnDrop(engine::PointerEventData& eventData) override;

    static void Reflect(engine::StructBuilder<OveringInteraction>& r);

private:
    bool HasTag(const InteractionsTags* interactionTagsComponent) const;
    bool Accepts(const engine::SceneObject& dragged) const;
    void StopHold();
    bool StillDragged() const;
    engine::Routine InvokeDelayer(engine::BoundEvent<>* event);
    engine::Routine OnHoldRoutine();

    int holdPointer_ = -1;
};
