#include "backends/sdl/audio.h"

#include "backends/sdl/thread_state.h"
#include "engine/core/main_queue.h"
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
    Mix_HaltChannel(-1);
    for (auto& [file, chunk] : preparing_)
        if (Mix_Chunk* c = chunk.get())
            Mix_FreeChunk(c);
    for (Mix_Chunk* c : chunks_)
        if (c)
            Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::PrepareSound(const std::string& file) {
    // Only long sounds (music): a short effect decodes in well under a millisecond when first played, and
    // decoding all of them ahead would hold every one of them decoded whether played or not.
    constexpr std::uintmax_t kLongSoundBytes = 256 * 1024;
    std::error_code ec;
    if (!ok_ || std::filesystem::file_size(file, ec) < kLongSoundBytes || ec)
        return;
    std::lock_guard lock(mutex_);
    if (loaded_.contains(file) || preparing_.contains(file))
        return;
    // Without threads (the browser) the sound is read when it is first played.
    const auto policy = engine::ThreadsAvailable() ? std::launch::async : std::launch::deferred;
    preparing_.emplace(file, std::async(policy, [file] {
                                 FreeSdlStateWhenThreadEnds();
                                 return LoadFitted(file);
                             }).share());
}

int SdlAudioDevice::LoadSound(const std::string& file) {
    if (!ok_)
        return -1;
    std::shared_future<Mix_Chunk*> prepared;
    {
        std::lock_guard lock(mutex_);
        loaded_.insert(file);
        if (auto it = preparing_.find(file); it != preparing_.end()) {
            prepared = std::move(it->second);
            preparing_.erase(it);
        }
    }
    Mix_Chunk* c = prepared.valid() ? prepared.get() : LoadFitted(file);
    if (!c) {
        RenderLog("sound \"" + file + "\": " + (prepared.valid() ? std::string("cannot decode") : Mix_GetError()));
        return -1;
    }
    chunks_.push_back(c);
    return static_cast<int>(chunks_.size()) - 1;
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
    int ch = Mix_PlayChannel(-1, chunks_[static_cast<std::size_t>(sound)], loop ? -1 : 0);
    if (ch < 0)
        return -1;
    Mix_Volume(ch, Volume(volume));
    playing_[static_cast<std::size_t>(ch)] = chunks_[static_cast<std::size_t>(sound)];
    return ch;
}

void SdlAudioDevice::Stop(int channel) {
    if (ok_ && channel >= 0 && channel < kChannels)
        Mix_HaltChannel(channel);
}

bool SdlAudioDevice::IsPlaying(int channel) {
    return ok_ && channel >= 0 && channel < kChannels && Mix_Playing(channel) &&
           Mix_GetChunk(channel) == playing_[static_cast<std::size_t>(channel)];
}

void SdlAudioDevice::SetVolume(int channel, float volume) {
    if (ok_ && channel >= 0 && channel < kChannels)
        Mix_Volume(channel, Volume(volume));
}

void SdlAudioDevice::Pause(int channel, bool paused) {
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
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

} // namespace engine::sdl
