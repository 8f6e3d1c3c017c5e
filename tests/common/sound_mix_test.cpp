// The loudest overlap of the game, mixed offline through the same mixer the sound device uses:
// a chain of fourteen pieces with two stripes and a package, every sound it sets off (the
// selection notes, pops, blasts, flowers and landings) at the moments the game played them, and
// the level tune under it. Below full scale, with the limiter only shaving the peaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/testing/Runner.h"
#include "game/GameTypes.h"
#include "game/board/DevelopmentLevel.h"
#include "game/board/LevelManager.h"
#include "game/common/MusicBase.h"
#include "game/resolve/StartingPieces.h"

using namespace fizz;

namespace {

// Level 1 (7 x 8, four colours) with the two bottom rows all of colour 0: one striped piece
// across, one down and a package among them.
const std::vector<std::string> kPieces = {
    "1 2 3 1 2 3 1", "2 3 1 2 3 1 2", "3 1 2 3 1 2 3", "1 2 3 1 2 3 1",
    "2 3 1 2 3 1 2", "3 1 2 3 1 2 3", "0 0 0H 0 0 0P 0", "0 0V 0 0 0 0 0",
};

struct Start {
    std::string clip;
    float volume;
    bool loop;
    double at;
};

// Plays the chain in the game and returns every sound it started, in order.
std::vector<Start> PlayTheLongChain(fern::Runner& run) {
    RegisterGameTypes(run.engine.types);
    EXPECT_TRUE(OpenLevelForDevelopment(run.engine, 1).ok());
    LevelManager& lm = *LevelManager::THIS;
    EXPECT_TRUE(run.RunUntil([&] { return lm.gameStatus() == GameState::Playing; }, 10));
    auto pieces = StartingPieces::Parse(kPieces);
    EXPECT_TRUE(pieces.ok());
    EXPECT_TRUE(pieces->Fits(lm).ok());
    pieces->Place(lm);
    run.Frames(2);
    std::vector<std::pair<int, int>> path;
    for (int col = 0; col < 7; ++col)
        path.emplace_back(col, 7);
    for (int col = 6; col >= 0; --col)
        path.emplace_back(col, 6);
    const std::size_t before = run.engine.audio.recorder().played.size();
    run.PointerDownAt(lm.GetSquare(path[0].first, path[0].second)->transform()->position());
    run.Frames(1);
    for (const auto& [col, row] : path) {
        run.PointerMoveAt(lm.GetSquare(col, row)->transform()->position());
        run.Frames(1);
    }
    EXPECT_EQ(lm.destroyAnyway.size(), path.size()) << "the whole chain was drawn";
    run.PointerUpAt(lm.GetSquare(path.back().first, path.back().second)->transform()->position());
    run.Frames(1);
    run.RunUntil([&] { return !lm.DragBlocked(); }, 20);
    run.Seconds(2);
    const auto& played = run.engine.audio.recorder().played;
    std::vector<Start> out;
    for (std::size_t i = before; i < played.size(); ++i)
        out.push_back({played[i].clip, played[i].volume, played[i].loop, played[i].at});
    return out;
}

}  // namespace

TEST(SoundMix, TheLoudestOverlapOfTheGameStaysBelowFullScale) {
    fern::Runner run;
    const std::vector<Start> starts = PlayTheLongChain(run);
    if (::testing::Test::HasFailure()) return;
    ASSERT_GT(starts.size(), 20u) << "a long chain sets off many sounds";
    const double t0 = starts.front().at;

    std::map<std::string, std::shared_ptr<const fern::Pcm>> clips;
    auto load = [&](const std::string& name) {
        auto& slot = clips[name];
        if (!slot) {
            const fern::AudioClip* clip = run.engine.resources.LoadClip(name);
            EXPECT_NE(clip, nullptr) << name;
            if (!clip) return slot;
            auto pcm = fern::ReadWav(clip->file);
            EXPECT_TRUE(pcm.ok()) << name;
            if (pcm.ok()) slot = std::make_shared<const fern::Pcm>(std::move(*pcm));
        }
        return slot;
    };
    // The level tune plays under everything, at the music player's volume.
    ASSERT_TRUE(MusicBase::Instance && MusicBase::Instance->audioSource);
    const float musicVolume = MusicBase::Instance->audioSource->volume;

    fern::Mixer mixer;  // the settings the sound device uses
    const int rate = mixer.settings().rate;
    mixer.Play(load("sounds/music_level"), musicVolume, true);
    // Without the mixer's headroom: every clip at its volume, summed.
    std::vector<float> plain;
    std::vector<float> out(2);
    float peak = 0;
    std::size_t full = 0, frame = 0;
    const auto end = static_cast<std::size_t>((starts.back().at - t0 + 3.0) * rate);
    std::size_t next = 0;
    auto addPlain = [&](const fern::Pcm& pcm, float volume, std::size_t from) {
        if (plain.size() < from + pcm.frames()) plain.resize(from + pcm.frames());
        for (std::size_t i = 0; i < pcm.frames(); ++i)
            plain[from + i] += pcm.samples[i * static_cast<std::size_t>(pcm.channels)] * volume;
    };
    if (auto tune = load("sounds/music_level"))
        for (std::size_t at = 0; at < end; at += tune->frames())
            addPlain(*tune, musicVolume, at);
    for (; frame < end; ++frame) {
        while (next < starts.size() && (starts[next].at - t0) * rate <= static_cast<double>(frame)) {
            if (auto pcm = load(starts[next].clip); pcm && !starts[next].loop) {
                mixer.Play(pcm, starts[next].volume, false);
                addPlain(*pcm, starts[next].volume, frame);
            }
            ++next;
        }
        mixer.Mix(out.data(), 1);
        for (float v : out) {
            peak = std::max(peak, std::fabs(v));
            full += std::fabs(v) >= 32767.0f / 32768.0f ? 1 : 0;
        }
    }
    const fern::Mixer::Meter meter = mixer.TakeMeter();
    float plainPeak = 0;
    std::size_t plainFull = 0;
    for (float v : plain) {
        plainPeak = std::max(plainPeak, std::fabs(v));
        plainFull += std::fabs(v) >= 32767.0f / 32768.0f ? 1 : 0;
    }
    std::printf("%zu sounds; summed plainly: peak %.2f (%zu samples at full scale); mixed: peak %.3f "
                "(%.1f dBFS), %zu samples at full scale, limiter on %.1f%% of the frames, deepest cut %.1f dB\n",
                starts.size(), plainPeak, plainFull, peak, 20 * std::log10(peak), full,
                100.0 * static_cast<double>(meter.limited) / static_cast<double>(meter.frames), meter.reductionDb);

    EXPECT_GT(plainPeak, 1.0f) << "summed plainly, this overlap clips: it is a real worst case";
    EXPECT_EQ(full, 0u) << "mixed, no sample reaches full scale";
    EXPECT_LT(peak, mixer.settings().ceiling);
    EXPECT_LT(static_cast<double>(meter.limited) / static_cast<double>(meter.frames), 0.05)
        << "the headroom does most of the work; the limiter only meets the peaks";
    EXPECT_LT(meter.reductionDb, 10) << "and shaves them, without ducking the whole mix";
}
