// A scene's quiet music: `clip` loops on an audio source of this object from the first frame, at `volume` (kept
// well under the effects, which play at full volume), held while the application is paused and resumed with it.
// It stops with its object, so each scene carries its own.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/data/assets.h"

namespace engine {
template <class S> class StructBuilder;
} // namespace engine

class BackgroundMusic : public engine::Component {
public:
    engine::AssetRef<engine::AudioClip> clip;
    float volume = 0.25f;

    void Start() override;
    void OnApplicationPause(bool paused) override;

    engine::AudioSource* Source() const { return source_.Get(); }

    static void Reflect(engine::StructBuilder<BackgroundMusic>& r);

private:
    engine::Ref<engine::AudioSource> source_;
};
