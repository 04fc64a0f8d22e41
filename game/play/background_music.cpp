/*
 * Creates a looping source at start and pauses or resumes it with the application.
 */
#include "game/play/background_music.h"

#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"

void BackgroundMusic::Start() {
    // Without a clip no source is made, source_ stays empty and pause events do nothing.
    if (!clip)
        return;
    engine::AudioSource& source = Object().AddComponent<engine::AudioSource>();
    source.clip = clip;
    source.loop = true;
    source.volume = volume;
    source_ = &source;
    source.Play();
}

void BackgroundMusic::OnApplicationPause(bool paused) {
    engine::AudioSource* source = source_.Get();
    if (!source)
        return;
    if (paused)
        source->Pause();
    else
        source->UnPause();
}

void BackgroundMusic::Reflect(engine::StructBuilder<BackgroundMusic>& r) {
    r.Field("clip", &BackgroundMusic::clip).Field("volume", &BackgroundMusic::volume);
}
