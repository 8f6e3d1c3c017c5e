// Synth: the small offline synthesizer behind every Fern Fizz sound clip and music loop.
// What it is for: oscillators, envelopes, pitch sweeps, filters, a small reverb, mixing,
// soft clipping and a 16-bit PCM WAV writer, all deterministic (fixed seeds, no clocks).
// What it does not do: no playback, streaming or decoding; it renders into float buffers offline.
// Depends on: engine/base (Result, Error, Check) and the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/base/Base.h"

namespace fizz::synth {

/// The one sample rate every clip is rendered and written at.
inline constexpr int kSampleRate = 44100;

/// Mono float samples at kSampleRate, nominal range [-1, 1].
using Buffer = std::vector<float>;

/// Seconds to a whole number of samples (rounded to nearest, never negative).
std::size_t SampleCount(double seconds);
/// The frequency of a MIDI note number (69 = A4 = 440 Hz); fractional notes glide between.
double NoteHz(double midiNote);
/// Decibels to a linear gain factor.
double DbToGain(double db);

/// Deterministic pseudo-random numbers (splitmix64): the same seed gives the same stream on every build.
class Random {
public:
    /// Every seed, 0 included, gives a full-quality stream.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    /// The next 64 random bits.
    std::uint64_t NextBits();
    /// Uniform in [0, 1).
    double Uniform();
    /// Uniform in [low, high).
    double Range(double low, double high) { return low + (high - low) * Uniform(); }
    /// Uniform in [-1, 1).
    double Bipolar() { return 2.0 * Uniform() - 1.0; }

private:
    std::uint64_t state_;
};

enum class Wave { Sine, Triangle, Square, Saw, Noise };

/// A phase-accumulating oscillator. Square and saw are band-limited (polyBLEP), so high notes
/// do not alias; the triangle's harmonics fall fast enough to need no correction.
class Oscillator {
public:
    /// `phase` is the start phase in cycles [0, 1); `seed` drives the Noise wave only.
    explicit Oscillator(Wave wave, double phase = 0.0, std::uint64_t seed = 1);
    /// The next sample at `hz` (the frequency may change every sample).
    float Next(double hz);

private:
    Wave wave_;
    double phase_;
    Random noise_;
};

/// Attack-decay-sustain-release envelope; times in seconds, sustain as a level in [0, 1].
struct Adsr {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.7;
    double release = 0.1;

    /// The level `t` seconds after note-on for a note held `held` seconds; release starts from
    /// whatever level the note reached, so short notes never jump.
    double Level(double t, double held) const;
};

/// A percussive envelope: a raised-cosine attack of `attack` seconds, then an exponential fall
/// with time constant `tau` (1/e after tau seconds).
double Strike(double t, double attack, double tau);
/// An exponential glide from `from` to `to` over `duration` seconds; holds `to` afterwards.
double Sweep(double from, double to, double t, double duration);
/// A smooth 0..1 bump over [0, duration]: rises for `rise` of it, falls for the rest.
double Swell(double t, double duration, double rise);

/// One-pole low-pass (6 dB/octave), trapezoidal form.
class LowPass {
public:
    /// Cutoff in Hz, clamped to [1, 0.45 * kSampleRate].
    explicit LowPass(double hz);
    /// Moves the cutoff; the state is kept, so sweeping does not click.
    void SetCutoff(double hz);
    /// Filters one sample.
    float Process(float x);

private:
    float coefficient_ = 0.0f;
    float state_ = 0.0f;
};

/// One-pole high-pass (6 dB/octave): the input minus its LowPass.
class HighPass {
public:
    /// Cutoff in Hz, clamped like LowPass.
    explicit HighPass(double hz);
    /// Moves the cutoff, keeping the state.
    void SetCutoff(double hz);
    /// Filters one sample.
    float Process(float x);

private:
    LowPass low_;
};

/// A resonant state-variable filter (trapezoidal form): stays stable while its cutoff moves
/// every sample, which the sweeps rely on. `q` 0.5 is gentle; 5 and above rings. The band-pass
/// peaks at unity gain whatever the q.
class Resonant {
public:
    enum class Mode { LowPass, BandPass, HighPass };
    /// Cutoff (or centre) in Hz, clamped to [10, 0.45 * kSampleRate]; q below 0.1 counts as 0.1.
    Resonant(Mode mode, double hz, double q);
    /// Moves cutoff and q, keeping the state; cheap enough to call every sample.
    void Set(double hz, double q);
    /// Filters one sample.
    float Process(float x);

private:
    Mode mode_;
    double g_ = 0.0;
    double k_ = 1.0;
    double ic1_ = 0.0;
    double ic2_ = 0.0;
};

/// A small mono room (six damped combs into four all-passes); returns only the wet signal.
class Reverb {
public:
    /// `size` 0..1 sets the decay (half a second at 0, many seconds at 1); `damping` 0..1 dulls it.
    Reverb(double size, double damping);
    /// The room's answer to one more input sample.
    float Process(float x);

private:
    struct Comb {
        std::vector<float> line;
        std::size_t position = 0;
        float store = 0.0f;
    };
    struct AllPass {
        std::vector<float> line;
        std::size_t position = 0;
    };
    std::vector<Comb> combs_;
    std::vector<AllPass> allPasses_;
    float feedback_;
    float damping_;
};

/// Adds `clip` times `gain` into `into` starting at sample `offset`; `into` grows as needed.
void MixInto(Buffer& into, const Buffer& clip, std::size_t offset, float gain = 1.0f);
/// Multiplies every sample by `gain`.
void ApplyGain(Buffer& buffer, float gain);
/// Soft saturation: ceiling * tanh(s / ceiling). Quiet samples pass unchanged, loud ones bend
/// smoothly towards `ceiling` (0..1] and never pass it.
void SoftClip(Buffer& buffer, float ceiling);
/// Raised-cosine fades over the first and last seconds given.
void FadeEdges(Buffer& buffer, double fadeInSeconds, double fadeOutSeconds);
/// Removes DC and rumble below about 20 Hz.
void RemoveDc(Buffer& buffer);
/// Scales so the highest |sample| sits at `peakDb` dBFS; silence stays silence.
void Normalize(Buffer& buffer, double peakDb);
/// Cuts trailing samples quieter than `thresholdDb` below the peak, keeping `keepSeconds` after.
void TrimTail(Buffer& buffer, double thresholdDb, double keepSeconds);
/// The highest |sample|.
float Peak(const Buffer& buffer);
/// Adds `wet` of a Reverb's output to the signal and lets the tail ring `tailSeconds` longer.
void AddReverb(Buffer& buffer, Reverb& room, float wet, double tailSeconds);

/// 16-bit PCM WAV bytes from interleaved float samples (1 or 2 channels); samples round to the
/// nearest step and are clamped to ±32767.
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& interleaved, int channels,
                                    int sampleRate = kSampleRate);
/// Interleaves two equally long mono buffers into a stereo stream.
std::vector<float> Interleave(const Buffer& left, const Buffer& right);
/// Writes a WAV file through a temporary file and a rename, so a reader never sees half a file.
fern::Result<void> WriteWav(const std::filesystem::path& path, const std::vector<float>& interleaved,
                            int channels);

}  // namespace fizz::synth
