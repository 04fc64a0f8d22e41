/*
 * Sends every cue through PlayOnSource, which finds or makes the single source and plays the clip
 * as a one-shot. Callers reach it through Instance, set in Awake, so the manager must have awoken
 * before the first cue.
 */
#include "game/play/audio_manager.h"

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"

engine::Ref<AudioManager> AudioManager::Instance;

void AudioManager::Awake() {
    if (!Instance)
        Instance = this;
}

void AudioManager::PlayClip(const engine::AssetRef<engine::AudioClip>& clip) {
    PlayClip(clip.Get());
}

void AudioManager::PlayClip(const engine::AudioClip* clip) {
    if (!clip)
        return;
    PlayOnSource(clip);
}

// Unlike PlayClip, the three default cues do not test their clip first: an unset one is silent but
// still has the source created.
void AudioManager::PlayBeginDrag() {
    PlayOnSource(defaultBeginDragClip.Get());
}
void AudioManager::PlayDrop() {
    PlayOnSource(defaultDropClip.Get());
}
void AudioManager::PlayClick() {
    PlayOnSource(defaultClickClip.Get());
}

void AudioManager::PlayOnSource(const engine::AudioClip* clip) {
    // A source given by scene data is kept; otherwise the new one is stored, so later cues reuse
    // it.
    if (!_audioSource)
        _audioSource = &Object().AddComponent<engine::AudioSource>();
    if (clip)
        _audioSource->PlayOneShot(clip, 1.0f);
}

void AudioManager::Reflect(engine::StructBuilder<AudioManager>& r) {
    r.Field("defaultBeginDragClip", &AudioManager::defaultBeginDragClip)
        .Field("defaultDropClip", &AudioManager::defaultDropClip)
        .Field("defaultClickClip", &AudioManager::defaultClickClip)
        .Field("_audioSource", &AudioManager::_audioSource)
        .Op("PlayBeginDrag", &AudioManager::PlayBeginDrag)
        .Op("PlayDrop", &AudioManager::PlayDrop)
        .Op("PlayClick", &AudioManager::PlayClick);
}
