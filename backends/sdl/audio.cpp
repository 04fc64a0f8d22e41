/*
 * Plays sounds through SDL_mixer by index and channel number. LoadSound appends one entry to both
 * chunks_ and musics_, exactly one of them non-null, and the shared index is the sound's number.
 * Play starts that sound and returns a channel number for Stop, IsPlaying, SetVolume and Pause:
 * below kChannels it is a real mixer channel, from kFirstMusicChannel on it names one play of a
 * streamed sound. If the device cannot be opened, ok_ stays false, loading and playing return -1,
 * and the other calls do nothing.
 */
#include "backends/sdl/audio.h"

#include "engine/core/render_log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine::sdl {

namespace {
constexpr int kChannels = 32;
int Volume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// The mixer converts a sound in a buffer sized for the widest step of the conversion (sixteen times a 22 kHz mono
// file's bytes, most of it touched) and keeps that buffer; give back what lies past the converted samples.
Mix_Chunk* LoadFitted(const std::string& file) {
    // Only a buffer the chunk owns (allocated) may be resized. SDL_realloc matches the allocator
    // the mixer later frees it with, and when it fails the old buffer stays valid, so the chunk
    // just keeps it.
    Mix_Chunk* c = Mix_LoadWAV(file.c_str());
    if (c && c->allocated && c->abuf && c->alen > 0)
        if (void* fitted = SDL_realloc(c->abuf, c->alen))
            c->abuf = static_cast<Uint8*>(fitted);
    return c;
}
} // namespace

SdlAudioDevice::SdlAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        RenderLog(std::string("audio: ") + SDL_GetError() + "; sounds are silent");
        return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        RenderLog(std::string("audio: ") + Mix_GetError() + "; sounds are silent");
        // The destructor returns early while ok_ is false, so what was started has to be undone
        // here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(kChannels);
    playing_.assign(kChannels, nullptr);
    ok_ = true;
    SetCurrentAudioDevice(this);
}

SdlAudioDevice::~SdlAudioDevice() {
    if (CurrentAudioDevice() == this)
        SetCurrentAudioDevice(nullptr);
    if (!ok_)
        return;
    // Playback stops before the chunks and streams are freed, because the mixer reads from them
    // while they play; the mixer itself closes last.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (Mix_Chunk* c : chunks_)
        if (c)
            Mix_FreeChunk(c);
    for (Mix_Music* m : musics_)
        if (m)
            Mix_FreeMusic(m);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::PrepareSound(const std::string& /*file*/) {}

int SdlAudioDevice::LoadSound(const std::string& file) {
    if (!ok_)
        return -1;
    // Long sounds (music, seconds of it) stream from their file: decoded into the mixer's format they would hold
    // megabytes for the scene's whole life.
    constexpr std::uintmax_t kLongSoundBytes = 256 * 1024;
    // A size that cannot be read counts as short, so a missing file goes to the decoder, which
    // supplies the error text for the log.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    if (!ec && size >= kLongSoundBytes)
        music = Mix_LoadMUS(file.c_str());
    else
        chunk = LoadFitted(file);
    if (!chunk && !music) {
        RenderLog("sound \"" + file + "\": " + Mix_GetError());
        return -1;
    }
    // Both lists grow together, one entry being null, so that one index fits either.
    chunks_.push_back(chunk);
    musics_.push_back(music);
    return static_cast<int>(chunks_.size()) - 1;
}

bool SdlAudioDevice::IsMusic(int sound) const {
    return sound >= 0 && sound < static_cast<int>(musics_.size()) && musics_[static_cast<std::size_t>(sound)];
}

std::size_t SdlAudioDevice::SoundBufferBytes(int sound) const {
    if (sound < 0 || sound >= static_cast<int>(chunks_.size()) || !chunks_[static_cast<std::size_t>(sound)])
        return 0;
    const Mix_Chunk* c = chunks_[static_cast<std::size_t>(sound)];
#ifdef __GLIBC__
    return malloc_usable_size(c->abuf);
#else
    return c->alen;
#endif
}

int SdlAudioDevice::Play(int sound, float volume, bool loop) {
    if (!ok_ || sound < 0 || sound >= static_cast<int>(chunks_.size()))
        return -1;
    if (IsMusic(sound)) {
        // One stream at a time: a second one takes the music channel over.
        if (Mix_PlayMusic(musics_[static_cast<std::size_t>(sound)], loop ? -1 : 1) != 0)
            return -1;
        Mix_VolumeMusic(Volume(volume));
        // The first streamed play gets 1001, the next 1002. The wrap keeps the number within int
        // and lets one repeat only after 2^24 plays.
        musicPlays_ = (musicPlays_ + 1) % (1 << 24);
        musicChannel_ = kFirstMusicChannel + musicPlays_;
        return musicChannel_;
    }
    // -1 takes a free channel and fails when all kChannels are busy. Here 0 extra loops means play
    // once, while Mix_PlayMusic above takes 1 for that.
    int ch = Mix_PlayChannel(-1, chunks_[static_cast<std::size_t>(sound)], loop ? -1 : 0);
    if (ch < 0)
        return -1;
    Mix_Volume(ch, Volume(volume));
    playing_[static_cast<std::size_t>(ch)] = chunks_[static_cast<std::size_t>(sound)];
    return ch;
}

void SdlAudioDevice::Stop(int channel) {
    if (ok_ && IsCurrentMusic(channel))
        Mix_HaltMusic();
    else if (ok_ && channel >= 0 && channel < kChannels)
        Mix_HaltChannel(channel);
}

bool SdlAudioDevice::IsPlaying(int channel) {
    if (channel >= kFirstMusicChannel)
        return ok_ && IsCurrentMusic(channel) && Mix_PlayingMusic();
    // The mixer reuses channels, so a busy channel counts only if it still plays the chunk Play
    // started there.
    return ok_ && channel >= 0 && channel < kChannels && Mix_Playing(channel) &&
           Mix_GetChunk(channel) == playing_[static_cast<std::size_t>(channel)];
}

void SdlAudioDevice::SetVolume(int channel, float volume) {
    if (ok_ && IsCurrentMusic(channel))
        Mix_VolumeMusic(Volume(volume));
    else if (ok_ && channel >= 0 && channel < kChannels)
        Mix_Volume(channel, Volume(volume));
}

void SdlAudioDevice::Pause(int channel, bool paused) {
    if (channel >= kFirstMusicChannel) {
        if (!ok_ || !IsCurrentMusic(channel))
            return;
        if (paused)
            Mix_PauseMusic();
        else
            Mix_ResumeMusic();
        return;
    }
    if (!ok_ || channel < 0 || channel >= kChannels)
        return;
    if (paused)
        Mix_Pause(channel);
    else
        Mix_Resume(channel);
}

void SdlAudioDevice::PauseAll(bool paused) {
    if (!ok_)
        return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

} // namespace engine::sdl
