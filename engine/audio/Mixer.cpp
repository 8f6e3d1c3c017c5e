/*
 * Decodes WAV bytes into float samples and sums the playing clips into one limited stereo stream.
 * Play adds a voice to voices_, and each Mix call moves that voice through its clip at the ratio
 * of the two sample rates, then drops one-shots that have run out. The summed frames pass through
 * one shared gain, which carries over from block to block. Time is counted in mixed frames, so the
 * burst window and the order of voices depend on Mix being called, not on a wall clock.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fern {

namespace {

// Assembles the bytes low end first, so the result does not depend on the host's byte order. There
// is no bounds check: the caller must know that at + 3 is inside the buffer.
std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

}  // namespace

Result<Pcm> ReadWav(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string() + ": cannot be read"};
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fail = [&](const char* why) { return Error{file.string() + ": " + why}; };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return fail("not a WAV file");
    Pcm pcm;
    int bits = 0;
    bool haveFormat = false;
    // Needs a whole 8-byte chunk header to go on; fewer trailing bytes end the walk.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = U32(b, at + 4);
        const std::size_t body = at + 8;
        // Subtracting from the file size, rather than adding size to body, cannot wrap; the loop
        // condition keeps body within the file.
        if (size > b.size() - body) return fail("a chunk runs past the end of the file");
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            if (size < 16) return fail("its format chunk is too short");
            const std::uint16_t format = U16(b, body);
            pcm.channels = U16(b, body + 2);
            pcm.rate = static_cast<int>(U32(b, body + 4));
            bits = U16(b, body + 14);
            if (format != 1 && format != 0xFFFE) return fail("only PCM sound is read");
            if (pcm.channels < 1 || pcm.channels > 2) return fail("only mono and stereo are read");
            if (bits != 8 && bits != 16) return fail("only 8- and 16-bit samples are read");
            if (pcm.rate < 1000 || pcm.rate > 192000) return fail("its sample rate is out of range");
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!haveFormat) return fail("its samples come before their format");
            const std::size_t step = static_cast<std::size_t>(bits / 8);
            pcm.samples.reserve(size / step);
            // Bytes of 8-bit sound are unsigned around 128, so 192 becomes 0.5; 16-bit values are
            // signed, so -32768 becomes -1.
            for (std::size_t i = body; i + step <= body + size; i += step)
                pcm.samples.push_back(bits == 8 ? (static_cast<float>(b[i]) - 128.0f) / 128.0f
                                                : static_cast<float>(static_cast<std::int16_t>(U16(b, i))) / 32768.0f);
            // Drops a half frame at the end: 5 stereo samples make 2 frames, so 4 samples stay.
            pcm.samples.resize(pcm.frames() * static_cast<std::size_t>(pcm.channels));
            return pcm;
        }
        // Chunks start on even offsets, so an odd size is followed by one padding byte.
        at = body + size + (size & 1);
    }
    return fail("it holds no samples");
}

Mixer::Mixer(MixerSettings settings) : settings_(settings) {
    // With the defaults this is 0.15 * 44100 = 6615 frames, after which about 63% of a cut has
    // been recovered. The floor of one frame avoids dividing by zero.
    const double frames = std::max(1.0, static_cast<double>(settings_.releaseSeconds) * settings_.rate);
    release_ = static_cast<float>(1.0 - std::exp(-1.0 / frames));
}

int Mixer::Play(std::shared_ptr<const Pcm> clip, float volume, bool loop) {
    // Refusing an empty clip also protects Mix, which wraps loops with a remainder by the clip's
    // length.
    if (!clip || clip->frames() == 0) return 0;
    if (!loop) {
        // By default 0.03 s is 1323 frames. Copies are recognised by the shared pointer, so equal
        // samples held in two Pcm objects count apart. Starts between two Mix calls share one
        // clock value.
        const auto window = static_cast<std::uint64_t>(settings_.burstSeconds * static_cast<float>(settings_.rate));
        const auto copies = std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
            return v.clip == clip && clock_ - v.startFrame <= window;
        });
        if (copies >= settings_.burstVoices) return 0;
    }
    if (static_cast<int>(voices_.size()) >= settings_.voices) {
        auto oldest = voices_.end();
        // Compares the start counter, not startFrame, because several voices can start on the same
        // frame.
        for (auto it = voices_.begin(); it != voices_.end(); ++it)
            if (!it->loop && (oldest == voices_.end() || it->started < oldest->started)) oldest = it;
        if (oldest == voices_.end()) return 0;
        voices_.erase(oldest);
    }
    Voice v;
    v.id = nextId_++;
    v.clip = std::move(clip);
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    v.loop = loop;
    v.started = ++starts_;
    v.startFrame = clock_;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Mixer::Stop(int voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void Mixer::SetVolume(int voice, float volume) {
    for (Voice& v : voices_)
        if (v.id == voice) v.volume = std::clamp(volume, 0.0f, 1.0f);
}

bool Mixer::IsPlaying(int voice) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

// The gain that brings a sum of this level under the soft knee: unity up to the threshold,
// then a bend of slope 1 there that approaches the ceiling and never reaches it (x / (1 + x)
// stays below 1 where a tanh would round to it).
float Mixer::Limit(float level) {
    const float t = settings_.threshold, room = settings_.ceiling - settings_.threshold;
    // Silence returns here too, so the division by level below never sees zero. Without room above
    // the threshold the knee becomes a hard limit at the threshold.
    if (level <= t || room <= 0) return level <= t ? 1.0f : t / level;
    // With the defaults a level of 0.9 gives over = 1, an output of 0.6 + 0.3 * 0.5 = 0.75 and a
    // gain of about 0.83.
    const float over = (level - t) / room;
    return (t + room * over / (1 + over)) / level;
}

void Mixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    const auto n = static_cast<std::size_t>(frames);
    sum_.assign(2 * n, 0.0f);
    for (Voice& v : voices_) {
        const Pcm& pcm = *v.clip;
        const std::size_t length = pcm.frames();
        // A 22050 Hz clip in a 44100 Hz mix advances half a clip frame per output frame.
        const double step = static_cast<double>(pcm.rate) / settings_.rate;
        const float gain = settings_.voiceGain * v.volume;
        const bool stereo = pcm.channels == 2;
        for (std::size_t f = 0; f < n; ++f) {
            if (v.position >= static_cast<double>(length)) {
                if (!v.loop) break;
                // The remainder keeps the fraction past the end, so a loop does not drift:
                // position 100.5 in a 100-frame clip goes on at 0.5.
                v.position = std::fmod(v.position, static_cast<double>(length));
            }
            // Linear steps between the clip's frames; a loop's last frame leads to its first.
            const auto i = static_cast<std::size_t>(v.position);
            const auto frac = static_cast<float>(v.position - static_cast<double>(i));
            const std::size_t j = i + 1 < length ? i + 1 : (v.loop ? 0 : i);
            const std::size_t c = static_cast<std::size_t>(pcm.channels);
            const float l0 = pcm.samples[i * c], l1 = pcm.samples[j * c];
            const float r0 = stereo ? pcm.samples[i * c + 1] : l0, r1 = stereo ? pcm.samples[j * c + 1] : l1;
            sum_[2 * f] += (l0 + (l1 - l0) * frac) * gain;
            sum_[2 * f + 1] += (r0 + (r1 - r0) * frac) * gain;
            v.position += step;
        }
    }
    // Finished one-shots leave only after the whole block is mixed, which is when IsPlaying turns
    // false for them and their slots free up.
    std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= static_cast<double>(v.clip->frames()); });

    for (std::size_t f = 0; f < n; ++f) {
        const float left = sum_[2 * f], right = sum_[2 * f + 1];
        // Both channels get the gain of the louder one, so limiting does not shift the stereo
        // balance.
        const float level = std::max(std::fabs(left), std::fabs(right));
        const float target = Limit(level);
        // Down at once, so no sample passes the knee; back up slowly, so the cut does not pump.
        gain_ = target < gain_ ? target : gain_ + (target - gain_) * release_;
        // Muting acts after the limiter has been updated, so its gain keeps following the sum and
        // is current when sound returns.
        const float g = muted_ ? 0.0f : gain_;
        out[2 * f] = left * g;
        out[2 * f + 1] = right * g;
        meter_.peakIn = std::max(meter_.peakIn, level);
        meter_.peakOut = std::max(meter_.peakOut, level * g);
        if (target < 1) ++meter_.limited;
        if (gain_ < 1) meter_.reductionDb = std::max(meter_.reductionDb, -20.0f * std::log10(std::max(gain_, 1e-6f)));
    }
    meter_.frames += n;
    clock_ += n;
}

Mixer::Meter Mixer::TakeMeter() {
    const Meter m = meter_;
    meter_ = {};
    return m;
}

}  // namespace fern
