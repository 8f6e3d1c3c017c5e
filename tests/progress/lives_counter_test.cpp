/*
 * Checks how the lives label runs the refill timer: ticking it, crediting time away, adding a life
 * and showing the countdown. Most tests store a player's state, create the store that loads it,
 * then a label, and run frames; the label's first frame takes over the refill period and credits
 * the time since the exit date. Lives and timer are static in InitScript, so labels share them.
 * Frames move the timer while the wall clock moves only by hand, which lets tests tell ticked time
 * from time away.
 */
#include "ProgressFixture.h"

namespace fizz::testing {
namespace {

// Must match the runner's frame time, as the expected timers subtract whole ticks of it.
constexpr float kFrame = 1.0f / 60.0f;

// Time away credited by the lives label on its first frame, with the default 960 s period.
struct AwayCase {
    const char* what;
    int lifes;
    float timer;
    double away;
    int expectLifes;
    float expectTimer;  // after the first frame's tick as well
    bool expectTicking;
};

// With 500 s left, 1800 s away would earn a life after 500 s and leave 1300 s, more than another
// period. That rest is dropped: the result is one life and a fresh 960 s.
TEST_F(ProgressTest, TimeAwayGivesAtMostOneLifeUnlessItRestoresThemAll) {
    const AwayCase cases[] = {
        // 1800 s (not more than the two missing periods of 960 s): one life, a fresh period.
        {"1800 s, fresh period", 3, 960, 1800, 4, 960 - kFrame, true},
        {"1800 s, 500 s left", 3, 500, 1800, 4, 960 - kFrame, true},
        // Exactly two periods still counts as ticking time.
        {"1920 s", 3, 960, 1920, 4, 960 - kFrame, true},
        // More than the missing periods restores every life and leaves the timer at 0.
        {"2000 s", 3, 960, 2000, 5, 0, false},
        {"a few seconds", 4, 300, 10, 4, 290 - kFrame, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so no stored value carries over from the case before.
        fern::Runner fresh;
        fern::Engine& e = fresh.engine;
        e.clock.SetFixedUtc(fern::DateTime(2024, 5, 1, 12, 0, 0, fern::DateTimeKind::Utc));
        e.prefs.SetInt(PrefKeys::kLauched, 1);
        e.prefs.SetInt(PrefKeys::kLifes, c.lifes);
        e.prefs.SetFloat(PrefKeys::kRestLifeTimer, c.timer);
        e.prefs.SetString(PrefKeys::kDateOfExit, e.clock.Now().AddSeconds(-c.away).ToLocalText());
        e.CreateObject("InitScript")->AddComponent<InitScript>();
        auto* counter = e.CreateObject("LifesLabel")->AddComponent<LIFESAddCounter>();
        fresh.Frames(1);
        EXPECT_EQ(InitScript::Lifes, c.expectLifes);
        EXPECT_EQ(e.prefs.GetInt(PrefKeys::kLifes), c.expectLifes);
        EXPECT_NEAR(InitScript::RestLifeTimer, c.expectTimer, 1e-3);
        EXPECT_EQ(counter->startTimer, c.expectTicking);
    }
}

TEST_F(ProgressTest, TheRefillPeriodComesFromTheStoresThreeParts) {
    MakeStore([](InitScript& s) {
        s.TotalTimeForRestLifeHours = 1;
        s.TotalTimeForRestLifeMin = 2;
        s.TotalTimeForRestLifeSec = 3;
    });
    LIFESAddCounter* counter = MakeCounter();
    // 900 is the label's own default; the store's period replaces it on the first frame: 3600 + 2
    // × 60 + 3 = 3723.
    EXPECT_FLOAT_EQ(counter->TotalTimeForRestLife, 900);
    runner.Frames(1);
    EXPECT_FLOAT_EQ(counter->TotalTimeForRestLife, 3723);
}

TEST_F(ProgressTest, ALifeIsAddedWhenTheTimerReachesOneSecond) {
    StoreReturningPlayer(3, 3.0f, 0);
    MakeStore();
    MakeCounter();
    // From 3 s the timer stands at 1.1 s after 1.9 s, still too early; 0.2 s later it has passed 1
    // s, so the life is added and the period starts again.
    runner.Seconds(1.9);
    EXPECT_EQ(InitScript::Lifes, 3);
    runner.Seconds(0.2);
    EXPECT_EQ(InitScript::Lifes, 4);
    EXPECT_NEAR(InitScript::RestLifeTimer, 960, 0.1);
}

TEST_F(ProgressTest, TheTimerRunsOnRealTimeWhileTheGameClockIsFrozen) {
    StoreReturningPlayer(3, 100.0f, 0);
    MakeStore();
    MakeCounter();
    engine().time.timeScale = 0;
    runner.Seconds(10);
    EXPECT_NEAR(InitScript::RestLifeTimer, 90, 0.05);
}

TEST_F(ProgressTest, WithFullLivesTheTimerRunsDownAndRestartsAtTheFullPeriod) {
    MakeStore();  // first run: full lives
    LIFESAddCounter* counter = MakeCounter();
    InitScript::RestLifeTimer = 2;
    counter->startTimer = true;
    runner.Seconds(2.5);
    EXPECT_EQ(InitScript::Lifes, 5);
    // Down to 0 after 2 s, back to 960 on the next tick, then running down again for ~0.5 s.
    EXPECT_NEAR(InitScript::RestLifeTimer, 960 - 0.5, 0.05);
}

TEST_F(ProgressTest, ComingBackFromTheBackgroundCreditsTheTimeAway) {
    StoreReturningPlayer(2, 960, 0);
    MakeStore();
    LIFESAddCounter* counter = MakeCounter();
    runner.Frames(1);
    ASSERT_TRUE(counter->startTimer);
    engine().SetApplicationPaused(true);
    // 1000 s is one period and 40 s. The 40 s are not taken off the fresh period.
    engine().clock.Advance(fern::TimeSpan::FromSeconds(1000));
    engine().SetApplicationPaused(false);
    // Coming back only clears the flag; the credit is worked out on the next frame, as on the
    // first one.
    EXPECT_FALSE(counter->startTimer);
    runner.Frames(1);
    EXPECT_EQ(InitScript::Lifes, 3);
    EXPECT_NEAR(InitScript::RestLifeTimer, 960 - kFrame, 0.01) << "one life, then a fresh period";
}

TEST_F(ProgressTest, TimeTickedWhileUnfocusedIsNotCreditedTwice) {
    // A desktop window that lost focus keeps running frames: those seconds are ticked, and the
    // return of the focus must not add them again from the exit date.
    StoreReturningPlayer(2, 960, 0);
    MakeStore();
    MakeCounter();
    runner.Frames(1);
    engine().SetApplicationFocus(false);
    for (int i = 0; i < 600; ++i) {
        // The wall clock is frozen, so it is moved by hand in step with the frames, 10 s in all.
        // Crediting those seconds again would leave about 940 s instead of 950 s.
        engine().clock.Advance(fern::TimeSpan::FromSeconds(kFrame));
        runner.Frames(1);
    }
    const float before = InitScript::RestLifeTimer;
    engine().SetApplicationFocus(true);
    runner.Frames(1);
    EXPECT_EQ(InitScript::Lifes, 2);
    EXPECT_NEAR(InitScript::RestLifeTimer, before - kFrame, 0.05);
}

TEST_F(ProgressTest, ShowingTheLabelAgainCreditsOnlyTheTimeItWasHidden) {
    StoreReturningPlayer(2, 960, 0);
    MakeStore();
    LIFESAddCounter* counter = MakeCounter();
    runner.Seconds(1);
    counter->gameObject()->SetActive(false);
    engine().clock.Advance(fern::TimeSpan::FromSeconds(100));
    counter->gameObject()->SetActive(true);
    runner.Frames(1);
    // Hidden and shown with no clock change, so nothing may be credited. Counting the 100 s from
    // the earlier hiding again would leave about 759 s instead of 859 s.
    counter->gameObject()->SetActive(false);
    counter->gameObject()->SetActive(true);
    runner.Frames(1);
    EXPECT_NEAR(InitScript::RestLifeTimer, 960 - 1 - 100 - 2 * kFrame, 0.05);
}

TEST_F(ProgressTest, TwoLivesLabelsTickTheSharedTimerOnceAFrame) {
    StoreReturningPlayer(3, 500, 0);
    MakeStore();
    MakeCounter("MapLives");
    MakeCounter("ShopLives");
    runner.Seconds(10);
    // If each label ticked the timer, 10 s would take off 20 s and leave 480.
    EXPECT_NEAR(InitScript::RestLifeTimer, 490, 0.05);
}

TEST_F(ProgressTest, ANeverSetExitDateCountsAsNow) {
    prefs().SetInt(PrefKeys::kLauched, 1);
    prefs().SetInt(PrefKeys::kLifes, 3);
    prefs().SetFloat(PrefKeys::kRestLifeTimer, 400);
    // Taken literally, this date would mean some two thousand years away and restore every life.
    prefs().SetString(PrefKeys::kDateOfExit, fern::DateTime::MinValue().ToLocalText());
    MakeStore();
    MakeCounter();
    runner.Frames(1);
    EXPECT_EQ(InitScript::Lifes, 3);
    EXPECT_NEAR(InitScript::RestLifeTimer, 400 - kFrame, 1e-3);
    EXPECT_EQ(InitScript::DateOfExit, engine().clock.Now().ToLocalText());
}

TEST_F(ProgressTest, AClockSetBackTakesNoTimeOffTheTimer) {
    // Subtracting the negative time away would raise the timer from 400 to 4000 s; it must stay as
    // stored.
    StoreReturningPlayer(3, 400, -3600);  // the exit date lies an hour in the future
    MakeStore();
    MakeCounter();
    runner.Frames(1);
    EXPECT_EQ(InitScript::Lifes, 3);
    EXPECT_NEAR(InitScript::RestLifeTimer, 400 - kFrame, 1e-3);
}

// Fractions are cut, not rounded: 959.4 s is 15 × 60 + 59, and 3599.9 s stays below the hour.
// Without the hours part minutes run past 59, as 5000 s is 83 × 60 + 20. Negative time shows as
// zero.
TEST(LivesCountdownTest, ShowsMinutesAndSecondsOrHoursMinutesAndSeconds) {
    const struct {
        float left;
        bool hours;
        const char* text;
    } cases[] = {
        {959.4f, false, "15:59"},    {959.4f, true, "00:15:59"}, {0, false, "00:00"},    {61, false, "01:01"},
        {3599.9f, true, "00:59:59"}, {3600, true, "01:00:00"},   {5000, false, "83:20"}, {-3, false, "00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LIFESAddCounter::FormatCountdown(c.left, c.hours), c.text) << c.left;
}

// The refill period's hours choose the form, not the time left: under 16 minutes remain in both
// cases, yet a period with an hour in it adds the "00:" in front.
TEST_F(ProgressTest, TheLabelShowsTheCountdownInTheFormOfTheRefillPeriod) {
    const struct {
        float hours;
        const char* text;
    } cases[] = {{0, "15:59"}, {1, "00:15:59"}};
    for (const auto& c : cases) {
        fern::Runner fresh;
        fresh.engine.clock.SetFixedUtc(fern::DateTime(2024, 5, 1, 12, 0, 0, fern::DateTimeKind::Utc));
        fresh.engine.prefs.SetInt(PrefKeys::kLauched, 1);
        fresh.engine.prefs.SetInt(PrefKeys::kLifes, 4);
        // One frame extra, so that 959.4 s is left after the first tick.
        fresh.engine.prefs.SetFloat(PrefKeys::kRestLifeTimer, 959.4f + kFrame);
        fern::GameObject* go = fresh.engine.CreateObject("InitScript");
        go->SetActive(false);
        go->AddComponent<InitScript>()->TotalTimeForRestLifeHours = c.hours;
        go->SetActive(true);
        fern::GameObject* label = fresh.engine.CreateObject("LifesLabel");
        auto* text = label->AddComponent<fern::Text>();
        // Switched off beforehand to show that the label turns its text on itself.
        text->SetEnabled(false);
        auto* counter = label->AddComponent<LIFESAddCounter>();
        fresh.Frames(1);
        EXPECT_EQ(counter->text.get(), text);
        EXPECT_TRUE(text->enabled());
        EXPECT_EQ(text->text, c.text);
    }
}

TEST_F(ProgressTest, WithFullLivesTheLabelSaysFull) {
    // Nothing is stored, so this is a first run, which starts with full lives.
    MakeStore();
    LIFESAddCounter* counter = MakeCounter();
    runner.Frames(1);
    EXPECT_EQ(counter->text->text, "   Full");
}

}  // namespace
}  // namespace fizz::testing
