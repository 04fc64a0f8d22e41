// Sound clips (WAV or OGG files). The length is read from the file itself, so it is known without
// playing and without an audio device: a WAV's length is its data bytes over rate x channels x
// sample size, an OGG's is its last granule position over its rate. A missing or broken file gives
// one log line and a silent clip of length 0. Playback goes through the current AudioDevice.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

struct AudioClip {
    std::string name;
    std::string file; // the resolved file, kept so a first play makes no path
    float length = 0;
    int frequency = 0;
    int channels = 0;
    std::int64_t samples = 0;
    bool silent = false;     // missing or broken: plays nothing
    mutable int handle = -1; // device's loaded sound, made on first play
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// Path relative to the content folder; loaded once per path.
AudioClipRef LoadAudioClip(const std::string& path);

struct SoundInfo {
    int frequency = 0, channels = 0;
    std::int64_t frames = 0;
};
// From the bytes of a file; false when they are not a WAV (PCM or float) or an Ogg Vorbis stream.
bool ReadWavInfo(const std::uint8_t* data, std::size_t size, SoundInfo& out);
bool ReadOggInfo(const std::uint8_t* data, std::size_t size, SoundInfo& out);

// What audio sources need from a backend. Channels are the device's; -1 means none.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int LoadSound(const std::string& file) = 0; // -1 on failure
    // Starts decoding a file ahead of its LoadSound, off the calling thread when the device can; any thread.
    virtual void PrepareSound(const std::string& /*file*/) {}
    virtual int Play(int sound, float volume, bool loop) = 0;
    virtual void Stop(int channel) = 0;
    virtual bool IsPlaying(int channel) = 0;
    virtual void SetVolume(int channel, float volume) = 0;
    virtual void Pause(int channel, bool paused) = 0;
    virtual void PauseAll(bool paused) = 0;
};

AudioDevice* CurrentAudioDevice();
void SetCurrentAudioDevice(AudioDevice* device);

} // namespace engine
