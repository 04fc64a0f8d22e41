// Shows and hides a scene object from bound events (a button opening a panel, a cover holding the play screen):
// Activate, Deactivate and Toggle act on `target`, or on the component's own object when no target is set.
// Calls work while the object is inactive, so a closed panel can carry its own opener.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
class SceneObject;
template <class S> class StructBuilder;
} // namespace engine

class ActivateObject : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;

    void Activate();
    void Deactivate();
    void Toggle();

    static void Reflect(engine::StructBuilder<ActivateObject>& r);

private:
    engine::SceneObject& Target();
};
