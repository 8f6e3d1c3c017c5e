#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/sdl/Sdl.h"

namespace fern {

struct SdlAudio::Chunk {
    Mix_Chunk* chunk = nullptr;  // null: the file could not be read (not retried)
    ~Chunk() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};

namespace {
int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

SdlAudio::SdlAudio(Log& log) : log_(log) {}

Result<std::unique_ptr<SdlAudio>> SdlAudio::Open(Log& log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Error{std::string("no sound device: ") + SDL_GetError()};
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Error e{std::string("no sound device: ") + Mix_GetError()};
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return e;
    }
    Mix_AllocateChannels(kChannels);
    auto audio = std::unique_ptr<SdlAudio>(new SdlAudio(log));
    audio->channels_.resize(kChannels);
    return audio;
}

SdlAudio::~SdlAudio() {
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudio::ChannelOf(int voice) const {
    if (voice <= 0) return -1;
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].voice == voice) return static_cast<int>(i);
    return -1;
}

int SdlAudio::FreeChannel() {
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (!Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
    // Every channel busy: cut the oldest one-shot; music loops are never cut.
    int oldest = -1;
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (!channels_[i].loop &&
            (oldest < 0 || channels_[i].started < channels_[static_cast<std::size_t>(oldest)].started))
            oldest = static_cast<int>(i);
    if (oldest >= 0) Mix_HaltChannel(oldest);
    return oldest;
}

int SdlAudio::Play(const AudioClip& clip, float volume, bool loop) {
    auto& slot = chunks_[clip.file];
    if (!slot) {
        slot = std::make_unique<Chunk>();
        slot->chunk = Mix_LoadWAV(clip.file.c_str());
        if (!slot->chunk) log_.Warning("sound '" + clip.name + "' (" + clip.file + "): " + Mix_GetError());
    }
    if (!slot->chunk) return 0;
    const int channel = FreeChannel();
    if (channel < 0) return 0;
    Mix_Volume(channel, MixVolume(volume));
    if (Mix_PlayChannel(channel, slot->chunk, loop ? -1 : 0) < 0) return 0;
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    c.voice = nextVoice_++;
    c.loop = loop;
    c.started = ++starts_;
    return c.voice;
}

void SdlAudio::Stop(int voice) {
    const int channel = ChannelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channels_[static_cast<std::size_t>(channel)].voice = 0;
}

void SdlAudio::SetVolume(int voice, float volume) {
    const int channel = ChannelOf(voice);
    if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
}

bool SdlAudio::IsPlaying(int voice) const {
    const int channel = ChannelOf(voice);
    return channel >= 0 && Mix_Playing(channel);
}

void SdlAudio::SetMuted(bool muted) {
    Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

void SdlAudio::SetPaused(bool paused) {
    if (paused) {
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

}  // namespace fern
