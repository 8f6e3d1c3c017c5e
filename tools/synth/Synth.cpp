/*
 * Generates and filters audio sample by sample, then finishes whole buffers and packs them as WAV
 * data. Oscillators, filters and the reverb carry state between calls, so samples must go through
 * them in time order, one object per signal; the envelope and sweep functions depend only on their
 * arguments. Samples stay unclamped floats until EncodeWav, so a mix may exceed 1 and still be
 * brought down by Normalize or SoftClip. Interleave builds the stereo stream that WriteWav encodes
 * and stores.
 */
#include "tools/synth/Synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <system_error>

namespace fizz::synth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Smooths the step of a band-limited saw or square over one sample either side of the jump.
double PolyBlep(double t, double dt) {
    // t is the phase and dt the phase step per sample. The correction climbs from 0 to 1 just
    // before the wrap and from -1 to 0 just after it. With dt 0 neither branch is taken, so
    // nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// sin(2 pi x) for a phase x in [0, 1): fold into a quarter turn, then an odd Taylor polynomial. Accurate
// to about 1e-7 (far below 16-bit resolution), several times faster than std::sin, and free of
// the C library's per-CPU code paths, so every machine renders the same samples.
double SineOfCycles(double x) {
    // The fold keeps the angle within a quarter turn of zero, where the polynomial is accurate.
    // For example 0.7 becomes -0.3, then -0.2, which has the same sine.
    if (x >= 0.5) x -= 1.0;
    if (x > 0.25) {
        x = 0.5 - x;
    } else if (x < -0.25) {
        x = -0.5 - x;
    }
    const double a = kTwoPi * x;
    const double a2 = a * a;
    return a *
           (1.0 + a2 * (-1.0 / 6.0 +
                        a2 * (1.0 / 120.0 + a2 * (-1.0 / 5040.0 + a2 * (1.0 / 362880.0 - a2 / 39916800.0)))));
}

// Writes the low byte first, as WAV requires, whatever the byte order of the host.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xffff);
    PutU16(out, v >> 16);
}

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::size_t SampleCount(double seconds) {
    // Returning 0 early keeps a negative length from turning into a huge unsigned count.
    return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

double NoteHz(double midiNote) {
    return 440.0 * std::exp2((midiNote - 69.0) / 12.0);
}

double DbToGain(double db) {
    // Dividing by 20 makes this an amplitude gain, not a power gain: -20 dB gives 0.1.
    return std::pow(10.0, db / 20.0);
}

std::uint64_t Random::NextBits() {
    // Only this fixed step changes the state; the mixing below shapes the output and is not fed
    // back. As the step is odd, the state visits all 2^64 values before repeating.
    state_ += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double Random::Uniform() {
    // 53 bits fit a double exactly, so the largest result is 1 - 2^-53. Converting all 64 bits
    // could round up to 1.0.
    return static_cast<double>(NextBits() >> 11) * 0x1.0p-53;
}

Oscillator::Oscillator(Wave wave, double phase, std::uint64_t seed)
    : wave_(wave), phase_(phase - std::floor(phase)), noise_(seed) {}

float Oscillator::Next(double hz) {
    // The upper limit of half a cycle keeps the two PolyBlep windows from overlapping and lets a
    // single subtraction wrap the phase below. A negative hz holds the phase still.
    const double dt = std::clamp(hz / kSampleRate, 0.0, 0.5);
    const double t = phase_;
    double value = 0.0;
    switch (wave_) {
        case Wave::Sine:
            value = SineOfCycles(t);
            break;
        case Wave::Triangle:
            value = t < 0.25 ? 4.0 * t : t < 0.75 ? 2.0 - 4.0 * t : 4.0 * t - 4.0;
            break;
        case Wave::Square: {
            value = t < 0.5 ? 1.0 : -1.0;
            value += PolyBlep(t, dt);
            // The falling edge sits at t = 0.5, so the phase is shifted by half a cycle to bring
            // it to PolyBlep's wrap point, and the correction is subtracted because this jump goes
            // down. At t = 0.5 that gives -1 + 1 = 0, the middle of the step.
            const double half = t + 0.5 - std::floor(t + 0.5);
            value -= PolyBlep(half, dt);
            break;
        }
        case Wave::Saw:
            value = 2.0 * t - 1.0 - PolyBlep(t, dt);
            break;
        case Wave::Noise:
            value = noise_.Bipolar();
            break;
    }
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<float>(value);
}

double Adsr::Level(double t, double held) const {
    // The strict comparisons skip a stage of zero length, so a zero attack or decay never divides
    // by zero.
    auto beforeRelease = [this](double x) {
        if (x < attack) return x / attack;
        x -= attack;
        if (x < decay) return 1.0 - (1.0 - sustain) * (x / decay);
        return sustain;
    };
    if (t < 0.0) return 0.0;
    if (t < held) return beforeRelease(t);
    const double fall = t - held;
    if (fall >= release) return 0.0;
    const double left = 1.0 - fall / release;
    // Squaring makes the release flatten out as it reaches zero. With the defaults and held =
    // 0.0025, the note only reaches 0.5; 0.05 s later left is 0.5 and the level is 0.125.
    return beforeRelease(held) * left * left;
}

double Strike(double t, double attack, double tau) {
    if (t < 0.0) return 0.0;
    // Reaches exactly 1 at t = attack, where the exponential below also starts at 1, so the two
    // parts join without a step.
    if (t < attack) return 0.5 - 0.5 * std::cos(std::numbers::pi * t / attack);
    return std::exp(-(t - attack) / tau);
}

double Sweep(double from, double to, double t, double duration) {
    if (t <= 0.0) return from;
    if (t >= duration) return to;
    // Equal times give equal frequency ratios: 200 to 800 passes 400 halfway. Both ends must be
    // nonzero and of the same sign.
    return from * std::pow(to / from, t / duration);
}

double Swell(double t, double duration, double rise) {
    const double x = t / duration;
    if (x <= 0.0 || x >= 1.0) return 0.0;
    const double half = std::numbers::pi / 2.0;
    // Both branches reach 1 at x = rise. A rise of 0 or 1 is fine, because the branch that would
    // divide by zero is then not reached.
    if (x < rise) {
        const double s = std::sin(half * x / rise);
        return s * s;
    }
    const double c = std::cos(half * (x - rise) / (1.0 - rise));
    return c * c;
}

LowPass::LowPass(double hz) {
    SetCutoff(hz);
}

void LowPass::SetCutoff(double hz) {
    // The tangent below grows without bound at half the sample rate, so the cutoff has to stay
    // under it.
    const double limited = std::clamp(hz, 1.0, 0.45 * kSampleRate);
    // Trapezoidal (bilinear) form: exact cutoff, zero gain at Nyquist, and so a high-pass built
    // from it keeps the highs at full level.
    const double g = std::tan(std::numbers::pi * limited / kSampleRate);
    coefficient_ = static_cast<float>(g / (1.0 + g));
}

float LowPass::Process(float x) {
    // v is half of the state's change: the output lies midway between the old and new state. A
    // steady input equal to the state gives v = 0 and passes unchanged.
    const float v = coefficient_ * (x - state_);
    const float y = v + state_;
    state_ = y + v;
    return y;
}

HighPass::HighPass(double hz) : low_(hz) {}

void HighPass::SetCutoff(double hz) {
    low_.SetCutoff(hz);
}

float HighPass::Process(float x) {
    return x - low_.Process(x);
}

Resonant::Resonant(Mode mode, double hz, double q) : mode_(mode) {
    Set(hz, q);
}

void Resonant::Set(double hz, double q) {
    const double limited = std::clamp(hz, 10.0, 0.45 * kSampleRate);
    g_ = std::tan(std::numbers::pi * limited / kSampleRate);
    k_ = 1.0 / std::max(q, 0.1);
}

float Resonant::Process(float x) {
    // Set stores only g_ and k_, so the coefficients derived from them are worked out here for
    // each sample. v1 is the band-pass signal and v2 the low-pass one; ic1_ and ic2_ are the
    // integrator states behind them.
    const double a1 = 1.0 / (1.0 + g_ * (g_ + k_));
    const double a2 = g_ * a1;
    const double a3 = g_ * a2;
    const double v3 = x - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    switch (mode_) {
        case Mode::LowPass:
            return static_cast<float>(v2);
        case Mode::BandPass:
            // Scaling by k_, which is 1/q, cancels the resonant gain at the centre.
            return static_cast<float>(k_ * v1);
        case Mode::HighPass:
            // The three modes add up to the input, so the high-pass is what the other two leave.
            return static_cast<float>(x - k_ * v1 - v2);
    }
    return 0.0f;
}

// Feedback runs from 0.7 to 0.98 and must stay below 1, or the comb loops would never die away.
Reverb::Reverb(double size, double damping)
    : feedback_(static_cast<float>(0.7 + 0.28 * std::clamp(size, 0.0, 1.0))),
      damping_(static_cast<float>(0.4 * std::clamp(damping, 0.0, 1.0))) {
    // Unequal, unrelated lengths (at 44.1 kHz) so the combs' echoes never line up into a pitch.
    for (std::size_t length : {1116, 1188, 1277, 1356, 1422, 1491})
        combs_.push_back({std::vector<float>(length)});
    for (std::size_t length : {556, 441, 341, 225})
        allPasses_.push_back({std::vector<float>(length)});
}

float Reverb::Process(float x) {
    // A constant input x settles at 0.36x / (1 - feedback_) over the six combs: 1.2x at size 0,
    // 18x at size 1.
    const float input = 0.06f * x;
    float sum = 0.0f;
    for (Comb& comb : combs_) {
        // The slot is read before it is overwritten, so it holds the value from one full line
        // length ago. From a fresh state nothing comes out for the first 1116 samples, about 25
        // ms.
        const float out = comb.line[comb.position];
        // This low-pass sits inside the loop, so highs lose more than lows on every pass.
        comb.store = out * (1.0f - damping_) + comb.store * damping_;
        comb.line[comb.position] = input + comb.store * feedback_;
        comb.position = (comb.position + 1) % comb.line.size();
        sum += out;
    }
    for (AllPass& pass : allPasses_) {
        const float held = pass.line[pass.position];
        pass.line[pass.position] = sum + held * 0.5f;
        pass.position = (pass.position + 1) % pass.line.size();
        sum = held - sum;
    }
    return sum;
}

void MixInto(Buffer& into, const Buffer& clip, std::size_t offset, float gain) {
    // Growing first fills any gap with silence. A 50-sample clip at offset 80 takes a 100-sample
    // buffer to 130.
    if (into.size() < offset + clip.size()) into.resize(offset + clip.size(), 0.0f);
    for (std::size_t i = 0; i < clip.size(); ++i)
        into[offset + i] += gain * clip[i];
}

void ApplyGain(Buffer& buffer, float gain) {
    for (float& s : buffer)
        s *= gain;
}

void SoftClip(Buffer& buffer, float ceiling) {
    fern::Check(ceiling > 0.0f && ceiling <= 1.0f, "soft clip ceiling in (0, 1]");
    for (float& s : buffer)
        s = static_cast<float>(ceiling * std::tanh(static_cast<double>(s) / ceiling));
}

void FadeEdges(Buffer& buffer, double fadeInSeconds, double fadeOutSeconds) {
    const std::size_t size = buffer.size();
    // Limiting each fade to the buffer keeps short clips in bounds. Where the two fades overlap,
    // both gains apply.
    const std::size_t in = std::min(size, SampleCount(fadeInSeconds));
    const std::size_t out = std::min(size, SampleCount(fadeOutSeconds));
    for (std::size_t i = 0; i < in; ++i)
        buffer[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / in));
    // The last sample lands exactly on zero, so a clip never ends on a step.
    for (std::size_t i = 0; i < out; ++i)
        buffer[size - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / out));
}

