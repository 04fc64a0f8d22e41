/*
 * Turns play, pause and stop calls into device channels and SoundLog entries. Play and PlayOneShot
 * both go through StartSound, which returns a channel or -1; Play keeps it in mainChannel_,
 * PlayOneShot adds it to oneShots_. Pause and UnPause act on the main channel alone, while Stop
 * and IsPlaying cover both. The device is looked up afresh in each call and may be null.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/sound_log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/reflection.h"

#include <algorithm>

namespace engine {

void AudioSource::Reflect(StructBuilder<AudioSource>& r) {
    r.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop)
        .Op("Pause", &AudioSource::Pause)
        .Op("UnPause", &AudioSource::UnPause);
}

// kind must hold a SoundEvent::Kind value, since it is cast back unchecked. With no clip there is
// nothing to name, so nothing is logged.
void AudioSource::Note(int kind, const AudioClip* c, float vol, bool looping) const {
    if (!c)
        return;
    SoundLog::Record(static_cast<SoundEvent::Kind>(kind), c->name, Time::Now(), vol, looping);
}

int AudioSource::StartSound(const AudioClip* c, float vol, bool looping) {
    if (!c || !IsActiveAndEnabled())
        return -1;
    // Counted and logged before the device, silent and mute checks, so a sound that nobody hears
    // still shows in PlayCount and the log.
    ++plays_;
    lastClip_ = c;
    Note(static_cast<int>(SoundEvent::Kind::Start), c, std::clamp(vol, 0.0f, 1.0f), looping);
    AudioDevice* dev = CurrentAudioDevice();
    if (!dev || c->silent || mute)
        return -1;
    // The handle is mutable on the shared clip, so the first source to play it loads it for the
    // others.
    if (c->handle < 0)
        c->handle = dev->LoadSound(c->file.empty() ? ResolveContentPath(c->name) : c->file);
    return dev->Play(c->handle, std::clamp(vol, 0.0f, 1.0f), looping);
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
    AudioDevice* dev = CurrentAudioDevice();
    // Forgets channels that have finished; otherwise the list would grow with each one-shot until
    // Stop.
    if (dev)
        oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [&](int ch) { return !dev->IsPlaying(ch); }),
                        oneShots_.end());
    int ch = StartSound(c, volume * volumeScale, false);
    if (ch >= 0) {
        // Capacity goes from 0 to 8, then 16, so most one-shots are added without an allocation.
        if (oneShots_.size() == oneShots_.capacity()) // room for a few overlapping one-shots at once
            oneShots_.reserve(std::max<std::size_t>(8, 2 * oneShots_.size()));
        oneShots_.push_back(ch);
    }
}

// A restart cuts the old main sound without a Stop entry in the log, and running one-shots play
// on.
void AudioSource::Play() {
    if (AudioDevice* dev = CurrentAudioDevice(); dev && mainChannel_ >= 0 && dev->IsPlaying(mainChannel_))
        dev->Stop(mainChannel_);
    paused_ = false;
    mainChannel_ = StartSound(clip.Get(), volume, loop);
}

void AudioSource::Pause() {
    // Repeated calls do nothing, so the log gets one pause per resume or stop.
    if (paused_ || !clip)
        return;
    paused_ = true;
    Note(static_cast<int>(SoundEvent::Kind::Pause), clip.Get(), volume, loop);
    if (AudioDevice* dev = CurrentAudioDevice(); dev && mainChannel_ >= 0)
        dev->Pause(mainChannel_, true);
}

void AudioSource::UnPause() {
    if (!paused_)
        return;
    paused_ = false;
    Note(static_cast<int>(SoundEvent::Kind::Resume), clip.Get(), volume, loop);
    if (AudioDevice* dev = CurrentAudioDevice(); dev && mainChannel_ >= 0)
        dev->Pause(mainChannel_, false);
}

void AudioSource::Stop() {
    // mainChannel_ keeps its number after the clip has run out, so a Stop at that point is still
    // logged.
    if (mainChannel_ >= 0 || paused_)
        Note(static_cast<int>(SoundEvent::Kind::Stop), clip.Get(), volume, loop);
    paused_ = false;
    AudioDevice* dev = CurrentAudioDevice();
    if (!dev)
        return;
    if (mainChannel_ >= 0 && dev->IsPlaying(mainChannel_))
        dev->Stop(mainChannel_);
    for (int ch : oneShots_)
        if (dev->IsPlaying(ch))
            dev->Stop(ch);
    oneShots_.clear();
    mainChannel_ = -1;
}

bool AudioSource::IsPlaying() {
    AudioDevice* dev = CurrentAudioDevice();
    if (!dev)
        return false;
    if (mainChannel_ >= 0 && dev->IsPlaying(mainChannel_))
        return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(), [&](int ch) { return dev->IsPlaying(ch); });
}

void AudioSource::Start() {
    if (playOnAwake)
        Play();
}

void AudioSource::OnDisable() {
    Stop();
}

} // namespace engine
