// Carries what is dropped onto it to the other storey: a character or item let go over the stairs' arrow comes
// out at `arrival` (a placeholder on the other storey) and falls onto the floor there, OnCarry runs (scene data
// shows that storey) and the view moves sideways to the arrival. The move happens the frame after the drop, once
// the object's own drag end has placed it.
#pragma once

#include "engine/core/bound_event.h"
#include "engine/core/component.h"
#include "engine/core/pointer_events.h"

namespace engine {
template <class S> class StructBuilder;
}

class CarryToStorey : public engine::Component, public engine::IDropHandler {
public:
    engine::Ref<engine::SceneObject> storey; // the root the carried object goes under
    engine::Ref<engine::Transform> arrival;  // where it comes out
    engine::BoundEvent<> OnCarry;

    void OnDrop(engine::PointerEventData& eventData) override;

    static void Reflect(engine::StructBuilder<CarryToStorey>& r);

private:
    engine::Routine Carry(engine::Ref<engine::SceneObject> carried);
};
