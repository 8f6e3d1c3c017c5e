/*
 * Plays clips through an SDL audio device. Open starts the device, whose thread then calls Fill
 * again and again to pull mixed samples, while the game's calls change voices in the same mixer_.
 * That mixer is shared by both threads, so those calls hold a DeviceLock while they touch it.
 * Decoded clips stay in clips_, which the callback doesn't touch.
 */
#include <SDL2/SDL.h>

#include "engine/sdl/Sdl.h"

namespace fern {

namespace {

// Holds the device's lock for one call: the device's thread mixes while the game starts and
// stops voices.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~DeviceLock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    // A copy would unlock the device a second time.
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

}  // namespace

SdlAudio::SdlAudio(Log& log, MixerSettings settings) : log_(log), mixer_(settings) {}

void SdlAudio::Fill(void* self, std::uint8_t* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    // A stereo float frame takes 8 bytes, so a buffer of 8192 bytes asks for 1024 frames.
    audio->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

Result<std::unique_ptr<SdlAudio>> SdlAudio::Open(Log& log, MixerSettings settings) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Error{std::string("no sound device: ") + SDL_GetError()};
    // Replaces whatever voice count the caller passed.
    settings.voices = kChannels;
    auto audio = std::unique_ptr<SdlAudio>(new SdlAudio(log, settings));
    SDL_AudioSpec want{};
    want.freq = settings.rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudio::Fill;
    // SDL keeps this raw pointer, so the object must stay at its heap address until the device is
    // closed.
    want.userdata = audio.get();
    // No changes allowed: SDL converts to whatever the hardware takes, so the mix is always the
    // one the settings describe.
    SDL_AudioSpec have{};
    audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio->device_ == 0) {
        Error e{std::string("no sound device: ") + SDL_GetError()};
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return e;
    }
    // SDL opens devices paused; Fill is first called after this.
    SDL_PauseAudioDevice(audio->device_, 0);
    return audio;
}

SdlAudio::~SdlAudio() {
    // Closing comes before the members are destroyed, as the callback still uses mixer_ until
    // then.
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudio::Play(const AudioClip& clip, float volume, bool loop) {
    // A failed read is stored as null, so a bad file is read and warned about once, then gives 0
    // each time.
    auto found = clips_.find(clip.file);
    if (found == clips_.end()) {
        auto pcm = ReadWav(clip.file);
        if (!pcm.ok()) log_.Warning("sound '" + clip.name + "': " + pcm.error().message);
        found = clips_.emplace(clip.file, pcm.ok() ? std::make_shared<const Pcm>(std::move(*pcm)) : nullptr).first;
    }
    if (!found->second) return 0;
    // Taken only after the file is read, so slow disk work doesn't hold up the mixing.
    const DeviceLock lock(device_);
    return mixer_.Play(found->second, volume, loop);
}

void SdlAudio::Stop(int voice) {
    const DeviceLock lock(device_);
    mixer_.Stop(voice);
}

void SdlAudio::SetVolume(int voice, float volume) {
    const DeviceLock lock(device_);
    mixer_.SetVolume(voice, volume);
}

bool SdlAudio::IsPlaying(int voice) const {
    const DeviceLock lock(device_);
    return mixer_.IsPlaying(voice);
}

void SdlAudio::SetMuted(bool muted) {
    const DeviceLock lock(device_);
    mixer_.SetMuted(muted);
}

void SdlAudio::SetPaused(bool paused) {
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

Mixer::Meter SdlAudio::TakeMeter() {
    const DeviceLock lock(device_);
    return mixer_.TakeMeter();
}

}  // namespace fern
