#include "backends/sdl/audio.h"

#include "engine/render/render_log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace engine::sdl {

namespace {
constexpr int kChannels = 32;
int Volume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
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
    for (Mix_Chunk* c : chunks_)
        if (c)
            Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioDevice::LoadSound(const std::string& file) {
    if (!ok_)
        return -1;
    Mix_Chunk* c = Mix_LoadWAV(file.c_str());
    if (!c) {
        RenderLog("sound \"" + file + "\": " + Mix_GetError());
        return -1;
    }
    chunks_.push_back(c);
    return static_cast<int>(chunks_.size()) - 1;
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
