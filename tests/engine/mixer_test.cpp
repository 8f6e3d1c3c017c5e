// The mixer: voices at their gain, clips at any rate, voice stealing, and the limiter that
// keeps a pile-up of sounds below the ceiling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"

using namespace fern;

namespace {

// Builds a clip with the same value in each sample, so an expected output level is just value
// times volume times voiceGain, wherever in the clip it is read. The tests treat it as mono: one
// sample is one frame.
std::shared_ptr<const Pcm> Constant(float value, std::size_t frames, int rate = 44100) {
    auto pcm = std::make_shared<Pcm>();
    pcm->samples.assign(frames, value);
    pcm->rate = rate;
    return pcm;
}

// The sign flips every period / 2 samples: with the default 100, samples 0 to 49 are +amplitude
// and 50 to 99 are -amplitude. A period below 2 would make the divisor zero. Clips built with the
// same period are in phase, so their peaks add up fully.
std::shared_ptr<const Pcm> Square(float amplitude, std::size_t frames, int period = 100) {
    auto pcm = std::make_shared<Pcm>();
    for (std::size_t i = 0; i < frames; ++i)
        pcm->samples.push_back((i / static_cast<std::size_t>(period / 2)) % 2 == 0 ? amplitude : -amplitude);
    return pcm;
}

// The output is interleaved stereo: frame i has its left sample at 2 * i and its right one at 2 *
// i + 1. Each call moves the voices on, so a second call carries on where the first stopped.
std::vector<float> Mix(Mixer& mixer, int frames) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    mixer.Mix(out.data(), frames);
    return out;
}

// The process id in the name keeps test runs that share the temporary folder apart.
std::filesystem::path Scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("fern-mixer-" + std::to_string(::getpid()) + "-" + name);
}

// A WAV file with the given header fields and sample bytes.
void WriteWav(const std::filesystem::path& file, int format, int channels, int rate, int bits,
              const std::vector<unsigned char>& data) {
    FILE* f = std::fopen(file.c_str(), "wb");
    // The integers go out in the machine's own byte order, which matches the little-endian WAV
    // layout only on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // This size leaves out the first eight bytes of the file: 36 more header bytes plus the data,
    // so 40 for four data bytes.
    u32(static_cast<std::uint32_t>(36 + data.size()));
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16), u16(static_cast<std::uint16_t>(format)), u16(static_cast<std::uint16_t>(channels));
    // The second value is bytes per second: 22050 * 1 * 16 / 8 = 44100 for the 16-bit mono file
    // below.
    u32(static_cast<std::uint32_t>(rate)), u32(static_cast<std::uint32_t>(rate * channels * bits / 8));
    u16(static_cast<std::uint16_t>(channels * bits / 8)), u16(static_cast<std::uint16_t>(bits));
    std::fwrite("data", 1, 4, f);
    u32(static_cast<std::uint32_t>(data.size()));
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(Mixer, WavFilesOfEightAndSixteenBitsAreReadAndOthersRefusedByName) {
    const auto mono16 = Scratch("mono16.wav"), stereo8 = Scratch("stereo8.wav"), deep = Scratch("deep.wav");
    // Low byte first, 0x4000 is 16384, and 16384 / 32768 = 0.5; 0xC000 read as signed is -16384.
    WriteWav(mono16, 1, 1, 22050, 16, {0x00, 0x40, 0x00, 0xC0});  // +0.5, -0.5
    // Eight-bit samples are unsigned around 128: (0xC0 - 128) / 128 = 0.5 and (0x40 - 128) / 128 =
    // -0.5.
    WriteWav(stereo8, 1, 2, 44100, 8, {0xC0, 0x40});                // one frame: +0.5 | -0.5
    // Three bytes make one whole 24-bit frame, so the bit depth is the only thing to refuse here.
    WriteWav(deep, 1, 1, 44100, 24, {0, 0, 0});
    auto a = ReadWav(mono16);
    ASSERT_TRUE(a.ok()) << a.error().message;
    EXPECT_EQ(a->rate, 22050);
    EXPECT_EQ(a->frames(), 2u);
    EXPECT_FLOAT_EQ(a->samples[0], 0.5f);
    EXPECT_FLOAT_EQ(a->samples[1], -0.5f);
    auto b = ReadWav(stereo8);
    ASSERT_TRUE(b.ok()) << b.error().message;
    EXPECT_EQ(b->channels, 2);
    EXPECT_EQ(b->frames(), 1u);
    EXPECT_FLOAT_EQ(b->samples[0], 0.5f);
    EXPECT_FLOAT_EQ(b->samples[1], -0.5f);
    auto c = ReadWav(deep);
    ASSERT_FALSE(c.ok());
    EXPECT_NE(c.error().message.find(deep.string()), std::string::npos);
    EXPECT_NE(c.error().message.find("8- and 16-bit"), std::string::npos);
    EXPECT_FALSE(ReadWav(Scratch("missing.wav")).ok());
    for (const auto& f : {mono16, stereo8, deep})
        std::filesystem::remove(f);
}

