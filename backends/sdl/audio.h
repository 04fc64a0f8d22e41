// SDL_mixer playback for audio sources. Under SDL_AUDIODRIVER=dummy (headless) the same code runs
// silently in real time. Registers itself as the engine's audio device while alive. Long sounds (music) are
// streamed from their files on the mixer's music channel, one at a time; the rest are decoded into memory.
#pragma once
#include "engine/audio/audio_clip.h"

#include <cstddef>
#include <string>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine::sdl {

class SdlAudioDevice final : public AudioDevice {
public:
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
    bool Ok() const { return ok_; }

    int LoadSound(const std::string& file) override;
    // Nothing to do ahead: long sounds are streamed, short ones decode in well under a millisecond.
    void PrepareSound(const std::string& file) override;
    // Channels from here on name plays of streamed sounds, each play its own, so an earlier play that was taken
    // over cannot stop or change the one that took over.
    static constexpr int kFirstMusicChannel = 1000;
    int Play(int sound, float volume, bool loop) override;
    // The bytes a loaded sound's samples hold in memory (the allocation, where the C library can tell).
    std::size_t SoundBufferBytes(int sound) const;
    void Stop(int channel) override;
    bool IsPlaying(int channel) override;
    void SetVolume(int channel, float volume) override;
    void Pause(int channel, bool paused) override;
    void PauseAll(bool paused) override;

private:
    bool IsMusic(int sound) const;
    bool ok_ = false;
    std::vector<Mix_Chunk*> chunks_;  // per sound: its samples, or null for a streamed one
    std::vector<Mix_Music*> musics_;  // per sound: its stream, or null for a decoded one
    std::vector<Mix_Chunk*> playing_; // chunk started on each channel, to tell reused channels apart
    bool IsCurrentMusic(int channel) const { return channel >= kFirstMusicChannel && channel == musicChannel_; }
    int musicChannel_ = -1; // the latest play of a streamed sound
    int musicPlays_ = 0;
};

} // namespace engine::sdl
