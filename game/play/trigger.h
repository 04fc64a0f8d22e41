// A plain button: each tap (while `_clickable`) plays its click, or the default click, and runs OnTrigger.
// SetTrigger() runs OnTrigger without sound whether or not the trigger is clickable. With `playClick` cleared a tap
// is silent: the trigger hands the tap on to something that sounds itself (a lamp that works its wall switch).
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/bound_event.h"
#include "engine/core/component.h"
#include "engine/core/pointer_events.h"
#include "engine/data/assets.h"

namespace engine {
template <class S> class StructBuilder;
}

class Trigger : public engine::Component, public engine::IPointerClickHandler {
public:
    bool _clickable = true;
    engine::BoundEvent<> OnTrigger;
    engine::AssetRef<engine::AudioClip> clickClip;
    bool playClick = true;

    void OnPointerClick(engine::PointerEventData& eventData) override;
    void SetTrigger();
    void PlayClick();

    static void Reflect(engine::StructBuilder<Trigger>& r);
};
