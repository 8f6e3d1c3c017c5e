// What the headless backends record stays bounded: a long run keeps the latest entries only.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/Audio.h"
#include "engine/services/Services.h"

namespace fern {
namespace {

TEST(Records, TheNullAudioKeepsTheLatestStartsAndForgetsEndedVoices) {
    NullAudio audio;
    audio.keep = 10;
    AudioClip clip;
    // Half a second against steps of 0.1 s: the last voice is only 0.1 s old after the loop, so it
    // still plays, and the later Advance(1) takes it past its end.
    clip.length = 0.5f;
    int last = 0;
    for (int i = 0; i < 25; ++i) {
        clip.name = std::string("clip").append(std::to_string(i));
        last = audio.Play(clip, 1, false);
        audio.Advance(0.1);
        ASSERT_LE(audio.played.size(), 10u);
    }
    EXPECT_EQ(audio.played.back().clip, "clip24");
    EXPECT_EQ(audio.Count("clip0"), 0) << "the oldest are forgotten";
    EXPECT_TRUE(audio.IsPlaying(last));
    audio.Advance(1);
    EXPECT_FALSE(audio.IsPlaying(last));
    // A limit of 0 drops even the start just made, along with the ten kept before it.
    audio.keep = 0;
    audio.Play(clip, 1, false);
    EXPECT_TRUE(audio.played.empty());
}

TEST(Records, FakeAnalyticsKeepsTheLatestEvents) {
    FakeAnalytics analytics;
    analytics.keep = 4;
    for (int i = 0; i < 9; ++i)
        analytics.CustomEvent(std::string("e").append(std::to_string(i)), {});
    // Nine events against a limit of four, so at least five must have gone.
    ASSERT_LE(analytics.Events().size(), 4u);
    EXPECT_EQ(analytics.Events().back().name, "e8");
}

}  // namespace
}  // namespace fern
