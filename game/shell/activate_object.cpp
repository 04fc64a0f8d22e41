/*
 * Each operation finds its object anew through Target and then sets that object's active flag, so
 * target may be changed between calls.
 */
#include "game/shell/activate_object.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"

engine::SceneObject& ActivateObject::Target() {
    if (engine::SceneObject* o = target.Get())
        return *o;
    return Object();
}

void ActivateObject::Activate() {
    Target().SetActive(true);
}

void ActivateObject::Deactivate() {
    Target().SetActive(false);
}

void ActivateObject::Toggle() {
    // Resolved once, so the flag that is read and the one that is written belong to the same
    // object.
    engine::SceneObject& o = Target();
    o.SetActive(!o.ActiveSelf());
}

void ActivateObject::Reflect(engine::StructBuilder<ActivateObject>& r) {
    r.Field("target", &ActivateObject::target)
        .Op("Activate", &ActivateObject::Activate)
        .Op("Deactivate", &ActivateObject::Deactivate)
        .Op("Toggle", &ActivateObject::Toggle);
}