TEST(Mixer, AVoiceSoundsAtTheMixersGainAndItsVolumeUntilItsClipEnds) {
    Mixer mixer;
    const int voice = mixer.Play(Constant(0.8f, 100), 0.5f, false);
    ASSERT_NE(voice, 0);
    // Mixing 50 frames more than the clip holds puts its end inside the buffer: frame 99 is the
    // last to sound and frame 100 the first silent one.
    const auto out = Mix(mixer, 150);
    EXPECT_FLOAT_EQ(out[0], 0.8f * 0.5f * mixer.settings().voiceGain) << "left";
    EXPECT_FLOAT_EQ(out[1], out[0]) << "a mono clip sounds on both sides";
    EXPECT_FLOAT_EQ(out[2 * 99], out[0]);
    EXPECT_FLOAT_EQ(out[2 * 100], 0) << "silence after the clip";
    EXPECT_FALSE(mixer.IsPlaying(voice));
    EXPECT_EQ(mixer.VoiceCount(), 0);
}

TEST(Mixer, ALoopWrapsAndAClipOfAnotherRateKeepsItsLength) {
    Mixer mixer;
    const int loop = mixer.Play(Constant(0.4f, 10), 1, true);
    auto out = Mix(mixer, 1000);
    EXPECT_TRUE(mixer.IsPlaying(loop));
    EXPECT_FLOAT_EQ(out[2 * 999], 0.4f * mixer.settings().voiceGain) << "still sounding a hundred times over";
    // The loop would otherwise go on sounding and spoil the check for silence at frame 205.
    mixer.Stop(loop);
    const int half = mixer.Play(Constant(0.4f, 100, 22050), 1, false);  // 100 frames at half the rate
    out = Mix(mixer, 300);
    // The clip should end at output frame 200, so the checks at 195 and 205 leave a few frames of
    // slack around the end.
    EXPECT_GT(out[2 * 195], 0) << "it lasts twice as many output frames";
    EXPECT_FLOAT_EQ(out[2 * 205], 0);
    EXPECT_FALSE(mixer.IsPlaying(half));
}

TEST(Mixer, WithEveryVoiceBusyTheOldestOneShotMakesRoomButLoopsStay) {
    Mixer mixer({.voices = 3});
    const int loop = mixer.Play(Constant(0.1f, 10), 1, true);
    const int first = mixer.Play(Constant(0.1f, 1000), 1, false);
    const int second = mixer.Play(Constant(0.1f, 1000), 1, false);
    // The loop, first and second fill all three voices, so this call has to take one. The loop is
    // the oldest of them but is passed over.
    const int third = mixer.Play(Constant(0.1f, 1000), 1, false);
    EXPECT_NE(third, 0);
    EXPECT_TRUE(mixer.IsPlaying(loop));
    EXPECT_FALSE(mixer.IsPlaying(first)) << "the oldest one-shot gave its voice up";
    EXPECT_TRUE(mixer.IsPlaying(second));
    Mixer loops({.voices = 2});
    loops.Play(Constant(0.1f, 10), 1, true);
    loops.Play(Constant(0.1f, 10), 1, true);
    EXPECT_EQ(loops.Play(Constant(0.1f, 10), 1, false), 0) << "loops are never cut";
}

