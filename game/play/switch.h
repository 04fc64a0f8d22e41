// A two-state prop: each tap flips the state and runs the new state's event with its click (the default click
// when it has none); taps while its own Draggable is carried are ignored. Every enable re-runs the current state's
// event silently, so the scene shows the state the switch is in. SwitchState(1) selects the second state, -1 flips,
// anything else selects the first; it plays the click and does not look at dragging.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/bound_event.h"
#include "engine/core/component.h"
#include "engine/core/pointer_events.h"
#include "engine/data/assets.h"

namespace engine {
template <class S> class StructBuilder;
}

class Draggable;

class Switch : public engine::Component, public engine::IPointerClickHandler {
public:
    engine::BoundEvent<> State1;
    engine::BoundEvent<> State2;
    engine::AssetRef<engine::AudioClip> click1Clip;
    engine::AssetRef<engine::AudioClip> click2Clip;
    bool currentState = false;
    bool lockState = false;
    engine::Ref<Draggable> _draggableFamiliar;
    bool isDragging = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(engine::PointerEventData& eventData) override;

    void SwitchState(int state);
    void LockState(bool islock);
    // The saved state and lock, put back silently (the state's event runs now if enabled, else on enable).
    void Restore(bool state, bool lock);

    static void Reflect(engine::StructBuilder<Switch>& r);

private:
    void InvokeCurrentState(bool silent);
    void StartDragging() { isDragging = true; }
    void StopDragging() { isDragging = false; }

    engine::Ref<Draggable> listenedTo_;
    engine::ListenerToken beginToken_ = 0, endToken_ = 0;
};
