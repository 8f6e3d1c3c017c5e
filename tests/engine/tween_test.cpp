/*
 * Checks the easing curves and the Tweens module that moves, scales, rotates and shakes objects or
 * feeds numbers to a setter. The curve tests call Evaluate directly with known points. The others
 * share a fixture holding an engine and one object: they start a tween, step the engine in 0.02 s
 * frames and compare the transform or the recorded values with the time that has passed. Handles
 * returned by Tweens are used to ask whether a tween is still active and to kill it, also from
 * inside its own callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"

using namespace fern;

namespace {

// The engine has to be declared first, since the tweens reference and the object are both obtained
// from it during construction.
struct TweenFixture : ::testing::Test {
    Engine engine;
    Tweens& tweens = engine.Module<Tweens>();
    GameObject* go = engine.CreateObject("Thing");
    // Frames of 0.02 s: whole fixed steps, exact enough for the checkpoints below.
    void Run(double seconds) {
        // Rounds because the division may land just under a whole number, and cutting it off would
        // lose a frame. Run(0.3) gives 15 frames.
        const long n = std::lround(seconds / 0.02);
        for (long i = 0; i < n; ++i)
            engine.Frame(0.02);
    }
    float X() const { return go->transform()->localPosition.x; }
};

}  // namespace

TEST(Ease, EveryEaseStartsAtZeroEndsAtOneAndPassesItsQuarterPoint) {
    // Constants of the usual "back" curves. InBack is kC3*t^3 - kC1*t^2, so at a quarter it is
    // kC3/64 - kC1/16, about -0.064: below zero, which is the pull back before the move. At the
    // same point OutElastic has a sine of -0.5, hence the half power of two taken from 1.
    constexpr float kC1 = 1.70158f, kC3 = kC1 + 1, kC2 = kC1 * 1.525f;
    struct Case {
        Ease ease;
        float atQuarter;
    } cases[] = {
        {Ease::Linear, 0.25f},
        {Ease::InSine, 1 - std::cos(kPi / 8)},
        {Ease::OutSine, std::sin(kPi / 8)},
        {Ease::InOutSine, (1 - std::cos(kPi / 4)) / 2},
        {Ease::InQuad, 0.0625f},
        {Ease::OutQuad, 0.4375f},
        {Ease::InOutQuad, 0.125f},
        {Ease::InCubic, 0.015625f},
        {Ease::OutCubic, 0.578125f},
        {Ease::InOutCubic, 0.0625f},
        {Ease::InBack, kC3 / 64 - kC1 / 16},
        {Ease::OutBack, 1 - kC3 * 0.421875f + kC1 * 0.5625f},
        {Ease::InOutBack, 0.25f * ((kC2 + 1) * 0.5f - kC2) / 2},
        {Ease::OutBounce, 7.5625f * 0.0625f},
        {Ease::OutElastic, 1 - std::pow(2.0f, -2.5f) / 2},
    };
    for (const auto& c : cases) {
        const int e = static_cast<int>(c.ease);
        // Exact equality on purpose: a tween has to land on its start and end values without a
        // rounding remainder, and times outside 0..1 are held to those ends.
        EXPECT_EQ(Evaluate(c.ease, 0), 0.0f) << "ease " << e;
        EXPECT_EQ(Evaluate(c.ease, 1), 1.0f) << "ease " << e;
        EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.atQuarter, 1e-5f) << "ease " << e;
        EXPECT_EQ(Evaluate(c.ease, -0.5f), 0.0f) << "clamped below, ease " << e;
        EXPECT_EQ(Evaluate(c.ease, 1.5f), 1.0f) << "clamped above, ease " << e;
    }
}

TEST(Ease, BackEasesOvershootAndInOutBackOvershootsBothEnds) {
    // Starting from the curve's own end values, these change only if a sample leaves the 0..1
    // range.
    float low = 0, high = 1;
    for (int i = 1; i < 100; ++i) {
        const float v = Evaluate(Ease::InOutBack, static_cast<float>(i) / 100);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, -0.05f);
    EXPECT_GT(high, 1.05f);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1);
    EXPECT_NEAR(Evaluate(Ease::InOutBack, 0.5f), 0.5f, 1e-6f);
}

TEST_F(TweenFixture, AMoveWaitsForItsDelayThenStartsFromWhereTheObjectIsThen) {
    Tween t = tweens.Move(go, {5, 0, 0}, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    Run(0.3);
    EXPECT_EQ(X(), 0);
    go->transform()->localPosition = {1, 0, 0};  // moved during the delay: the tween starts from here
    Run(0.7);
    // One second has passed, of which 0.5 s was delay, so the move is half way from 1 to 5: x is
    // 3. Had the start been taken when the tween was made, x would be 2.5.
    EXPECT_NEAR(X(), 1 + 4 * 0.5f, 1e-3f);
    EXPECT_TRUE(t.IsActive());
    Run(0.6);
    EXPECT_EQ(go->transform()->position(), (Vector3{5, 0, 0}));
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenFixture, LoopsRestartOrGoBackAndForthThenCompleteOnce) {
    struct Case {
        LoopType type;
        int loops;
        float at1_3, atEnd;  // x at 1.3 s: 0.3 s into the second pass
        double seconds;
    } cases[] = {
        {LoopType::Restart, 3, 0.6f, 2, 3},  // 0..2 three times
        {LoopType::Yoyo, 2, 1.4f, 0, 2},     // there and back
        {LoopType::Yoyo, 3, 1.4f, 2, 3},     // there, back, there
    };
    for (const auto& c : cases) {
        // The previous case leaves the object where its last pass ended, and each case has to
        // start from 0.
        go->transform()->localPosition = {};
        int completed = 0;
        Tween t = tweens.MoveLocal(go, {2, 0, 0}, 1)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnComplete([&] { ++completed; });
        Run(1.3);
        EXPECT_NEAR(X(), c.at1_3, 1e-3f) << c.loops;
        // Runs the rest of the passes plus 0.1 s of margin; for three passes that is 1.8 s, ending
        // at 3.1 s.
        Run(c.seconds - 1.3 + 0.1);
        EXPECT_EQ(X(), c.atEnd) << c.loops;
        EXPECT_EQ(completed, 1);
        Run(1);
        EXPECT_EQ(completed, 1) << "OnComplete runs once";
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenFixture, AnEndlessYoyoNeverCompletesUntilKilled) {
    int completed = 0;
    Tween t = tweens.Scale(go, {3, 3, 3}, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completed; });
    // At 0.5 s a pass, 10.2 s is twenty passes and 0.2 s of a forward one, so the scale must lie
    // strictly between its ends of 1 and 3.
    Run(10.2);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(completed, 0);
    const float s = go->transform()->localScale.x;
    EXPECT_GT(s, 1);
    EXPECT_LT(s, 3);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    Run(0.5);
    EXPECT_EQ(go->transform()->localScale.x, s) << "a killed tween writes no more";
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenFixture, KillWithCompleteJumpsToTheEndAndCallsOnComplete) {
    int completed = 0;
    Tween t = tweens.Rotate(go, 90, 2).SetDelay(1).OnComplete([&] { ++completed; });
    // Still inside the one-second delay. Kill(true) must nevertheless jump to the end value and
    // report completion.
    Run(0.5);
    t.Kill(true);
    EXPECT_EQ(go->transform()->rotation(), 90);
    EXPECT_EQ(completed, 1);
    t.Kill(true);
    EXPECT_EQ(completed, 1) << "a dead handle does nothing";
}

TEST_F(TweenFixture, KillAllStopsOnlyThatObjectsTweens) {
    GameObject* other = engine.CreateObject("Other");
    tweens.Move(go, {1, 0, 0}, 1);
    tweens.Scale(go, {2, 2, 2}, 1);
    Tween kept = tweens.Move(other, {1, 0, 0}, 1);
    // KillAll returns how many it stopped. No frame has run yet, so the killed move has written
    // nothing and x stays 0.
    EXPECT_EQ(tweens.KillAll(go), 2);
    EXPECT_EQ(tweens.ActiveCount(), 1);
    EXPECT_TRUE(kept.IsActive());
    Run(0.5);
    EXPECT_EQ(X(), 0);
    EXPECT_GT(other->transform()->position().x, 0);
}

TEST_F(TweenFixture, ATweenDiesSilentlyWithItsObject) {
    int completed = 0, sets = 0;
    Tween scale = tweens.Scale(go, {2, 2, 2}, 1).OnComplete([&] { ++completed; });
    Tween fill = tweens.Float(go, 0, 1, 1, [&](float) { ++sets; }).OnComplete([&] { ++completed; });
    Run(0.3);
    EXPECT_GT(sets, 0);
    engine.Destroy(go);
    engine.Frame(0.02);  // removed at the end of this frame
    // Counted after the frame that removes the object, because the setter may still be called
    // during that frame.
    const int setsBefore = sets;
    Run(1.5);
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(fill.IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(sets, setsBefore);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenFixture, AShakeStaysWithinItsStrengthAndReturnsExactlyToItsStart) {
    const Vector3 start{0.3f, -1.7f, 0.1f};
    go->transform()->localPosition = start;
    const Vector3 strength{0.5f, 0.25f, 0};
    Tween t = tweens.Shake(go, strength, 0.6f);
    float moved = 0;
    // 29 frames make 0.58 s, just short of the 0.6 s duration, so each sample is taken while the
    // shake is running. The Run(0.1) after the loop carries it past its end.
    for (int i = 0; i < 29; ++i) {
        engine.Frame(0.02);
        const Vector3 off = go->transform()->localPosition - start;
        EXPECT_LE(std::fabs(off.x), strength.x + 1e-5f);
        EXPECT_LE(std::fabs(off.y), strength.y + 1e-5f);
        // No strength on this axis means no movement at all, so the comparison is exact.
        EXPECT_EQ(off.z, 0);
        moved = std::max(moved, std::fabs(off.x));
    }
    EXPECT_GT(moved, 0.05f) << "it does shake";
    Run(0.1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(go->transform()->localPosition, start);
}

TEST_F(TweenFixture, AnUnscaledTweenRunsWhileTheGameClockIsFrozen) {
    float game = 0, real = 0;
    // Both tweens have no owner object; they differ just in SetUpdate(true), which puts the second
    // on the unscaled clock.
    tweens.Float(nullptr, 0, 1, 1, [&](float v) { game = v; }).SetEase(Ease::Linear);
    tweens.Float(nullptr, 0, 1, 1, [&](float v) { real = v; }).SetEase(Ease::Linear).SetUpdate(true);
    engine.time.timeScale = 0;
    Run(0.5);
    EXPECT_EQ(game, 0);
    EXPECT_NEAR(real, 0.5f, 1e-3f);
    Run(0.6);
    EXPECT_EQ(real, 1);
    // The finished unscaled tween is gone, while the frozen one still counts as active and goes on
    // once the time scale is back at 1.
    EXPECT_EQ(tweens.ActiveCount(), 1);
    engine.time.timeScale = 1;
    Run(1.1);
    EXPECT_EQ(game, 1);
}

TEST_F(TweenFixture, OnCompleteMayStartTheNextTweenOrKillOthers) {
    std::vector<std::string> log;
    // Declared out here because the callback assigns it and the test reads it later.
    Tween second;
    Tween victim = tweens.Float(nullptr, 0, 1, 5, [](float) {});
    // While the engine is stepping its tweens, this callback removes one and adds another, so the
    // module's list changes during its own update. After 0.3 s the second move is about 0.1 s in.
    tweens.MoveLocal(go, {1, 0, 0}, 0.2f).OnComplete([&] {
        log.push_back("first");
        victim.Kill();
        second = tweens.MoveLocal(go, {1, 1, 0}, 0.2f).OnComplete([&] { log.push_back("second"); });
    });
    Run(0.3);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_TRUE(second.IsActive());
    Run(0.3);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(go->transform()->localPosition, (Vector3{1, 1, 0}));
}

TEST_F(TweenFixture, ASetterThatKillsItsOwnTweenEndsItWithoutCompleting) {
    int completed = 0, sets = 0;
    Tween t;
    // The setter captures t by reference, so the handle is declared first and assigned here; no
    // frame runs, and the setter is not needed, before that. On the third call it ends its own
    // tween, after which neither another set nor OnComplete may follow.
    t = tweens
            .Float(nullptr, 0, 1, 1,
                   [&](float) {
                       if (++sets == 3) t.Kill();
                   })
            .OnComplete([&] { ++completed; });
    Run(2);
    EXPECT_EQ(sets, 3);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(t.IsActive());
}
