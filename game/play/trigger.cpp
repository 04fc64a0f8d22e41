/*
 * A tap passes the clickable test, then sounds, then runs OnTrigger, so the click is requested
 * before listeners act.
 */
#include "game/play/trigger.h"

#include "engine/data/reflection.h"
#include "game/play/audio_manager.h"

void Trigger::OnPointerClick(engine::PointerEventData&) {
    if (!_clickable)
        return;
    if (playClick)
        PlayClick();
    OnTrigger.Invoke();
}

void Trigger::SetTrigger() {
    OnTrigger.Invoke();
}

// Also callable by name from bound events; it looks at neither _clickable nor playClick, and does
// nothing without an AudioManager.
void Trigger::PlayClick() {
    if (!AudioManager::Instance)
        return;
    if (clickClip)
        AudioManager::Instance->PlayClip(clickClip);
    else
        AudioManager::Instance->PlayClick();
}

void Trigger::Reflect(engine::StructBuilder<Trigger>& r) {
    r.Field("_clickable", &Trigger::_clickable)
        .Field("OnTrigger", &Trigger::OnTrigger)
        .Field("clickClip", &Trigger::clickClip)
        .Field("playClick", &Trigger::playClick)
        .Op("SetTrigger", &Trigger::SetTrigger)
        .Op("PlayClick", &Trigger::PlayClick);
}
