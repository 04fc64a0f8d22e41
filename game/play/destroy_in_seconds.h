// Destroys its scene object in the first frame in which more than `duration` seconds of game time have passed
// since the object's first frame.
#pragma once

#include "engine/core/component.h"

namespace engine {
template <class S> class StructBuilder;
}

class DestroyInSeconds : public engine::Component {
public:
    float startTime = 0;
    float duration = 1.5f;

    void Start() override;
    void Update() override;

    static void Reflect(engine::StructBuilder<DestroyInSeconds>& r);
};
