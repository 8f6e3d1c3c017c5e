// Mixer: sums the playing clips into one stereo stream with headroom: every voice is turned down
// by the same gain before it is added, and a soft limiter on the sum keeps every sample below a
// ceiling, however many sounds overlap.
// What it is for: the desktop sound device's callback, and tests and tools that mix offline
// through the very same settings. What it does not do: no device and no locking (the caller
// serialises calls), no formats but 8- and 16-bit PCM WAV.
// Depends on: engine/base.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/base/Base.h"

namespace fern {

/// Decoded samples of a clip: mono or stereo, interleaved, at their own rate, nominally [-1, 1].
struct Pcm {
    std::vector<float> samples;
    int channels = 1;
    int rate = 44100;
    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

/// Reads a PCM WAV file (8 or 16 bits, one or two channels, any rate). The error names the file.
Result<Pcm> ReadWav(const std::filesystem::path& file);

/// How the mixer stages levels. Effects are made to peak at -3 dBFS and the music loops at
/// -12 dBFS; at the default gain one effect peaks near 0.35, so two or three overlapping
/// peaks pass untouched and only a pile-up meets the limiter.
struct MixerSettings {
    int rate = 44100;         ///< output frames per second
    int voices = 32;          ///< most voices at once
    float voiceGain = 0.5f;   ///< every voice, before its own volume
    float threshold = 0.6f;   ///< sums up to this pass unchanged
    float ceiling = 0.9f;     ///< no output sample reaches this
    float releaseSeconds = 0.15f;  ///< how fast a limited level recovers
    /// Copies of one clip started within burstSeconds of each other: only the first
    /// burstVoices sound (twenty pieces landing at once would be one landing twenty times as
    /// loud, not twenty landings).
    int burstVoices = 2;
    float burstSeconds = 0.03f;
};

/// The voices and the master bus. Main-thread calls and Mix must not overlap (the SDL backend
/// locks its device around each).
class Mixer {
public:
    explicit Mixer(MixerSettings settings = {});
    const MixerSettings& settings() const { return settings_; }

    /// Starts a clip at `volume` (0..1); returns its voice. With every voice busy the oldest
    /// one-shot gives its voice up; loops are never cut, so with only loops playing nothing
    /// starts and 0 is returned; 0 also for a one-shot beyond its burst (see MixerSettings).
    int Play(std::shared_ptr<const Pcm> clip, float volume, bool loop);
    /// Stops a voice; an unknown one is ignored.
    void Stop(int voice);
    /// Changes a playing voice's volume.
    void SetVolume(int voice, float volume);
    /// True until the voice's clip has played out (never, for a loop) or it is stopped.
    bool IsPlaying(int voice) const;
    /// Silences the output; voices play on unheard.
    void SetMuted(bool muted) { muted_ = muted; }
    /// Number of voices playing.
    int VoiceCount() const { return static_cast<int>(voices_.size()); }

    /// Writes the next `frames` stereo frames (left, right interleaved) over `out`.
    void Mix(float* out, int frames);

    /// What the bus saw since the meter was last taken.
    struct Meter {
        float peakIn = 0;         ///< largest |sample| of the sum before the limiter
        float peakOut = 0;        ///< largest |sample| written
        float reductionDb = 0;    ///< deepest cut the limiter made
        std::size_t limited = 0;  ///< frames whose sum passed the threshold
        std::size_t frames = 0;   ///< frames mixed
    };
    /// Returns the meter and starts a new one.
    Meter TakeMeter();

private:
    struct Voice {
        int id = 0;
        std::shared_ptr<const Pcm> clip;
        double position = 0;  // in the clip's frames
        float volume = 1;
        bool loop = false;
        std::uint64_t started = 0;
        std::uint64_t startFrame = 0;  // the mixer's clock when it started
    };
    float Limit(float level);
    MixerSettings settings_;
    std::vector<Voice> voices_;
    std::vector<float> sum_;
    float gain_ = 1;     // the limiter's present gain
    float release_ = 0;  // per-frame share of the way back to unity
    int nextId_ = 1;
    std::uint64_t starts_ = 0;
    std::uint64_t clock_ = 0;  // frames mixed so far
    bool muted_ = false;
    Meter meter_;
};

}  // namespace fern
