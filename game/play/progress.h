// A counter with a lower and an upper mark. Every check runs OnValueChange(currentValue), then OnValueMin when at
// or below minValue, then OnValueMax when at or above maxValue, which latches: while done, the value still changes
// but nothing fires until ResetValue(). Values are never clamped.
#pragma once

#include "engine/core/bound_event.h"
#include "engine/core/component.h"

namespace engine {
template <class S> class StructBuilder;
}

class Progress : public engine::Component {
public:
    float minValue = 0;
    float maxValue = 1;
    float currentValue = 0;
    engine::BoundEvent<float> OnValueChange;
    engine::BoundEvent<> OnValueMin;
    engine::BoundEvent<> OnValueMax;
    bool progressDone = false;

    void AddValue(float value);
    void SetValue(float value);
    void SetValue();
    void ResetValue();

    static void Reflect(engine::StructBuilder<Progress>& r);

private:
    void CheckEvents();
};
