/*
 * Checks the game's synthesised sounds from two sides. The full set of clips is rendered to disk
 * once per test binary, read back by a strict WAV parser and held in memory shared by the
 * fixture's tests, which measure length, level, silence at the ends, pitch and the seam of the
 * music loops. The remaining tests feed short tones and hand-made buffers straight to the
 * oscillators, filters, envelope, soft clip and WAV writer. The measuring helpers, above all the
 * pitch estimate, serve both sides, so a change to one shifts the meaning of many expectations.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/synth/Sounds.h"
#include "tools/synth/Synth.h"

namespace {

using namespace fizz::synth;
namespace fs = std::filesystem;

// The files the game loads by name; a missing or misspelt one would be silent in play.
const std::vector<std::string> kGameClips{"selecting_0",
                                          "selecting_1",
                                          "selecting_2",
                                          "selecting_3",
                                          "selecting_4",
                                          "selecting_5",
                                          "selecting_6",
                                          "selecting_7",
                                          "selecting_8",
                                          "selecting_9",
                                          "pops_0",
                                          "pops_1",
                                          "pops_2",
                                          "pops_3",
                                          "drop_0",
                                          "drop_1",
                                          "drop_2",
                                          "strippedExplosion",
                                          "destroyPackage",
                                          "explosion",
                                          "colorBombExpl",
                                          "block_destroy",
                                          "iceCrack",
                                          "noMatch",
                                          "appearStipedColorBomb",
                                          "gameOver_0",
                                          "gameOver_1",
                                          "complete_0",
                                          "complete_1",
                                          "star_0",
                                          "star_1",
                                          "star_2",
                                          "getStarIngr",
                                          "click",
                                          "swish_0",
                                          "swish_1",
                                          "cash",
                                          "alert",
                                          "timeOut",
                                          "boostBomb",
                                          "boostColorReplace",
                                          "shovel",
                                          "music_map",
                                          "music_level"};

// Opens the file at its end so that tellg gives the size, then rewinds to read. A file that cannot
// be opened gives an empty vector, which ParseWav refuses as too short.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.tellg()));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Little-endian, as WAV stores its numbers, and without a bounds check: the caller makes sure that
// at + 1 lies inside the buffer.
std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

// Low half first: the bytes 44 AC 00 00 give 0xAC44, which is 44100.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// Compares four bytes without the literal's terminating zero, so the blank in "fmt " is part of
// the tag.
bool Tag(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag) {
    return std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

// A parsed file. The samples are scaled for measuring, while maxMagnitude keeps the largest raw
// 16-bit magnitude, so that the clipping test can compare whole numbers.
struct Wav {
    int channels = 0;
    int sampleRate = 0;
    std::vector<double> samples;  // interleaved, full scale = 1.0 (32768)
    int maxMagnitude = 0;
};

// Strict reader for the one layout the game's loader expects: RIFF/WAVE, a 16-byte PCM fmt
// chunk, then the data chunk, with every size field consistent with the file.
std::optional<Wav> ParseWav(const std::vector<std::uint8_t>& b, std::string& why) {
    // The length test comes first and short-circuits the rest, so the tag and field reads below
    // stay inside the buffer. 44 bytes are the 12 of the RIFF header, 24 of the fmt chunk and 8 of
    // the data chunk's header.
    if (b.size() < 44 || !Tag(b, 0, "RIFF") || !Tag(b, 8, "WAVE") || !Tag(b, 12, "fmt ") ||
        !Tag(b, 36, "data")) {
        why = "not a canonical RIFF/WAVE file";
        return std::nullopt;
    }
    // From here on a mismatch is noted and the checks go on, so with several faults the last one
    // is reported. The caller must pass in an empty text, because anything left in it makes a good
    // file fail.
    if (U32(b, 4) != b.size() - 8) why = "RIFF size does not match the file";
    if (U32(b, 16) != 16 || U16(b, 20) != 1) why = "format is not plain PCM";
    Wav wav;
    wav.channels = static_cast<int>(U16(b, 22));
    wav.sampleRate = static_cast<int>(U32(b, 24));
    const std::uint32_t bits = U16(b, 34);
    if (bits != 16) why = "not 16-bit";
    // Two bytes per sample and channel: a mono file has block align 2 and, at 44100 Hz, a byte
    // rate of 88200.
    if (U16(b, 32) != static_cast<std::uint32_t>(wav.channels) * 2) why = "block align is wrong";
    if (U32(b, 28) != static_cast<std::uint32_t>(wav.sampleRate * wav.channels * 2))
        why = "byte rate is wrong";
    if (U32(b, 40) != b.size() - 44) why = "data size does not match the file";
    if (!why.empty()) return std::nullopt;
    // Plain pointers: this loop sees every sample of every clip, also in the unoptimised build.
    wav.samples.resize((b.size() - 44) / 2);
    const std::uint8_t* in = b.data() + 44;
    double* out = wav.samples.data();
    for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        // Both bytes widen to int before they are joined, and the cast then restores the sign: FF
        // FF becomes 65535 and then -1.
        const auto value = static_cast<std::int16_t>(in[2 * i] | in[2 * i + 1] << 8);
        out[i] = value / 32768.0;
        // Held as an int because the magnitude of -32768 does not fit 16 bits.
        const int magnitude = value < 0 ? -value : value;
        if (magnitude > wav.maxMagnitude) wav.maxMagnitude = magnitude;
    }
    return wav;
}

// Divides the sample count by the rate without regard to channels, so the result is a duration for
// mono files alone.
double Seconds(const Wav& wav) {
    return static_cast<double>(wav.samples.size()) / wav.sampleRate;
}

// Peak of the samples from "from" up to but not including "to", in decibels below full scale.
// Silence or an empty range is held at 1e-9, which gives -180 dB instead of the logarithm of zero.
double PeakDb(const std::vector<double>& s, std::size_t from, std::size_t to) {
    double peak = 0.0;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::abs(s[i]));
    return 20.0 * std::log10(std::max(peak, 1e-9));
}

// Fundamental by autocorrelation over a window: the shortest lag whose correlation comes close
// to the best one, refined to its local peak. Robust to the overtones a chime carries.
double EstimatePitch(const std::vector<double>& s, std::size_t from, std::size_t length, int sampleRate) {
    // At 44100 Hz the lags run from 11 to 551 samples, which covers pitches from about 80 to 4000
    // Hz. The loop reads s[i + lag] unchecked and goes one lag beyond the longest, so the caller
    // must supply at least from + length + 552 samples at this rate.
    const std::size_t minLag = static_cast<std::size_t>(sampleRate / 4000);
    const std::size_t maxLag = static_cast<std::size_t>(sampleRate / 80);
    std::vector<double> r(maxLag + 2, 0.0);
    for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag)
        for (std::size_t i = from; i < from + length; ++i)
            r[lag] += s[i] * s[i + lag];
    // Step past the lobe around lag zero first, or a low tone's slow waveform would match itself.
    std::size_t lag = minLag;
    // The correlation first drops below zero about a quarter of a period in, so the search for a
    // peak starts beyond that point.
    while (lag <= maxLag && r[lag] > 0.0)
        ++lag;
    // A periodic tone matches itself after two and three periods as well: 440 Hz peaks near lags
    // 100, 200 and 301. Taking the first lag within 85 percent of the best avoids reporting an
    // octave too low.
    const double best = *std::max_element(r.begin() + static_cast<std::ptrdiff_t>(lag), r.end());
    while (lag <= maxLag && r[lag] < 0.85 * best)
        ++lag;
    // The threshold is met on the rising flank, so this climbs on to the top of the peak.
    while (lag <= maxLag && r[lag + 1] > r[lag])
        ++lag;
    // Parabolic interpolation between neighbouring lags for sub-sample precision.
    const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
    // Offset of the parabola's top from the middle lag, towards the larger neighbour. With a = 1,
    // b = 3 and c = 2 it is 0.5 * -1 / -3, about 0.17 of a sample to the right.
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return sampleRate / (static_cast<double>(lag) + shift);
}

// The root for everything these tests write, so that one variable moves the scratch folders and
// the shared set together.
fs::path TempRoot() {
    const char* root = std::getenv("FERN_TEST_TMP");
    return root ? fs::path(root) : fs::temp_directory_path();
}

// A folder of this process's own, removed again when the object goes.
struct ScratchFolder {
    // The process id keeps tests that run in parallel apart. What an earlier process with the same
    // id left is cleared, but the folder itself is not created: that is up to the code under test,
    // and the missing-folder test relies on it.
    explicit ScratchFolder(const std::string& tag)
        : path(TempRoot() / ("synth-" + tag + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
    }
    ~ScratchFolder() {
        // The overload with an error code does not throw, as a destructor must not.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// CTest runs every test in its own process, so the rendered set is shared between them: one
// folder per test binary (a rebuilt binary renders afresh and clears older sets). Each process
// renders into a private folder and renames it into place; if another got there first, its
// identical set is used.
fs::path SharedRendering(std::string& error) {
    const fs::path self = fs::canonical("/proc/self/exe");
    // Size and modification time stand for the build. A rebuilt binary gets a new key, so it
    // cannot pass on clips rendered by older code.
    const auto stamp = fs::last_write_time(self).time_since_epoch().count();
    const std::string key = "synth-set-" + std::to_string(fs::file_size(self)) + "-" + std::to_string(stamp);
    const fs::path shared = TempRoot() / key;
    // The marker decides, not the folder: without it the set is not taken as finished.
    if (fs::exists(shared / "done")) return shared;
    fs::create_directories(TempRoot());
    for (const auto& entry : fs::directory_iterator(TempRoot())) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        // Sets of older binaries go; this binary's own set and its renders in progress stay.
        if (name.rfind("synth-set-", 0) == 0 && name.rfind(key, 0) != 0) fs::remove_all(entry.path(), ignored);
    }
    // Placed beside the final folder, so the rename below stays within one file system.
    const fs::path mine = TempRoot() / (key + ".part-" + std::to_string(::getpid()));
    const fern::Result<void> written = WriteAllClips(mine);
    if (!written) {
        // A non-empty error is the sign of failure for the caller. The empty path returned with it
        // must not be used.
        error = written.error().message;
        return {};
    }
    // Written after the clips and before the rename, so that the marker and the complete set
    // appear under the shared name in one step.
    std::ofstream(mine / "done") << "complete\n";
    std::error_code lost;
    // A folder cannot be renamed onto one that has files in it. The process that comes second gets
    // an error here and drops its own copy.
    fs::rename(mine, shared, lost);
    if (lost) fs::remove_all(mine, lost);
    return shared;
}

// Loads the rendered clips once for the whole suite. The members are static because GoogleTest
// makes a new fixture object for each test, and the tests only read them.
class SynthClips : public ::testing::Test {
protected:
    // Failures are kept as text in setupError_ and reported by SetUp, so each test of the suite
    // fails with the reason instead of running on an incomplete map.
    static void SetUpTestSuite() {
        folder_ = SharedRendering(setupError_);
        if (!setupError_.empty()) return;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            // Passes over the "done" marker that lies among the clips.
            if (entry.path().extension() != ".wav") continue;
            std::string why;
            std::optional<Wav> wav = ParseWav(ReadBytes(entry.path()), why);
            if (!wav) {
                setupError_ = entry.path().string() + ": " + why;
                return;
            }
            clips_[entry.path().filename().string()] = std::move(*wav);
        }
    }
    static void TearDownTestSuite() { clips_.clear(); }
    void SetUp() override { ASSERT_EQ(setupError_, ""); }

    static bool IsMusic(const std::string& file) { return file.rfind("music_", 0) == 0; }
    // Throws on a name that was not loaded, which fails the test at that point instead of handing
    // back an empty clip.
    static const Wav& Clip(const std::string& name) { return clips_.at(name + ".wav"); }

    static inline fs::path folder_;
    static inline std::string setupError_;
    static inline std::map<std::string, Wav> clips_;
};

// The sets are compared for equality, so an extra file fails as surely as a missing one. The
// catalogue is compared separately because it could drift from what is written.
TEST_F(SynthClips, WritesExactlyTheClipsTheGameLoads) {
    std::set<std::string> expected;
    for (const std::string& name : kGameClips)
        expected.insert(name + ".wav");
    std::set<std::string> written;
    for (const auto& [file, wav] : clips_)
        written.insert(file);
    EXPECT_EQ(written, expected);

    std::set<std::string> catalogued;
    for (const ClipInfo& info : Catalogue())
        catalogued.insert(info.name + ".wav");
    EXPECT_EQ(catalogued, expected);
}

TEST_F(SynthClips, EveryFileIsMonoAt44100HzWithASensibleLength) {
    for (const auto& [file, wav] : clips_) {
        SCOPED_TRACE(file);
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.sampleRate, 44100);
        if (IsMusic(file)) {
            EXPECT_GE(Seconds(wav), 16.0);
            EXPECT_LE(Seconds(wav), 32.0);
            // 32 seconds of mono 16-bit sound take 32 * 88200 = 2822400 bytes, so music within the
            // length limit also fits under this one.
            EXPECT_LE(wav.samples.size() * 2 + 44, 3'000'000u);
        } else {
            EXPECT_GE(Seconds(wav), 0.03);
            EXPECT_LE(Seconds(wav), 2.6);
        }
    }
}

TEST_F(SynthClips, NoSampleClipsAndPeaksSitAtTheirLevels) {
    for (const auto& [file, wav] : clips_) {
        SCOPED_TRACE(file);
        // 32767 is the value the writer gives to samples over full scale, so reaching it would
        // suggest a clipped peak.
        EXPECT_LT(wav.maxMagnitude, 32767);
        const double peak = PeakDb(wav.samples, 0, wav.samples.size());
        if (IsMusic(file)) {
            // -12 dB is about a quarter of full scale, which keeps the music well under the
            // effects: theirs peak between roughly 0.47 and 0.75.
            EXPECT_NEAR(peak, -12.0, 1.5);
        } else {
            EXPECT_LE(peak, -2.5);
            EXPECT_GE(peak, -6.5);
        }
    }
}

TEST_F(SynthClips, EffectsStartAndEndInSilence) {
    for (const auto& [file, wav] : clips_) {
        if (IsMusic(file)) continue;
        SCOPED_TRACE(file);
        const std::vector<double>& s = wav.samples;
        // 0.001 of full scale allows raw values up to 32. A larger first or last sample would be a
        // jump from silence, heard as a click.
        EXPECT_LT(std::abs(s.front()), 0.001);
        EXPECT_LT(std::abs(s.back()), 0.001);
        // The sound has died away before the file ends rather than being cut off.
        const std::size_t lastFiveMs = static_cast<std::size_t>(0.005 * wav.sampleRate);
        // 5 ms are 220 samples, and -30 dB is about 0.03 of full scale. The last sample alone
        // could be near zero by chance in a loud wave.
        EXPECT_LT(PeakDb(s, s.size() - lastFiveMs, s.size()), -30.0);
    }
}

TEST_F(SynthClips, NoClipCarriesADcOffset) {
    for (const auto& [file, wav] : clips_) {
        SCOPED_TRACE(file);
        double sum = 0.0;
        for (double v : wav.samples)
            sum += v;
        // The mean of a centred wave is near zero. The limit allows about 65 raw steps of drift.
        EXPECT_LT(std::abs(sum / static_cast<double>(wav.samples.size())), 0.002);
    }
}

TEST_F(SynthClips, ChainChimesRiseInPitchStepByStep) {
    std::vector<double> pitches;
    for (int step = 0; step < 10; ++step) {
        // The estimate below reads up to 1000 + 2048 + 552 samples, so a chime has to be at least
        // 3600 samples long, about 82 ms.
        const Wav& wav = Clip("selecting_" + std::to_string(step));
        // Past the pluck's attack, where the tone has settled.
        pitches.push_back(EstimatePitch(wav.samples, 1000, 2048, wav.sampleRate));
    }
    // Ratios between neighbours are compared, not pitches, so the scale may be moved up or down as
    // a whole without touching the test.
    for (std::size_t i = 1; i < pitches.size(); ++i) {
        SCOPED_TRACE("selecting_" + std::to_string(i));
        // At least a semitone per step, never more than a fourth: a scale, not a jump.
        EXPECT_GT(pitches[i] / pitches[i - 1], 1.05);
        EXPECT_LT(pitches[i] / pitches[i - 1], 1.4);
    }
    // Small steps alone could still add up to little, so the ten chimes together must span more
    // than an octave.
    EXPECT_GT(pitches.back() / pitches.front(), 2.0);
}

TEST_F(SynthClips, MusicLoopEndsWhereItStarts) {
    for (const char* name : {"music_map", "music_level"}) {
        SCOPED_TRACE(name);
        const std::vector<double>& s = Clip(name).samples;
        const std::size_t n = s.size();
        // Compare the step across the seam with the steps inside the loop, both for the value
        // (a jump is a click) and for the slope (a kink is a softer one).
        std::vector<double> steps, bends;
        // Starts at 2 so that both the step and the bend have the earlier samples they need.
        for (std::size_t i = 2; i < n; ++i) {
            steps.push_back(std::abs(s[i] - s[i - 1]));
            bends.push_back(std::abs(s[i] - 2.0 * s[i - 1] + s[i - 2]));
        }
        // The value that 99.9 percent of the entries do not exceed. The plain maximum would let
        // one sharp attack inside the loop excuse an audible seam. The vector is taken by value
        // because nth_element reorders it.
        auto nearTop = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() * 999 / 1000),
                             v.end());
            return v[v.size() * 999 / 1000];
        };
        // On repeat, s[0] follows s[n - 1]. One step crosses the seam, but two bends do: the one
        // centred on the last sample and the one centred on the first.
        EXPECT_LE(std::abs(s[0] - s[n - 1]), nearTop(steps));
        EXPECT_LE(std::abs(s[0] - 2.0 * s[n - 1] + s[n - 2]), nearTop(bends));
        EXPECT_LE(std::abs(s[1] - 2.0 * s[0] + s[n - 1]), nearTop(bends));
    }
}

TEST_F(SynthClips, RenderingAgainWritesIdenticalBytes) {
    // The first set may come from another process, so equal bytes show that rendering depends
    // neither on the run nor on the folder.
    const ScratchFolder again("again");
    ASSERT_TRUE(WriteAllClips(again.path).ok());
    for (const std::string& name : kGameClips) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> first = ReadBytes(folder_ / (name + ".wav"));
        // Two unreadable files would both give empty vectors and compare as equal.
        EXPECT_FALSE(first.empty());
        // Compared as a plain truth value, so that a mismatch does not print the bytes of whole
        // clips.
        EXPECT_TRUE(first == ReadBytes(again.path / (name + ".wav")));
    }
}

TEST(SynthClipsByName, UnknownNameIsAnErrorNamingIt) {
    // The chimes end at selecting_9, so this is the name a step count one too high would ask for.
    const fern::Result<Buffer> clip = RenderClip("selecting_10");
    ASSERT_FALSE(clip.ok());
    EXPECT_NE(clip.error().message.find("selecting_10"), std::string::npos);
}

// ---- Building blocks ----------------------------------------------------------------------------

Buffer Tone(Wave wave, double hz, double seconds) {
    // One oscillator makes the whole buffer, because it carries its position in the wave from one
    // Next call to the next.
    Oscillator oscillator(wave);
    Buffer out(SampleCount(seconds));
    for (float& s : out)
        s = oscillator.Next(hz);
    return out;
}

// Looks at the second half alone, after a filter has had time to settle from its start. An empty
// buffer gives 0.
double SteadyAmplitude(const Buffer& b) {
    float peak = 0.0f;
    for (std::size_t i = b.size() / 2; i < b.size(); ++i)
        peak = std::max(peak, std::abs(b[i]));
    return peak;
}

TEST(SynthOscillator, EveryWaveRingsAtTheRequestedPitch) {
    struct Case {
        Wave wave;
        double hz;
    };
    // The pitches lie within the 80 to 4000 Hz that EstimatePitch can find, and 0.2 seconds are
    // 8820 samples, more than the 2600 it reads.
    for (const Case& c : {Case{Wave::Sine, 220.0}, Case{Wave::Sine, 1760.0}, Case{Wave::Triangle, 440.0},
                          Case{Wave::Square, 330.0}, Case{Wave::Saw, 523.25}}) {
        SCOPED_TRACE(c.hz);
        const Buffer tone = Tone(c.wave, c.hz, 0.2);
        const std::vector<double> samples(tone.begin(), tone.end());
        EXPECT_NEAR(EstimatePitch(samples, 0, 2048, kSampleRate) / c.hz, 1.0, 0.01);
        // Leaves a tenth of headroom over full scale instead of demanding exactly 1.
        EXPECT_LE(Peak(tone), 1.1f);
    }
}

TEST(SynthOscillator, SameSeedGivesSameNoiseAndOtherSeedsDiffer) {
    Oscillator a(Wave::Noise, 0.0, 7), b(Wave::Noise, 0.0, 7), c(Wave::Noise, 0.0, 8);
    int same = 0, differ = 0;
    for (int i = 0; i < 1000; ++i) {
        // The three are drawn in step, so each comparison is between samples of the same position
        // in their sequences.
        const float x = a.Next(0), y = b.Next(0), z = c.Next(0);
        same += x == y;
        differ += x != z;
        ASSERT_LE(std::abs(x), 1.0f);
    }
    EXPECT_EQ(same, 1000);
    // Different seeds may still agree on a value now and then, so a few matches are allowed.
    EXPECT_GT(differ, 990);
}

TEST(SynthFilters, BandPassPeaksAtUnityAtItsCentreWhateverTheQ) {
    // The lowest Q makes the widest band and is the hardest to pass. Two octaves from the centre
    // the textbook response at Q 0.7 is about 0.36, still under the limit of 0.5.
    for (double q : {0.7, 2.0, 8.0}) {
        SCOPED_TRACE(q);
        auto through = [q](double hz) {
            // Made anew for each tone, so that no ringing from the previous one is carried over.
            Resonant band(Resonant::Mode::BandPass, 1000.0, q);
            Buffer tone = Tone(Wave::Sine, hz, 0.3);
            for (float& s : tone)
                s = band.Process(s);
            return SteadyAmplitude(tone);
        };
        EXPECT_NEAR(through(1000.0), 1.0, 0.03);
        EXPECT_LT(through(4000.0), 0.5);
        EXPECT_LT(through(250.0), 0.5);
    }
}

TEST(SynthFilters, OnePoleFiltersSplitLowFromHigh) {
    // The filter is taken by value, so each call works on its own copy with fresh state.
    auto through = [](auto filter, double hz) {
        Buffer tone = Tone(Wave::Sine, hz, 0.2);
        for (float& s : tone)
            s = filter.Process(s);
        return SteadyAmplitude(tone);
    };
    // A tenth of the cutoff and ten times the cutoff: an ideal one-pole filter passes about 0.995
    // on the near side and 0.1 on the far side.
    EXPECT_GT(through(LowPass(1000.0), 100.0), 0.95);
    EXPECT_LT(through(LowPass(1000.0), 10000.0), 0.15);
    EXPECT_LT(through(HighPass(1000.0), 100.0), 0.15);
    EXPECT_GT(through(HighPass(1000.0), 10000.0), 0.95);
}

TEST(SynthEnvelopes, AdsrReleasesFromWhereverTheNoteGot) {
    // Attack 0.1 s, decay 0.1 s, sustain level 0.5, release 0.2 s. Level takes the time since the
    // note began and how long it was held.
    const Adsr envelope{0.1, 0.1, 0.5, 0.2};
    EXPECT_DOUBLE_EQ(envelope.Level(0.0, 1.0), 0.0);
    EXPECT_NEAR(envelope.Level(0.1, 1.0), 1.0, 1e-9);
    EXPECT_NEAR(envelope.Level(0.5, 1.0), 0.5, 1e-9);
    // Let go halfway up the attack: the release starts at 0.5, not at the sustain level.
    EXPECT_NEAR(envelope.Level(0.05, 0.05), 0.5, 1e-9);
    EXPECT_LT(envelope.Level(0.06, 0.05), 0.5);
    // Held for 0.05 s and released over 0.2 s, the note is over at 0.25 s and has to be exactly
    // zero there.
    EXPECT_DOUBLE_EQ(envelope.Level(0.25, 0.05), 0.0);
}

TEST(SynthMixing, SoftClipBendsLoudSamplesBelowTheCeiling) {
    Buffer b{0.01f, -0.01f, 0.9f, 3.0f, -50.0f};
    SoftClip(b, 0.8f);
    // Quiet samples must come through almost unchanged: the bend is meant for loud ones.
    EXPECT_NEAR(b[0], 0.01f, 1e-4);
    EXPECT_NEAR(b[1], -0.01f, 1e-4);
    for (float s : b)
        EXPECT_LE(std::abs(s), 0.8f);
    // 0.9 and 3.0 both lie over the ceiling. A hard clip would make them equal, while a bend keeps
    // the louder one louder.
    EXPECT_GT(b[3], b[2]);
}

TEST(SynthWav, StereoHeaderAndSampleRounding) {
    // Left: half scale, over full scale, silence; right: negative half, under full scale, tiny.
    const std::vector<float> frames = Interleave({0.5f, 1.7f, 0.0f}, {-0.5f, -3.0f, 0.00001f});
    const std::vector<std::uint8_t> bytes = EncodeWav(frames, 2);
    std::string why;
    const std::optional<Wav> wav = ParseWav(bytes, why);
    ASSERT_TRUE(wav.has_value()) << why;
    EXPECT_EQ(wav->channels, 2);
    EXPECT_EQ(wav->sampleRate, 44100);
    ASSERT_EQ(wav->samples.size(), 6u);
    // Left and right alternate. Samples over full scale stop at 32767 and -32767, so the range is
    // symmetric and -32768 does not occur, and 0.00001 is about a third of a step and rounds to 0.
    const std::vector<int> expected{16384, -16384, 32767, -32767, 0, 0};
    // ParseWav divided by 32768, a power of two, so multiplying by it gives the raw value back
    // exactly.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::lround(wav->samples[i] * 32768.0), expected[i]);
}

TEST(SynthWav, WritingIntoAMissingFolderIsAnErrorNotACrash) {
    const ScratchFolder scratch("missing");
    // Not even the scratch folder exists at this point, so WriteWav has to report the failure and
    // must not create the folders itself.
    const fs::path path = scratch.path / "no" / "such" / "folder" / "x.wav";
    const fern::Result<void> written = WriteWav(path, {0.0f, 0.1f}, 1);
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find("x.wav"), std::string::npos);
}

}  // namespace