void RemoveDc(Buffer& buffer) {
    HighPass filter(20.0);
    for (float& s : buffer)
        s = filter.Process(s);
}

float Peak(const Buffer& buffer) {
    float peak = 0.0f;
    for (float s : buffer)
        peak = std::max(peak, std::abs(s));
    return peak;
}

void Normalize(Buffer& buffer, double peakDb) {
    const float peak = Peak(buffer);
    // Silence would otherwise divide by zero and turn the samples into NaN.
    if (peak <= 0.0f) return;
    ApplyGain(buffer, static_cast<float>(DbToGain(peakDb) / peak));
}

void TrimTail(Buffer& buffer, double thresholdDb, double keepSeconds) {
    // The threshold is relative to the peak, so thresholdDb is normally negative: -60 keeps what
    // exceeds a thousandth of the peak. An all-zero buffer counts as all tail.
    const float threshold = static_cast<float>(Peak(buffer) * DbToGain(thresholdDb));
    std::size_t last = buffer.size();
    while (last > 0 && std::abs(buffer[last - 1]) <= threshold)
        --last;
    // The minimum stops keepSeconds from lengthening the buffer.
    buffer.resize(std::min(buffer.size(), last + SampleCount(keepSeconds)));
}

void AddReverb(Buffer& buffer, Reverb& room, float wet, double tailSeconds) {
    // The added silence is fed through the room too, which is what renders the ringing tail. The
    // room keeps its state, so reusing it carries leftover ringing into the next buffer.
    buffer.resize(buffer.size() + SampleCount(tailSeconds), 0.0f);
    for (float& s : buffer)
        s += wet * room.Process(s);
}

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& interleaved, int channels, int sampleRate) {
    fern::Check(channels == 1 || channels == 2, "WAV has one or two channels");
    fern::Check(interleaved.size() % static_cast<std::size_t>(channels) == 0, "whole frames only");
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    const auto blockAlign = static_cast<std::uint32_t>(channels * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // Size of the format fields that follow, up to and including the bits per sample.
    PutU32(out, 16);
    PutU16(out, 1);  // integer PCM
    PutU16(out, static_cast<std::uint32_t>(channels));
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    PutU32(out, static_cast<std::uint32_t>(sampleRate) * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (float s : interleaved) {
        fern::Check(std::isfinite(s), "finite samples");
        // The finite check must come first, since lround has no defined result for NaN or
        // infinity. 0.5 scales to 16383.5 and rounds to 16384.
        const long value = std::clamp(std::lround(static_cast<double>(s) * 32767.0), -32767L, 32767L);
        PutU16(out, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))));
    }
    return out;
}

std::vector<float> Interleave(const Buffer& left, const Buffer& right) {
    fern::Check(left.size() == right.size(), "stereo channels of equal length");
    std::vector<float> out;
    out.reserve(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.push_back(left[i]);
        out.push_back(right[i]);
    }
    return out;
}

fern::Result<void> WriteWav(const std::filesystem::path& path, const std::vector<float>& interleaved,
                            int channels) {
    // Encoding comes first, so its checks run before any file is opened.
    const std::vector<std::uint8_t> bytes = EncodeWav(interleaved, channels);
    // The temporary file sits beside the target, so the rename stays within one directory.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return fern::Error{"cannot create " + temporary.string()};
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing here flushes the data while errors can still be seen; the destructor would drop
        // a failure such as a full disk.
        file.close();
        if (!file) return fern::Error{"cannot write " + temporary.string()};
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // The cleanup reuses error and its outcome is ignored; the rename failure is reported
        // either way.
        std::filesystem::remove(temporary, error);
        return fern::Error{"cannot rename " + temporary.string() + " to " + path.string()};
    }
    return fern::Ok();
}

}  // namespace fizz::synth
