// Plays clips on the current audio device. PlayOneShot overlaps with whatever this source already
// plays; Play() (re)starts the assigned clip, looping when loop is set; Pause() holds it where it is and
// UnPause() goes on from there. Without a device, or with a silent clip, nothing is heard but lengths stay
// true. Stops its sounds when disabled. Every start, pause, resume and stop goes to the SoundLog.
#pragma once
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/data/assets.h"

#include <vector>

namespace engine {

template <class S> class StructBuilder;

class AudioSource : public Component {
public:
    AssetRef<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    void PlayOneShot(const AudioClip* clip, float volumeScale = 1);
    void PlayOneShot(const AudioClipRef& c, float volumeScale = 1) { PlayOneShot(c.get(), volumeScale); }
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool IsPlaying();
    bool IsPaused() const { return paused_; }
    // How many sounds were started, for tests (one-shots included).
    int PlayCount() const { return plays_; }
    // The clip of the latest sound started (null before the first), for tests.
    const AudioClip* LastClip() const { return lastClip_; }

    void Start() override;
    void OnDisable() override;
    static void Reflect(StructBuilder<AudioSource>& r);

private:
    int StartSound(const AudioClip* c, float vol, bool looping);
    void Note(int kind, const AudioClip* c, float vol, bool looping) const;
    int mainChannel_ = -1;
    bool paused_ = false;
    std::vector<int> oneShots_;
    int plays_ = 0;
    const AudioClip* lastClip_ = nullptr;
};

} // namespace engine
