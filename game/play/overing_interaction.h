// A drop zone. An accepted dragged object coming in is logged ("Enter" + name), runs OnHold at once and every frame
// after, and fires OnDragEnter 0.1 s later; leaving is logged ("Exit " + name), ends the hold and fires OnDragExit
// 0.1 s later; a release over the zone ends the hold and fires OnDrop. No InteractionsTags: accepts all; tags: accepts
// objects sharing one (an empty list: none). A drop, or the end of the object's drag, empties the zone and ends the
// hold, so the object can come in again.
#pragma once

#include "engine/core/bound_event.h"
#include "engine/core/component.h"
#include "engine/core/pointer_events.h"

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

    void OnDisable() override;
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
