// Plays every short cue of the game as a one-shot on one audio source, so cues overlap and never cut each other
// off. The source is created on the manager's object on first use when scene data gives none. The first manager
// created registers itself as Instance; a later one stays idle.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/data/assets.h"

namespace engine {
class AudioSource;
template <class S> class StructBuilder;
} // namespace engine

class AudioManager : public engine::Component {
public:
    static engine::Ref<AudioManager> Instance;

    engine::AssetRef<engine::AudioClip> defaultBeginDragClip;
    engine::AssetRef<engine::AudioClip> defaultDropClip;
    engine::AssetRef<engine::AudioClip> defaultClickClip;
    engine::Ref<engine::AudioSource> _audioSource;

    void Awake() override;

    // Does nothing for an absent clip (and creates no source then).
    void PlayClip(const engine::AssetRef<engine::AudioClip>& clip);
    void PlayClip(const engine::AudioClip* clip);
    void PlayBeginDrag();
    void PlayDrop();
    void PlayClick();

    static void Reflect(engine::StructBuilder<AudioManager>& r);

private:
    void PlayOnSource(const engine::AudioClip* clip);
};
