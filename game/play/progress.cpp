/*
 * The value methods write currentValue and then hand over to CheckEvents, which decides from the
 * new value which events run. SetValue() without an argument repeats the check on the value as it
 * stands.
 */
#include "game/play/progress.h"

#include "engine/data/reflection.h"
#include "game/play/house_changes.h"

void Progress::AddValue(float value) {
    currentValue += value;
    CheckEvents();
}

void Progress::SetValue(float value) {
    currentValue = value;
    CheckEvents();
}

void Progress::SetValue() {
    CheckEvents();
}

// The latch is cleared before the check, so the check reports 0 and, with the default minValue of
// 0, also runs OnValueMin.
void Progress::ResetValue() {
    currentValue = 0;
    progressDone = false;
    CheckEvents();
}

void Progress::CheckEvents() {
    // Marked before the latch test, so a change made while done still counts as a change to the
    // house.
    HouseChanges::Mark();
    if (progressDone)
        return;
    OnValueChange.Invoke(currentValue);
    if (currentValue <= minValue)
        OnValueMin.Invoke();
    if (currentValue >= maxValue) {
        // Latched first, so a listener that changes the value from inside fires nothing more.
        progressDone = true;
        OnValueMax.Invoke();
    }
}

void Progress::Reflect(engine::StructBuilder<Progress>& r) {
    r.Field("minValue", &Progress::minValue)
        .Field("maxValue", &Progress::maxValue)
        .Field("currentValue", &Progress::currentValue)
        .Field("OnValueChange", &Progress::OnValueChange)
        .Field("OnValueMin", &Progress::OnValueMin)
        .Field("OnValueMax", &Progress::OnValueMax)
        .Op("AddValue", &Progress::AddValue)
        .Op("SetValue", static_cast<void (Progress::*)(float)>(&Progress::SetValue))
        .Op("SetValue", static_cast<void (Progress::*)()>(&Progress::SetValue))
        .Op("ResetValue", &Progress::ResetValue);
}