TEST(Mixer, APileUpOfSoundsStaysBelowTheCeilingAndQuietSumsPassUntouched) {
    Mixer mixer;
    const MixerSettings& s = mixer.settings();
    // Two voices whose sum stays under the threshold: exactly their sum.
    mixer.Play(Constant(0.5f, 441), 1, false);
    mixer.Play(Constant(0.4f, 441), 1, false);
    // This uses up both clips to their last frame, so they add nothing to the pile-up that
    // follows.
    auto out = Mix(mixer, 441);
    EXPECT_FLOAT_EQ(out[0], (0.5f + 0.4f) * s.voiceGain);
    EXPECT_EQ(mixer.TakeMeter().limited, 0u);
    // Twenty full-scale squares at once for a tenth of a second, then one quiet tone.
    for (int i = 0; i < 20; ++i)
        mixer.Play(Square(1.0f, 4410), 1, false);
    // Each Square call made a clip of its own, so the limit on copies of one clip leaves all
    // twenty in.
    out = Mix(mixer, 4410);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    // peakIn is the level before the limiter and peakOut the level after it, which must match the
    // peak found in the buffer.
    const Mixer::Meter m = mixer.TakeMeter();
    EXPECT_GT(m.peakIn, 9.0f) << "the sum alone would be ten times full scale";
    EXPECT_LT(peak, s.ceiling);
    EXPECT_GT(peak, s.threshold) << "turned down, not silenced";
    EXPECT_FLOAT_EQ(m.peakOut, peak);
    // Twenty decibels is a factor of ten, about what it takes to bring a sum ten times too loud
    // below full scale.
    EXPECT_GT(m.reductionDb, 20);
    // The squares ended with the last buffer, so this tone plays alone, and a low level at its
    // start can only come from the limiter still letting go.
    mixer.Play(Constant(0.2f, 44100), 1, false);
    out = Mix(mixer, 44100);
    EXPECT_LT(out[0], 0.2f * s.voiceGain * 0.5f) << "just after, the level is still held down";
    EXPECT_NEAR(out[2 * 44099], 0.2f * s.voiceGain, 0.2f * s.voiceGain * 0.01f) << "and recovers within a second";
}

TEST(Mixer, ABurstOfOneClipSoundsAtMostTwiceButOtherClipsAndLaterCopiesPlay) {
    Mixer mixer;
    // Both clips hold equal samples but are separate objects, so the limit has to tell clips apart
    // by object and not by sound.
    const auto landing = Constant(0.1f, 44100), other = Constant(0.1f, 44100);
    std::vector<int> voices;
    for (int i = 0; i < 5; ++i)
        voices.push_back(mixer.Play(landing, 1, false));
    EXPECT_NE(voices[0], 0);
    EXPECT_NE(voices[1], 0);
    EXPECT_EQ(voices[2], 0) << "a third copy at the same moment is one landing made louder: left out";
    EXPECT_EQ(voices[4], 0);
    EXPECT_NE(mixer.Play(other, 1, false), 0) << "another clip is another sound";
    const auto out = Mix(mixer, 1);
    // Two landings and the other clip make three voices of 0.1; a refused copy that still sounded
    // would raise this sum.
    EXPECT_FLOAT_EQ(out[0], 3 * 0.1f * mixer.settings().voiceGain);
    // Time passes for the mixer by mixing, not by waiting: this takes it ten frames beyond the
    // burst at 44100 frames a second.
    Mix(mixer, static_cast<int>(mixer.settings().burstSeconds * 44100) + 10);
    EXPECT_NE(mixer.Play(landing, 1, false), 0) << "once the burst is over the clip plays again";
    EXPECT_NE(mixer.Play(landing, 1, true), 0) << "loops are not counted in bursts";
}

TEST(Mixer, MutedTheOutputIsSilentWhileVoicesPlayOn) {
    Mixer mixer;
    const int voice = mixer.Play(Constant(0.5f, 200), 1, false);
    mixer.SetMuted(true);
    // Half of the 200 frames pass while muted, which leaves enough of the clip for the 50 frames
    // mixed after unmuting.
    const auto out = Mix(mixer, 100);
    EXPECT_FLOAT_EQ(out[0], 0);
    EXPECT_TRUE(mixer.IsPlaying(voice));
    mixer.SetMuted(false);
    EXPECT_GT(Mix(mixer, 50)[0], 0);
}
