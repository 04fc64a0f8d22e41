// The back key (Escape on the desktop, the back button on a phone): in each frame in which it went down,
// OnBack runs once. A scene wires it to its way back, e.g. a room's LoadScene("02_Main").
#pragma once

#include "engine/core/component.h"
#include "engine/events/bound_event.h"

namespace engine {
template <class S> class StructBuilder;
}

class BackKey : public engine::Component {
public:
    engine::BoundEvent<> OnBack;

    void Update() override;

    static void Reflect(engine::StructBuilder<BackKey>& r);
};
