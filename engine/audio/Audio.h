// Audio: sound clips and the sources that play them.
// What it is for: sound effects and music loops started by game code.
// What it does not do: no mixing or decoding here; an audio backend (the SDL sound device
// with the Mixer of engine/audio/Mixer.h, or the NullAudio that records what played) does
// that. Clips are WAV files written by our own synthesizer at build time.
// Depends on: engine/scene.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"

namespace fern {

/// A sound asset. Owned by Resources for the engine's whole life.
struct AudioClip {
    std::string name;  ///< resource path, e.g. "sounds/pops_0"
    std::string file;  ///< absolute path of the WAV
    float length = 0;  ///< seconds, read from the WAV header
};
using ClipRef = const AudioClip*;

/// What a backend must do. Voices are numbered by the backend; 0 means none.
class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    /// Starts a clip; returns a voice id (0 when it could not start).
    virtual int Play(const AudioClip& clip, float volume, bool loop) = 0;
    /// Stops a voice; unknown ids are ignored.
    virtual void Stop(int voice) = 0;
    /// Changes a playing voice's volume.
    virtual void SetVolume(int voice, float volume) = 0;
    /// True while the voice plays.
    virtual bool IsPlaying(int voice) const = 0;
    /// Mutes everything (the --mute option).
    virtual void SetMuted(bool muted) = 0;
    /// Holds every voice where it is, or lets them go on (a video over the game).
    virtual void SetPaused(bool paused) = 0;
};

/// Records every start and stop; used headless and in tests. Voices end after the clip's
/// length in real time as reported through Advance.
class NullAudio final : public IAudioBackend {
public:
    struct Played {
        std::string clip;
        float volume;
        bool loop;
        double at;  ///< audio time when started
    };
    int Play(const AudioClip& clip, float volume, bool loop) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    bool IsPlaying(int voice) const override;
    void SetMuted(bool muted) override { muted_ = muted; }
    void SetPaused(bool paused) override { paused_ = paused; }
    /// True between SetPaused(true) and SetPaused(false).
    bool paused() const { return paused_; }
    /// Moves the backend's clock (the engine calls it once per frame with real time).
    void Advance(double seconds) { now_ += seconds; }
    /// The clips started, oldest first: the most recent `keep` of them, so that a long headless
    /// run does not grow.
    std::vector<Played> played;
    /// How many starts `played` holds at most; 0 records none (the playtester reads none).
    std::size_t keep = 1000;
    /// Number of times a clip of this name was started.
    int Count(std::string_view clip) const;

private:
    struct Voice {
        int id;
        double ends;  ///< negative: loops until stopped
        float volume;
    };
    std::vector<Voice> voices_;
    double now_ = 0;
    int nextId_ = 1;
    bool muted_ = false;
    bool paused_ = false;
};

/// The engine's audio: the backend and the listener volume.
class Audio {
public:
    Audio();
    /// The backend in use (NullAudio until a program plugs in a device backend).
    IAudioBackend& backend() { return *backend_; }
    /// Replaces the backend; the engine does not own it. Null restores the NullAudio.
    void SetBackend(IAudioBackend* backend) { backend_ = backend ? backend : &null_; }
    /// The built-in recorder (useful in tests even when another backend is set).
    NullAudio& recorder() { return null_; }
    /// Scales every source's volume (0 mutes).
    float listenerVolume = 1;
    /// Pauses or resumes the backend's sound.
    void SetPaused(bool paused) { backend_->SetPaused(paused); }

private:
    NullAudio null_;
    IAudioBackend* backend_;
};

/// Plays clips from its object.
class AudioSource : public Cloneable<AudioSource> {
public:
    ClipRef clip = nullptr;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    /// Plays `clip` from the start (stopping what this source played before).
    void Play();
    /// Stops what this source plays.
    void Stop();
    /// Plays a clip once alongside anything else this source plays.
    void PlayOneShot(ClipRef c, float volumeScale = 1);
    /// True while the clip started by Play still sounds.
    bool isPlaying() const;
    /// Applies a changed `volume` or `mute` to the playing voice.
    void ApplyVolume();
    static void Register(TypeRegistry& types);

protected:
    void Start() override;
    void OnDisable() override;

private:
    int voice_ = 0;
};

template <>
struct FieldCodec<ClipRef> {
    /// "sounds/pops_0" or null.
    static Result<void> Read(const Json& j, ClipRef& v, LoadContext& ctx);
};

}  // namespace fern
