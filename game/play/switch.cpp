/*
 * Keeps a two-state value and makes the scene follow it by running State1 or State2 through
 * InvokeCurrentState. Taps and SwitchState run the event with sound, while enabling and Restore
 * run it silently. Drag listeners added in OnEnable and removed in OnDisable keep isDragging up to
 * date for the tap handler.
 */
#include "game/play/switch.h"

#include "engine/data/reflection.h"
#include "game/play/audio_manager.h"
#include "game/play/draggable.h"
#include "game/play/house_changes.h"

void Switch::Awake() {
    _draggableFamiliar = GetComponent<Draggable>();
}

void Switch::OnEnable() {
    if (Draggable* d = _draggableFamiliar.Get()) {
        // Remembered with the tokens so that OnDisable can undo exactly these two registrations;
        // the listeners capture this.
        listenedTo_ = d;
        beginToken_ = d->DragEvents.onBeginDrag.AddListener([this] { StartDragging(); });
        endToken_ = d->DragEvents.onEndDrag.AddListener([this] { StopDragging(); });
    }
    InvokeCurrentState(true);
}

void Switch::OnDisable() {
    // Removed from the Draggable the listeners went to, even if the field was changed meanwhile.
    if (Draggable* d = listenedTo_.Get()) {
        d->DragEvents.onBeginDrag.RemoveListener(beginToken_);
        d->DragEvents.onEndDrag.RemoveListener(endToken_);
    }
    listenedTo_.Reset();
}

void Switch::OnPointerClick(engine::PointerEventData&) {
    if (isDragging)
        return;
    // The lock is off while the state's event runs and takes the new state afterwards, so a tap to
    // the second state ends locked and a tap back ends unlocked. The later write also replaces a
    // lock that a listener set during the event.
    lockState = false;
    currentState = !currentState;
    InvokeCurrentState(false);
    lockState = currentState;
    HouseChanges::Mark();
}

// Unlike a tap, this leaves lockState alone, and it runs the event even when the state does not
// change.
void Switch::SwitchState(int state) {
    if (state == 1)
        currentState = true;
    else if (state == -1)
        currentState = !currentState;
    else
        currentState = false;
    InvokeCurrentState(false);
    HouseChanges::Mark();
}

void Switch::LockState(bool islock) {
    lockState = islock;
    HouseChanges::Mark();
}

// Unlike the other setters, this does not mark the house as changed.
void Switch::Restore(bool state, bool lock) {
    currentState = state;
    lockState = lock;
    if (Enabled() && Object().ActiveInHierarchy())
        InvokeCurrentState(true);
}

void Switch::InvokeCurrentState(bool silent) {
    const engine::AssetRef<engine::AudioClip>* clip;
    // The state is tested once, before the event runs, so the clip matches that event even if a
    // listener flips the switch.
    if (currentState) {
        State2.Invoke();
        clip = &click2Clip;
    } else {
        State1.Invoke();
        clip = &click1Clip;
    }
    if (silent || !AudioManager::Instance)
        return;
    if (*clip)
        AudioManager::Instance->PlayClip(*clip);
    else
        AudioManager::Instance->PlayClick();
}

void Switch::Reflect(engine::StructBuilder<Switch>& r) {
    r.Field("State1", &Switch::State1)
        .Field("State2", &Switch::State2)
        .Field("click1Clip", &Switch::click1Clip)
        .Field("click2Clip", &Switch::click2Clip)
        .Field("currentState", &Switch::currentState)
        .Field("lockState", &Switch::lockState)
        .Op("SwitchState", &Switch::SwitchState)
        .Op("LockState", &Switch::LockState);
}
