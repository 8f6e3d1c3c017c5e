/*
 * Plays clips through a replaceable backend, with a silent one that only keeps a log and works out
 * from clip lengths what would still be sounding. A source remembers the voice of its latest Play,
 * with 0 meaning none, and uses it to stop, query or change that sound.
 */
#include "engine/audio/Audio.h"

#include <algorithm>

#include "engine/engine/Engine.h"

namespace fern {

int NullAudio::Play(const AudioClip& clip, float volume, bool loop) {
    if (played.size() >= keep)
        played.erase(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(played.size() - keep * 9 / 10));
    if (keep > 0) played.push_back({clip.name, volume, loop, now_});
    // A one-shot that has ended is never asked about again.
    std::erase_if(voices_, [&](const Voice& v) { return v.ends >= 0 && now_ >= v.ends; });
    const int id = nextId_++;
    // A negative end time marks a loop, which lasts until Stop.
    voices_.push_back({id, loop ? -1.0 : now_ + clip.length, volume});
    return id;
}

void NullAudio::Stop(int voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void NullAudio::SetVolume(int voice, float volume) {
    for (auto& v : voices_)
        if (v.id == voice) v.volume = volume;
}

bool NullAudio::IsPlaying(int voice) const {
    for (const auto& v : voices_)
        if (v.id == voice) return v.ends < 0 || now_ < v.ends;
    return false;
}

// Counts log entries, so ended sounds are included and trimmed ones are not.
int NullAudio::Count(std::string_view clip) const {
    return static_cast<int>(
        std::count_if(played.begin(), played.end(), [&](const Played& p) { return p.clip == clip; }));
}

Audio::Audio() : backend_(&null_) {}

void AudioSource::Start() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Play() {
    Audio& audio = engine().audio;
    // One source holds one voice, so playing again cuts off the previous sound, even when the clip
    // is now null.
    if (voice_) audio.backend().Stop(voice_);
    voice_ = 0;
    if (!clip) return;
    // A muted source still starts its voice at volume 0, so ApplyVolume can make it audible
    // midway.
    voice_ = audio.backend().Play(*clip, mute ? 0.0f : volume * audio.listenerVolume, loop);
}

void AudioSource::Stop() {
    if (voice_) engine().audio.backend().Stop(voice_);
    voice_ = 0;
}

void AudioSource::PlayOneShot(ClipRef c, float volumeScale) {
    if (!c) return;
    Audio& audio = engine().audio;
    // The voice id is dropped, so Stop, OnDisable and ApplyVolume do not reach a one-shot.
    audio.backend().Play(*c, mute ? 0.0f : volume * volumeScale * audio.listenerVolume, false);
}

bool AudioSource::isPlaying() const {
    return voice_ && engine().audio.backend().IsPlaying(voice_);
}

// Pushes the current volume, mute and listener volume to the running voice, which otherwise keeps
// the level it was started with.
void AudioSource::ApplyVolume() {
    if (voice_)
        engine().audio.backend().SetVolume(voice_, mute ? 0.0f : volume * engine().audio.listenerVolume);
}

void AudioSource::Register(TypeRegistry& types) {
    types.Register<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

}  // namespace fern
