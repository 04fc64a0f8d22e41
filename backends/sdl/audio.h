// SDL_mixer playback for audio sources. Under SDL_AUDIODRIVER=dummy (headless) the same code runs
// silently in real time. Registers itself as the engine's audio device while alive.
#pragma once
#include "engine/audio/audio_clip.h"

#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine::sdl {

class SdlAudioDevice final : public AudioDevice {
public:
    SdlAudioDevice();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;
    bool Ok() const { return ok_; }

    int LoadSound(const std::string& file) override;
    // Decodes on a thread of its own (SDL_mixer's loaders keep no shared state once the device is open).
    void PrepareSound(const std::string& file) override;
    int Play(int sound, float volume, bool loop) override;
    // The bytes a loaded sound's samples hold in memory (the allocation, where the C library can tell).
    std::size_t SoundBufferBytes(int sound) const;
    void Stop(int channel) override;
    bool IsPlaying(int channel) override;
    void SetVolume(int channel, float volume) override;
    void Pause(int channel, bool paused) override;
    void PauseAll(bool paused) override;

private:
    bool ok_ = false;
    std::mutex mutex_; // guards preparing_ and loaded_, which PrepareSound may touch from a parsing thread
    std::map<std::string, std::shared_future<Mix_Chunk*>> preparing_;
    std::set<std::string> loaded_;
    std::vector<Mix_Chunk*> chunks_;
    std::vector<Mix_Chunk*> playing_; // chunk started on each channel, to tell reused channels apart
};

} // namespace engine::sdl
