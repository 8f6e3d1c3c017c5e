/*
 * Checks keyframe curves, the state-driven Animator and the clip player Animation by stepping an
 * engine through frames of known length. The curve tests evaluate curves directly; the rest use
 * AnimFixture, which gives each test an engine and builds controllers from fixture files or inline
 * JSON. A test typically sets parameters or plays a clip, runs frames, then compares state,
 * transforms and sprites with values worked out from the clip times. Clip events arrive by method
 * name at a Receiver on the animated object, whose log shows which fired, in what order and when.
 * A parameter set between frames moves the state machine at the next frame, while Play changes the
 * state at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"

using namespace fern;

namespace {

// Built from this source file's path as the compiler was given it, so the fixtures folder has to
// stay beside the source. If that path is relative, the tests depend on the working directory.
const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

// Records the animation events it receives, with the game time and its local position then.
struct Receiver : Cloneable<Receiver> {
    // The three lists grow together in Note, so one index describes the same event in all of them.
    // Tests find a name here and read its time or position at that index.
    std::vector<std::string> calls;
    std::vector<double> times;
    std::vector<Vector3> positions;
    int lastArg = 0;
    // The position is stored at the moment of the call, which lets a test tell whether the pose
    // was already written when the event fired.
    void Note(const char* what) {
        calls.push_back(what);
        times.push_back(engine().time.time);
        positions.push_back(transform()->localPosition);
    }
    void SetAppeared() { Note("SetAppeared"); }
    void ShowEffect() { Note("ShowEffect"); }
    void Tick() { Note("Tick"); }
    void SetAnimationDestroyingFinished() { Note("SetAnimationDestroyingFinished"); }
    void EndAnimGamField() { Note("EndAnimGamField"); }
    // Switches state from inside an event, while the animator is still working through its pass.
    // It needs an Animator on the same object whose controller has a state named Rest.
    void Jump() {
        Note("Jump");
        GetComponent<Animator>()->Play("Rest");
    }
    void OnFinished(int arg) {
        lastArg = arg;
        Note("OnFinished");
    }
    int Count(std::string_view what) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), what));
    }
    // Returns the log in its original order minus one name, so a looping state's repeated event
    // does not disturb a comparison of the one-shot events.
    std::vector<std::string> Without(std::string_view what) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c != what) out.push_back(c);
        return out;
    }
};

// GoogleTest builds a new fixture for each test, so changes to the time scale, the frame cap or
// the log do not carry over. Objects from earlier passes of a loop inside one test do stay in the
// engine unless that test destroys them.
struct AnimFixture : ::testing::Test {
    Engine engine;
    void SetUp() override {
        engine.resources.roots = {kFixtures};
        RegisterAnimationTypes(engine.types);
        // Clip events and prefabs refer to types and methods by text. A new Receiver method has to
        // be added to this chain as well before an event can call it.
        engine.types.Register<Receiver>("Receiver")
            .Method("SetAppeared", &Receiver::SetAppeared)
            .Method("ShowEffect", &Receiver::ShowEffect)
            .Method("Tick", &Receiver::Tick)
            .Method("SetAnimationDestroyingFinished", &Receiver::SetAnimationDestroyingFinished)
            .Method("EndAnimGamField", &Receiver::EndAnimGamField)
            .Method("OnFinished", &Receiver::OnFinished)
            .Method("Jump", &Receiver::Jump);
    }
    // A controller parsed from text; kept by the fixture so it outlives the animators.
    AnimatorControllerRef Inline(const char* json) {
        // The name given here stands for a file in parse errors, which quote it.
        LoadContext ctx(engine, "inline.json");
        auto parsed = AnimatorController::Parse(Json::parse(json), ctx);
        EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().message);
        // EXPECT_TRUE records a failure and carries on, and the ASSERT macros cannot be used in a
        // function that returns a value. The early return keeps a failed result from being
        // dereferenced below.
        if (!parsed.ok()) return nullptr;
        // Each controller gets its own allocation, so pointers handed out earlier stay valid when
        // a later call makes the vector grow.
        owned.push_back(std::make_unique<AnimatorController>(std::move(*parsed)));
        return owned.back().get();
    }
    std::vector<std::unique_ptr<AnimatorController>> owned;
    // A failed load marks the test as failed and yields null, as in Inline; the caller goes on
    // with a null controller.
    AnimatorControllerRef Controller(const char* path) {
        auto c = engine.Module<AnimationSystem>().LoadController(path);
        EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error().message);
        return c.ok() ? *c : nullptr;
    }
    // An object with an Animator on `controller` and a Receiver.
    Animator* Animated(const char* name, const char* controller) {
        // The controller is set before the caller can add children, so a test that animates a
        // child relies on the clip finding it afterwards.
        GameObject* go = engine.CreateObject(name);
        go->AddComponent<Receiver>();
        auto* anim = go->AddComponent<Animator>();
        anim->SetController(Controller(controller));
        return anim;
    }
    // Dereferences the lookup directly, so it is meant for objects that have a Receiver, such as
    // those from Animated.
    static Receiver& ReceiverOf(Component* c) { return *c->gameObject()->GetComponent<Receiver>(); }
    void Run(double seconds, double frame = 1.0 / 60) {
        // Rounding rather than truncating keeps 0.1 s at 6 frames even if the division lands just
        // below 6. The time run is therefore the nearest whole number of frames: 0.12 s becomes 7
        // frames, about 0.117 s.
        const long n = std::lround(seconds / frame);
        for (long i = 0; i < n; ++i)
            engine.Frame(frame);
    }
    // Counts lines, not occurrences: a line holding the fragment twice adds one. Tests put quotes
    // in the fragment to match a quoted name.
    int LogLinesWith(const std::string& fragment) const {
        int n = 0;
        for (const auto& l : engine.log.Lines())
            if (l.text.find(fragment) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace

// ---- curves ----

TEST(AnimCurve, EvaluatesAtBetweenAndOutsideItsKeys) {
    // Keys given as time and value have flat slopes, so a segment follows 3s² - 2s³. At t = 0.25
    // that is 0.1875 - 0.03125 = 0.15625, and times the rise of 10 it gives 1.5625.
    const AnimationCurve zeroSlopes({{0, 0}, {1, 10}, {2, 4}});
    // The fourth field is the slope leaving the key. Both values are 0, so the middle comes from
    // the slope alone: its weight at s = 0.5 is 0.125, and 0.125 * 2 = 0.25.
    const AnimationCurve leaving({Keyframe{0, 0, 0, 2}, Keyframe{1, 0}});
    struct Case {
        const AnimationCurve* curve;
        float t, expected;
    } cases[] = {
        {&zeroSlopes, 0, 0},     {&zeroSlopes, 1, 10},          {&zeroSlopes, 2, 4},  // at keys
        {&zeroSlopes, -5, 0},    {&zeroSlopes, 7, 4},                                 // outside: end values
        {&zeroSlopes, 0.5f, 5},  {&zeroSlopes, 0.25f, 1.5625f},                       // smoothstep shape
        {&zeroSlopes, 1.5f, 7},                                                       // falling segment
        {&leaving, 0.5f, 0.25f},  // an out-slope lifts the middle
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << "t = " << c.t;
    EXPECT_EQ(AnimationCurve().Evaluate(3), 0) << "an empty curve is 0";
}

TEST(AnimCurve, AddKeyGivesAMiddleKeyTheSlopeOfItsNeighboursAndAnEndKeyNone) {
    AnimationCurve flight({{0, 0}, {1, 10}});
    // AddKey returns the index where the key landed after sorting by time, here 1, between the
    // keys at 0 and 1.
    EXPECT_EQ(flight.AddKey(0.5f, 3), 1);
    // The slope equals the rise between the neighbours, (10 - 0) / (1 - 0) = 10. The new key's own
    // value of 3 does not show in it.
    EXPECT_FLOAT_EQ(flight[1].inTangent, 10);
    EXPECT_FLOAT_EQ(flight[1].outTangent, 10);
    // In numbers: 0.5 * 3 = 1.5 and -0.125 * 0.5 * 10 = -0.625, together 0.875. The factor 0.5 is
    // the segment's length, which scales a slope per second to the segment.
    EXPECT_NEAR(flight.Evaluate(0.25f), 0.875f, 1e-5f);  // h01 * 3 + h11 * 0.5 * 10 at s = 0.5
    EXPECT_FLOAT_EQ(flight.Evaluate(0.5f), 3);
    EXPECT_EQ(flight.AddKey(2, 4), 3);
    EXPECT_FLOAT_EQ(flight[3].inTangent, 0) << "a new end key gets a flat slope";
    EXPECT_EQ(flight.AddKey(0.5f, 9), -1) << "a key at an existing time is refused";
    // The refused key must leave the old value of 3 in place, not overwrite it with 9.
    EXPECT_FLOAT_EQ(flight.Evaluate(0.5f), 3);
    EXPECT_FLOAT_EQ(flight.Evaluate(9), 4);
    EXPECT_FLOAT_EQ(flight.Evaluate(-1), 0);
}

TEST(AnimCurve, LinearConstantAndSteppedCurves) {
    // Arguments run start time, start value, end time, end value, so the slope is 2: at 1.5 the
    // line gives 2 + 0.5 * 2 = 3. Before time 1 it stays at 2.
    const AnimationCurve line = AnimationCurve::Linear(1, 2, 3, 6);
    const AnimationCurve flat = AnimationCurve::Constant(0, 1, 7);
    AnimationCurve steps({{0, 1}, {0.5f, 2}, {1, 3}});
    // A stepped curve holds the value of the key on the left until the next key's time is reached:
    // 0.49 still gives 1, while 0.5 already gives 2.
    steps.SetStepped(true);
    struct Case {
        const AnimationCurve* curve;
        float t, expected;
    } cases[] = {
        {&line, 1.5f, 3},   {&line, 2.9f, 5.8f}, {&line, 0, 2},      {&flat, 0.3f, 7}, {&flat, 5, 7},
        {&steps, 0.49f, 1}, {&steps, 0.5f, 2},   {&steps, 0.99f, 2}, {&steps, 1, 3},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << "t = " << c.t;
}

TEST(AnimCurve, ASegmentKeptBetweenSamplesGivesTheValueOfAFreshSearch) {
    // Two keys share the time 0.2, so the value jumps there from 1 to 3. A remembered segment and
    // a fresh search could easily pick different sides of that jump.
    AnimationCurve curve({{0, 0}, {0.2f, 1}, {0.2f, 3}, {0.5f, -1}, Keyframe{0.8f, 2, 0, 0, true}, {1, 4}});
    curve.SmoothTangents(3);
    // Forward in frames, across the doubled key, back to the start, jumps, the ends and keys.
    std::vector<float> times;
    // Starts before the first key and runs past the last one, so both clamped ends are sampled in
    // normal playback order.
    for (float t = -0.05f; t < 1.1f; t += 1.0f / 60)
        times.push_back(t);
    for (float t : {0.9f, 0.1f, 0.2f, 0.5f, 0.8f, 0.79f, 1.0f, 0.0f, 0.35f, -1.0f, 0.95f, 0.2f, 0.21f})
        times.push_back(t);
    // Six keys make five segments, so -7 and 99 are no valid positions. The remembered segment is
    // a hint that has to be checked, not an index to use blindly.
    for (const int start : {0, 3, -7, 99}) {
        int segment = start;
        for (const float t : times)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(curve.Evaluate(t, segment)),
                      std::bit_cast<std::uint32_t>(curve.Evaluate(t)))
                << "t = " << t << ", first segment " << start;
    }
    // Comparisons with NaN are false, so a search gets no guidance from them. Starting at segment
    // 2 shows that the answer is the first key's 0 and not a value near the remembered segment.
    int segment = 2;
    EXPECT_EQ(curve.Evaluate(std::nanf(""), segment), 0) << "a time that is not a number gets the first key";
}

// ---- animator ----

TEST_F(AnimFixture, ATriggerMovesToItsStateAndIsConsumedThere) {
    Animator* anim = Animated("Piece", "anims/piece");
    Run(0.1);
    EXPECT_TRUE(anim->IsInState("Idle"));
    anim->SetTrigger("appear");
    // A trigger can be read through GetBool, and it stays pending until a frame lets a transition
    // use it.
    EXPECT_TRUE(anim->GetBool("appear"));
    engine.Frame(1.0 / 60);
    EXPECT_TRUE(anim->IsInState("Appear"));
    EXPECT_FALSE(anim->GetBool("appear")) << "the transition used the trigger up";
    // The Appear clip lasts 0.4 s, so this stays inside it and the state has no reason of its own
    // to change.
    Run(0.1);
    EXPECT_TRUE(anim->IsInState("Appear")) << "a consumed trigger does not restart the state";
}

TEST_F(AnimFixture, ATriggerNoTransitionUsesYetStaysSetUntilOneDoes) {
    // Both passes are the same up to the reset, so the difference in the final state comes from
    // ResetTrigger alone.
    for (const bool reset : {false, true}) {
        Animator* anim = Animated("Piece", "anims/piece");
        anim->SetTrigger("appear");
        engine.Frame(1.0 / 60);
        anim->SetTrigger("destroy");  // only Idle leaves on it
        // One frame plus 0.2 s is about 0.22 s, still inside Appear's 0.4 s. The next 0.3 s
        // crosses the end, after which Idle sees whether destroy is still set.
        Run(0.2);
        EXPECT_TRUE(anim->IsInState("Appear"));
        EXPECT_TRUE(anim->GetBool("destroy"));
        if (reset) anim->ResetTrigger("destroy");
        Run(0.3);
        EXPECT_EQ(anim->currentStateName(), reset ? "Idle" : "Destroy") << "reset " << reset;
        // False in both passes, for different reasons: one transition used the trigger up, the
        // other pass cleared it by hand.
        EXPECT_FALSE(anim->GetBool("destroy"));
    }
}

TEST_F(AnimFixture, AnExitTimeTransitionLeavesAtTheClipEndAfterItsLastEvent) {
    Animator* anim = Animated("Piece", "anims/piece");
    Receiver& rec = ReceiverOf(anim);
    Run(0.1);
    const double start = engine.time.time;
    anim->SetTrigger("appear");
    // The frame that takes the transition also advances the new state, so 0.3 s of frames gives
    // 0.3 / 0.4 = 0.75.
    Run(0.3);
    EXPECT_TRUE(anim->IsInState("Appear"));
    EXPECT_NEAR(anim->normalizedTime(), 0.75f, 0.01f);
    Run(0.2);
    EXPECT_TRUE(anim->IsInState("Idle"));
    // ASSERT stops the test here, because without the event the index worked out below would lie
    // past the end of the times list.
    ASSERT_EQ(rec.Count("SetAppeared"), 1);
    const auto at = std::find(rec.calls.begin(), rec.calls.end(), "SetAppeared") - rec.calls.begin();
    const double when = rec.times[static_cast<std::size_t>(at)] - start;
    // 0.4 s is 24 frames of 1/60 s, and the sum of that many steps may fall a hair short, hence
    // the small margin. The upper bound allows a delay of less than one frame.
    EXPECT_GE(when, 0.4 - 1e-6);
    EXPECT_LT(when, 0.4 + 1.0 / 60);
    EXPECT_FLOAT_EQ(anim->transform()->localScale.x, 1) << "the clip's last pose stays";
}

TEST_F(AnimFixture, EventsFireOnceInOrderHoweverTheFramesSplitTheClip) {
    // Raises the limit on how far one frame can advance game time, so that a frame of 0.5 s counts
    // in full.
    engine.time.maximumDeltaTime = 1;
    struct Case {
        const char* label;
        // Appear has events at 0.1 s and 0.4 s and ends at 0.4 s. Each list adds up to 0.5 s, so
        // each case should end 0.1 s into Idle.
        std::vector<double> frames;
    } cases[] = {
        {"one frame spans both events and the end", {0.5}},
        {"a frame spans the end and the transition", {0.2, 0.3}},
        {"a frame ends exactly on an event", {0.1, 0.3, 0.1}},
        {"small frames", std::vector<double>(30, 1.0 / 60)},
    };
    for (const auto& c : cases) {
        Animator* anim = Animated("Piece", "anims/piece");
        anim->SetTrigger("appear");
        for (double f : c.frames)
            engine.Frame(f);
        const Receiver& rec = ReceiverOf(anim);
        EXPECT_EQ(rec.Without("Tick"), (std::vector<std::string>{"ShowEffect", "SetAppeared"})) << c.label;
        EXPECT_TRUE(anim->IsInState("Idle")) << c.label;
        EXPECT_FLOAT_EQ(anim->transform()->localScale.x, 1) << c.label;
        engine.Destroy(anim->gameObject());
        // A frame of zero length gives the engine a pass after Destroy without moving game time,
        // before the next case starts.
        engine.Frame(0);
    }
}

TEST_F(AnimFixture, ALoopingStateFiresItsEventOncePerLoop) {
    engine.time.maximumDeltaTime = 1;
    struct Case {
        std::vector<double> frames;
        // The event falls at 0.25 s of each 0.5 s loop. In the last case 1.25 s passes 0.25, 0.75
        // and 1.25, which makes 3; an event exactly at the end of a frame belongs to that frame.
        int ticks;
    } cases[] = {
        {std::vector<double>(120, 1.0 / 60), 4},  // 2 s of a 0.5 s loop with an event at 0.25
        {{1.0, 1.0}, 4},                          // frames spanning two loops each
        {{0.25}, 1},                              // a frame ending on the event
        {{0.24}, 0},
        {{0.5, 0.5, 0.25}, 3},
    };
    for (const auto& c : cases) {
        Animator* anim = Animated("Piece", "anims/piece");
        for (double f : c.frames)
            engine.Frame(f);
        EXPECT_EQ(ReceiverOf(anim).Count("Tick"), c.ticks) << c.frames.size() << " frames";
        engine.Destroy(anim->gameObject());
        engine.Frame(0);
    }
}

TEST_F(AnimFixture, ALoopingStateLeavesAtItsExitPointInTheFirstLoopAfterTheConditionHolds) {
    AnimatorControllerRef c = Inline(R"({
        "parameters": [{"name": "done", "type": "bool"}],
        "states": [{"name": "Spin", "clip": {"duration": 1, "loop": true}},
                   {"name": "Rest"}],
        "transitions": [{"from": "Spin", "to": "Rest", "exitTime": 0.5,
                         "conditions": [{"param": "done", "value": true}]}]})");
    GameObject* go = engine.CreateObject("Spinner");
    auto* anim = go->AddComponent<Animator>();
    anim->SetController(c);
    // The exit point at 0.5 s passes while done is still false, so that chance is lost. Setting
    // the condition later must wait for the next loop and not leave at once.
    Run(0.7);  // past this loop's exit point
    anim->SetBool("done", true);
    Run(0.7);
    EXPECT_TRUE(anim->IsInState("Spin")) << "at 1.4 s the next exit point, 1.5 s, is still ahead";
    // Both runs of 0.7 s are 42 frames and this one rounds to 7, so 91 frames have passed: about
    // 1.517 s, just beyond the exit point.
    Run(0.12);
    EXPECT_TRUE(anim->IsInState("Rest"));
}

TEST_F(AnimFixture, AnEventThatPlaysAnotherStateEndsTheRestOfThePass) {
    engine.time.maximumDeltaTime = 1;
    AnimatorControllerRef c = Inline(R"({
        "states": [{"name": "Go", "clip": {"duration": 1, "events": [{"time": 0.1, "method": "ShowEffect"},
                                                                     {"time": 0.2, "method": "Jump"},
                                                                     {"time": 0.3, "method": "Tick"}]}},
                   {"name": "Rest"}]})");
    GameObject* go = engine.CreateObject("Jumper");
    go->AddComponent<Receiver>();
    auto* anim = go->AddComponent<Animator>();
    anim->SetController(c);
    // One frame covers all three events. Jump at 0.2 s moves to Rest, so Tick at 0.3 s belongs to
    // a state already left and must not fire, although the frame reaches past it.
    engine.Frame(0.5);
    EXPECT_EQ(ReceiverOf(anim).calls, (std::vector<std::string>{"ShowEffect", "Jump"}));
    EXPECT_TRUE(anim->IsInState("Rest"));
}

TEST_F(AnimFixture, TimeScaleZeroFreezesAGameTimeAnimatorButNotAnUnscaledOne) {
    Animator* game = Animated("Game", "anims/piece");
    Animator* real = Animated("Real", "anims/piece");
    real->updateMode = AnimatorUpdateMode::UnscaledTime;
    Run(0.1);
    // Both animators are 0.1 s into the 0.5 s Idle loop here, a normalised time of about 0.2.
    const float gameTime = game->normalizedTime();
    const float realTime = real->normalizedTime();
    const float gameAngle = game->transform()->localRotation;
    engine.time.timeScale = 0;
    Run(0.2);
    // Exact equality is intended: a frozen animator must not drift at all, not even by rounding.
    EXPECT_EQ(game->normalizedTime(), gameTime);
    EXPECT_EQ(game->transform()->localRotation, gameAngle);
    // Unscaled time adds 0.2 s, and 0.2 / 0.5 = 0.4. The angle then follows from 0.3 s in total:
    // 0.3 / 0.5 * 90 = 54 degrees.
    EXPECT_NEAR(real->normalizedTime() - realTime, 0.4f, 0.01f);
    EXPECT_NEAR(real->transform()->localRotation, 54, 1) << "0.3 s into the 90-degree, 0.5 s turn";
    engine.time.timeScale = 1;
    Run(0.1);
    // The 0.2 s at scale zero are not caught up: 0.1 s before and 0.1 s after make 0.2 / 0.5 =
    // 0.4.
    EXPECT_NEAR(game->normalizedTime(), 0.4f, 0.01f);
}

TEST_F(AnimFixture, AnUnknownOrMistypedParameterIsLoggedOnceAndChangesNothing) {
    Animator* anim = Animated("Piece", "anims/piece");
    anim->SetBool("nope", true);
    anim->SetBool("nope", true);
    EXPECT_FALSE(anim->GetBool("nope"));
    // Two writes and one read of the unknown name came before this, and together they leave a
    // single line.
    EXPECT_EQ(LogLinesWith("'nope'"), 1);
    EXPECT_FALSE(anim->HasParameter("nope"));
    EXPECT_TRUE(anim->HasParameter("package_idle"));
    anim->SetInteger("appear", 1);  // a trigger, not an int
    EXPECT_EQ(LogLinesWith("'appear'"), 1);
    EXPECT_NE(LogLinesWith("anims/piece"), 0) << "the line names the controller";
    // Had SetInteger set the trigger after all, Idle would have moved to Appear during these
    // frames.
    Run(0.1);
    EXPECT_TRUE(anim->IsInState("Idle"));
}

TEST_F(AnimFixture, AnIntParameterChoosesTheStateWhoseClipDrivesAChildsSprite) {
    const SpriteRef dot = engine.resources.LoadSprite("sprites/dot");
    const SpriteRef sheet = engine.resources.LoadSprite("sprites/tiles_sheet");
    struct Case {
        int color;
        const char* state;
        double clipSeconds;  // 0: the clip never plays
    } cases[] = {{0, "Color0", 0.3}, {2, "Color2", 0.15}, {1, "Wait", 0}};
    for (const auto& c : cases) {
        Animator* anim = Animated("Explosion", "anims/explosion");
        // The child is created after the controller was set but before the first frame, so the
        // clip's path has to be resolved late enough to find it.
        GameObject* child = engine.CreateObject("Sprite", anim->transform());
        auto* sr = child->AddComponent<SpriteRenderer>();
        // A starting value that differs from the clip's 5 and 7, so a write by the clip, or the
        // lack of one, is visible.
        sr->sortingOrder = 1;
        anim->SetInteger("color", c.color);
        engine.Frame(1.0 / 60);
        EXPECT_TRUE(anim->IsInState(c.state)) << c.color;
        const Receiver& rec = ReceiverOf(anim);
        if (c.clipSeconds > 0) {
            EXPECT_EQ(sr->sprite, dot);
            EXPECT_EQ(sr->sortingOrder, 5);
            // The extra 0.05 s carries playback past the end of the clip, so the last event has
            // fired and the final key values are in place.
            Run(c.clipSeconds + 0.05);
            EXPECT_EQ(rec.calls, (std::vector<std::string>{"OnFinished", "SetAnimationDestroyingFinished"}));
            EXPECT_EQ(rec.lastArg, 3) << "the event's argument reaches the method";
            EXPECT_EQ(sr->sprite, sheet);
            EXPECT_EQ(sr->sortingOrder, 7);
            EXPECT_FLOAT_EQ(sr->color.a, 0);
        } else {
            Run(0.5);
            EXPECT_TRUE(rec.calls.empty());
            EXPECT_EQ(sr->sortingOrder, 1) << "an unplayed clip writes nothing";
        }
        // Stop has to work from the finished colour states as well as from Wait, which has no clip
        // to run out.
        anim->SetTrigger("stop");
        engine.Frame(1.0 / 60);
        EXPECT_TRUE(anim->IsInState("Stopped"));
        engine.Destroy(anim->gameObject());
        engine.Frame(0);
    }
}

// An Animator goes on holding the final pose of a finished clip while it stays in that state. The
// clip player behaves differently and releases the object when its clip ends.
TEST_F(AnimFixture, AFinishedClipPutsBackWhatOthersChangeUntilItsStateIsLeft) {
    const SpriteRef dot = engine.resources.LoadSprite("sprites/dot");
    const SpriteRef sheet = engine.resources.LoadSprite("sprites/tiles_sheet");
    Animator* anim = Animated("Explosion", "anims/explosion");
    auto* sr = engine.CreateObject("Sprite", anim->transform())->AddComponent<SpriteRenderer>();
    Run(0.5);
    anim->SetInteger("color", 0);  // long after the state settled, the condition is still seen
    Run(0.5);
    ASSERT_TRUE(anim->IsInState("Color0"));
    // Makes sure the clip has reached its end values; otherwise the restoring checked below could
    // be ordinary playback.
    ASSERT_EQ(sr->sortingOrder, 7);
    sr->sortingOrder = 99;
    sr->sprite = dot;
    sr->color.a = 0.5f;
    engine.Frame(1.0 / 60);
    EXPECT_EQ(sr->sortingOrder, 7);
    EXPECT_EQ(sr->sprite, sheet);
    EXPECT_FLOAT_EQ(sr->color.a, 0);
    anim->SetTrigger("stop");
    engine.Frame(1.0 / 60);
    // Written after the frame that leaves Color0. Before that frame, the finished clip would have
    // put back 7.
    sr->sortingOrder = 42;
    Run(0.1);
    EXPECT_EQ(sr->sortingOrder, 42) << "a state without a clip writes nothing";
}

TEST_F(AnimFixture, PlayEntersAStateAtANormalisedTimeAndSkipsEarlierEvents) {
    Animator* anim = Animated("Piece", "anims/piece");
    const Receiver& rec = ReceiverOf(anim);
    // Halfway through the 0.4 s clip is 0.2 s, past the event at 0.1 s. The state and time are
    // checked without running a frame.
    anim->Play("Appear", 0.5f);
    EXPECT_TRUE(anim->IsInState("Appear"));
    EXPECT_FLOAT_EQ(anim->normalizedTime(), 0.5f);
    Run(0.1);
    EXPECT_TRUE(rec.calls.empty()) << "ShowEffect at 0.1 s lies before the start point";
    // 0.2 + 0.1 + 0.15 = 0.45 s, so the event at 0.4 s fires and the state returns to Idle, still
    // well before Idle's own event at 0.25 s.
    Run(0.15);
    EXPECT_EQ(rec.calls, std::vector<std::string>{"SetAppeared"});
    EXPECT_TRUE(anim->IsInState("Idle"));
}

TEST_F(AnimFixture, DisablingReturnsToTheDefaultStateUnlessAskedToKeepIt) {
    for (const bool keep : {false, true}) {
        Animator* anim = Animated("Piece", "anims/piece");
        anim->keepStateOnDisable = keep;
        anim->SetBool("package_idle", true);
        Run(0.1);
        ASSERT_TRUE(anim->IsInState("PackageIdle"));
        // No frame runs between off and on, so the reset has to happen through the activation
        // change itself.
        anim->gameObject()->SetActive(false);
        anim->gameObject()->SetActive(true);
        EXPECT_EQ(anim->currentStateName(), keep ? "PackageIdle" : "Idle") << "keep " << keep;
        // Parameters are reset along with the state. If package_idle stayed true, the next frame
        // would lead straight from Idle back to PackageIdle.
        EXPECT_EQ(anim->GetBool("package_idle"), keep);
    }
}

TEST_F(AnimFixture, AClipThatHidesItsOwnObjectLeavesItReadyForReuse) {
    Animator* anim = Animated("Piece", "anims/piece");
    Run(0.1);
    anim->SetTrigger("destroy");
    Run(0.3);
    EXPECT_FALSE(anim->gameObject()->activeSelf()) << "the Destroy clip switches the object off";
    anim->gameObject()->SetActive(true);
    EXPECT_TRUE(anim->IsInState("Idle"));
    // If the animator were still holding the end pose of Destroy, these frames would switch the
    // object off again.
    Run(0.1);
    EXPECT_TRUE(anim->gameObject()->activeSelf());
}

TEST_F(AnimFixture, APrefabSetsTheControllerAndInlineClipsAndCopiesAnimateThemselves) {
    auto prefab = engine.resources.LoadPrefab("anims/PiecePrefab");
    ASSERT_TRUE(prefab.ok()) << prefab.error().message;
    auto built = engine.resources.Instantiate(**prefab);
    ASSERT_TRUE(built.ok()) << built.error().message;
    GameObject* original = *built;
    auto* anim = original->GetComponent<Animator>();
    ASSERT_NE(anim->controller(), nullptr);
    EXPECT_EQ(anim->controller()->path, "anims/piece");
    anim->SetTrigger("appear");
    Run(0.2);
    // Copied 0.2 s into Appear, before SetAppeared at 0.4 s, so that event cannot yet be in any
    // log. The copy starts its state machine afresh rather than continuing from there.
    GameObject* copy = engine.Instantiate(*original);
    auto* copyAnim = copy->GetComponent<Animator>();
    EXPECT_TRUE(copyAnim->IsInState("Idle")) << "a copy starts in the default state";
    copyAnim->SetTrigger("appear");
    // The original is now at 0.5 s and past its clip's end, while the copy is at 0.3 s of its own.
    // This gap shows that the two do not share playback time.
    Run(0.3);
    EXPECT_EQ(ReceiverOf(anim).Count("SetAppeared"), 1);
    EXPECT_EQ(ReceiverOf(copyAnim).Count("SetAppeared"), 0);
    EXPECT_FLOAT_EQ(original->transform()->localScale.x, 1);
    EXPECT_GT(copy->transform()->localScale.x, 1.1f) << "mid-appear near its peak: the copy moves itself";
    Run(0.2);
    EXPECT_EQ(ReceiverOf(copyAnim).Count("SetAppeared"), 1);
    // The Animation on the child plays its inline clip on start: alpha 0 to 1 over a second.
    auto* glow = original->transform()->Find("Glow")->gameObject()->GetComponent<SpriteRenderer>();
    auto* copyGlow = copy->transform()->Find("Glow")->gameObject()->GetComponent<SpriteRenderer>();
    // The original has run 0.2 + 0.3 + 0.2 = 0.7 s and the copy 0.3 + 0.2 = 0.5 s. At one unit of
    // alpha per second, those are the expected values.
    EXPECT_NEAR(glow->color.a, 0.7f, 0.03f);
    EXPECT_NEAR(copyGlow->color.a, 0.5f, 0.03f) << "the copied clip player drives the copy's sprite";
    EXPECT_TRUE(
        original->transform()->Find("Glow")->gameObject()->GetComponent<Animation>()->IsPlaying("pulse"));
}

TEST_F(AnimFixture, ABrokenControllerNamesTheFileAndWhatIsWrong) {
    struct Case {
        const char* json;
        // Part of the expected message, so wording around it can change freely. In the case with
        // an incomplete key no state uses the clip, which shows that unused clips are checked too.
        const char* fragment;
    } cases[] = {
        {R"({"states": []})", "needs a \"states\" list"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})",
         "unknown state 'B'"},
        {R"({"parameters": [{"name": "p", "type": "bool"}], "states": [{"name": "A"}],
             "transitions": [{"from": "any", "to": "A", "conditions": [{"param": "q"}]}]})",
         "unknown parameter 'q'"},
        {R"({"states": [{"name": "A", "clip": "missing"}]})", "no clip 'missing'"},
        {R"({"clips": {"c": {"curves": [{"property": "scale.x", "interpolation": "cubic", "keys": [[0, 1]]}]}},
             "states": [{"name": "A", "clip": "c"}]})",
         "clip 'c': unknown interpolation 'cubic'"},
        {R"({"clips": {"c": {"curves": [{"property": "scale.x", "keys": [[0]]}]}}, "states": [{"name": "A"}]})",
         "expected a key"},
        {R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
         "needs conditions or an exit time"},
        {R"({"parameters": [{"name": "p", "type": "vector"}], "states": [{"name": "A"}]})",
         "unknown type 'vector'"},
        {R"({"states": [{"name": "A"}], "defaultState": "Z"})", "default state 'Z'"},
        {R"({"states": [{"name": "A"}], "defaultState": 3})", "must be a text"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "state 'A': the state is listed twice"},
    };
    for (const auto& c : cases) {
        LoadContext ctx(engine, "bad.json");
        auto parsed = AnimatorController::Parse(Json::parse(c.json), ctx);
        // Must stop the test on an unexpected success, since the lines below read the error.
        ASSERT_FALSE(parsed.ok()) << c.json;
        EXPECT_NE(parsed.error().message.find("bad.json"), std::string::npos) << parsed.error().message;
        EXPECT_NE(parsed.error().message.find(c.fragment), std::string::npos) << parsed.error().message;
    }
    auto missing = engine.Module<AnimationSystem>().LoadController("anims/missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("anims/missing"), std::string::npos);
}

TEST_F(AnimFixture, UnknownPropertiesAndUnheardEventsAreReportedOnceWithTheClipName) {
    LoadContext ctx(engine, "spin.json");
    auto parsed = AnimatorController::Parse(Json::parse(R"({
        "clips": {"spin": {"duration": 1, "curves": [{"property": "wobble", "keys": [[0, 0], [1, 1]]},
                                                      {"property": "position.x", "interpolation": "linear",
                                                       "keys": [[0, 0], [1, 2]]}],
                           "events": [{"time": 0.5, "method": "Nobody"}]}},
        "states": [{"name": "Spin", "clip": "spin"}]})"),
                                            ctx);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const AnimatorController controller = std::move(*parsed);
    std::vector<Animator*> anims;
    // Two animators share one controller, so a report made per object instead of per clip would
    // show up as two lines.
    for (const char* name : {"A", "B"}) {
        anims.push_back(engine.CreateObject(name)->AddComponent<Animator>());
        anims.back()->SetController(&controller);
    }
    // Beyond the event at 0.5 s for both objects, neither of which has a component with that
    // method. The position curve gives 0.75 * 2 = 1.5 at this point.
    Run(0.75);
    EXPECT_EQ(LogLinesWith("'wobble'"), 1);
    EXPECT_EQ(LogLinesWith("clip 'spin': unknown property"), 1);
    EXPECT_EQ(LogLinesWith("'Nobody'"), 1);
    for (Animator* a : anims)
        EXPECT_NEAR(a->transform()->localPosition.x, 1.5f, 0.05f) << "known curves still play";
}

TEST_F(AnimFixture, APropertyAnotherModuleRegistersIsAnimated) {
    struct Gauge : Component {
        float fill = 0;
    };
    // Ties the property name used in clips to a getter and a setter, so the animation code needs
    // no knowledge of the Gauge type.
    engine.Module<AnimationSystem>().RegisterFloatProperty<Gauge>(
        "Gauge.fill", [](const Gauge& g) { return g.fill; }, [](Gauge& g, float v) { g.fill = v; });
    AnimationClip clip;
    // An empty path means the object that holds the player itself; a name such as "A" elsewhere
    // selects a child.
    clip.SetCurve("", "Gauge.fill", AnimationCurve::Linear(0, 0, 1, 1));
    GameObject* go = engine.CreateObject("Bar");
    auto* gauge = go->AddComponent<Gauge>();
    auto* player = go->AddComponent<Animation>();
    player->AddClip(clip, "fill");
    ASSERT_TRUE(player->Play("fill"));
    Run(0.5);
    EXPECT_NEAR(gauge->fill, 0.5f, 0.02f);
}

TEST_F(AnimFixture, AClipOverSeveralObjectsWritesEachOneEvenWhenOneOfThemIsGone) {
    GameObject* go = engine.CreateObject("Piece");
    GameObject* a = engine.CreateObject("A", go->transform());
    GameObject* b = engine.CreateObject("B", go->transform());
    auto* sr = a->AddComponent<SpriteRenderer>();
    AnimationClip clip;
    // Looping over 2 s keeps the clip running through the whole 1 s of the test, so the second
    // round of checks still sees live playback.
    clip.loop = true;
    clip.duration = 2;
    // The curves of A come apart, around a component's property and another object.
    clip.SetCurve("A", "scale.x", AnimationCurve::Linear(0, 0, 2, 2));
    clip.SetCurve("A", "SpriteRenderer.color.a", AnimationCurve::Linear(0, 1, 2, 0));
    clip.SetCurve("A", "position.y", AnimationCurve::Linear(0, 0, 2, 4));
    // B's curve sits between curves of A. When B is gone, the curves listed after it must still be
    // written.
    clip.SetCurve("B", "scale.x", AnimationCurve::Linear(0, 0, 2, 6));
    clip.SetCurve("A", "SpriteRenderer.color.r", AnimationCurve::Linear(0, 0, 2, 1));
    clip.SetCurve("A", "scale.y", AnimationCurve::Linear(0, 0, 2, 8));
    auto* player = go->AddComponent<Animation>();
    player->AddClip(clip, "wave");
    ASSERT_TRUE(player->Play("wave"));
    // Two frames of 0.25 s. Quarters are exact in binary, so at 0.5 s each line is a quarter of
    // the way along: alpha 1 - 0.25 = 0.75, B's scale 6 / 4 = 1.5.
    Run(0.5, 0.25);
    EXPECT_FLOAT_EQ(a->transform()->localScale.x, 0.5f);
    EXPECT_FLOAT_EQ(sr->color.a, 0.75f);
    EXPECT_FLOAT_EQ(a->transform()->localPosition.y, 1);
    EXPECT_FLOAT_EQ(b->transform()->localScale.x, 1.5f);
    EXPECT_FLOAT_EQ(sr->color.r, 0.25f);
    EXPECT_FLOAT_EQ(a->transform()->localScale.y, 2);
    engine.Destroy(b);
    // Now at 1 s, halfway along each line. Red and scale.y are the values to watch, as their
    // curves follow the one for the destroyed object.
    Run(0.5, 0.25);
    EXPECT_FLOAT_EQ(a->transform()->localScale.x, 1);
    EXPECT_FLOAT_EQ(sr->color.a, 0.5f);
    EXPECT_FLOAT_EQ(a->transform()->localPosition.y, 2);
    EXPECT_FLOAT_EQ(sr->color.r, 0.5f);
    EXPECT_FLOAT_EQ(a->transform()->localScale.y, 4);
}

TEST_F(AnimFixture, AFinishedClipOverManyObjectsPutsBackEachOneSomethingElseMoved) {
    AnimatorControllerRef c = Inline(R"({
      "states": [{"name": "Spread", "clip": {"duration": 0.05, "curves": [
        {"path": "A", "property": "scale.x", "keys": [[0, 2]]},
        {"path": "B", "property": "scale.x", "keys": [[0, 3]]},
        {"path": "C", "property": "rotation", "keys": [[0, 40]]},
        {"path": "D", "property": "position.y", "keys": [[0, 5]]}]}}]})");
    const char* names[] = {"A", "B", "C", "D"};
    // Moves a different child on each pass, so noticing an outside change at just the first or
    // last target would not be enough.
    for (int moved = 0; moved < 4; ++moved) {
        GameObject* go = engine.CreateObject("Fan");
        std::vector<Transform*> parts;
        for (const char* n : names)
            parts.push_back(engine.CreateObject(n, go->transform())->transform());
        auto* anim = go->AddComponent<Animator>();
        anim->SetController(c);
        // The clip lasts 0.05 s, so it finished long before the change below and this is the
        // holding phase, not playback.
        Run(0.2);
        // Reads the one animated property of each child. A single key gives a constant, so the
        // values can be compared exactly with the held ones.
        auto pose = [&] {
            return std::vector<float>{parts[0]->localScale.x, parts[1]->localScale.x, parts[2]->localRotation,
                                      parts[3]->localPosition.y};
        };
        const std::vector<float> held{2, 3, 40, 5};
        ASSERT_EQ(pose(), held);
        Transform& t = *parts[static_cast<std::size_t>(moved)];
        // All three kinds of property are changed on the chosen child, so whichever one the clip
        // drives there is certain to be disturbed.
        t.localScale.Set(&Vector3::x, 9);
        t.localRotation = 9;
        t.localPosition.Set(&Vector3::y, 9);
        t.localPosition.Set(&Vector3::x, 7);  // not in the clip: it stays
        engine.Frame(1.0 / 60);
        EXPECT_EQ(pose(), held) << names[moved] << " moved";
        EXPECT_EQ(t.localPosition.x, 7) << names[moved] << " moved";
        engine.Destroy(go);
        engine.Frame(0);
    }
}

// ---- the clip player ----

TEST_F(AnimFixture, TheBoardIntroClipEndsAtRestAndFiresItsEventOnce) {
    GameObject* board = engine.CreateObject("GameField");
    board->AddComponent<Receiver>();
    const Vector3 pos{1.5f, -2, 0};
    board->transform()->localPosition = pos;
    AnimationClip clip;
    // The board comes in from x = 16.5, passes its rest position to 1.3 at 0.7 s and settles at
    // 1.5 at 0.8 s.
    clip.SetCurve("", "position.x", AnimationCurve({{0, pos.x + 15}, {0.7f, pos.x - 0.2f}, {0.8f, pos.x}}));
    clip.SetCurve("", "position.y", AnimationCurve::Constant(0, 1, pos.y));
    // Placed 0.2 s after the last movement, so the handler finds the board already still.
    clip.AddEvent(1.0f, "EndAnimGamField");
    auto* intro = board->AddComponent<Animation>();
    intro->AddClip(clip, "intro");
    ASSERT_TRUE(intro->Play("intro"));
    EXPECT_TRUE(intro->IsPlaying("intro"));
    engine.Frame(1.0 / 60);
    EXPECT_GT(board->transform()->localPosition.x, pos.x + 14);
    float lowest = board->transform()->localPosition.x;
    // 90 frames are 1.5 s, beyond the event at 1 s. The overshoot key at 0.7 s falls on frame 42
    // of playback, so the lowest sample comes very close to 1.3.
    for (int i = 0; i < 90; ++i) {
        engine.Frame(1.0 / 60);
        lowest = std::min<float>(lowest, board->transform()->localPosition.x);
    }
    EXPECT_NEAR(lowest, pos.x - 0.2f, 0.01f) << "it overshoots to the left before settling";
    EXPECT_EQ(board->transform()->localPosition, pos);
    const Receiver& rec = *board->GetComponent<Receiver>();
    EXPECT_EQ(rec.calls, std::vector<std::string>{"EndAnimGamField"});
    EXPECT_EQ(rec.positions.at(0), pos) << "the event sees the board at rest";
    EXPECT_FALSE(intro->isPlaying());
    // Moves the board away after the end: had the player kept holding its last pose, as an
    // Animator state does, the next frame would bring it back.
    board->transform()->localPosition = {9, 9, 0};
    engine.Frame(1.0 / 60);
    EXPECT_EQ(board->transform()->localPosition, (Vector3{9, 9, 0}))
        << "a finished clip lets go of the object";
}

TEST_F(AnimFixture, ALoopingClipPlaysUntilStoppedAndAnUnknownClipIsRefused) {
    GameObject* go = engine.CreateObject("Blink");
    go->AddComponent<Receiver>();
    auto* player = go->AddComponent<Animation>();
    AnimationClip clip;
    clip.loop = true;
    clip.duration = 0.5f;
    clip.SetCurve("", "scale.y", AnimationCurve::Linear(0, 1, 0.5f, 2));
    clip.AddEvent(0, "Tick");
    player->AddClip(clip, "blink");
    // The unknown name is tried before anything plays, so a false result can be checked together
    // with the player staying idle.
    EXPECT_FALSE(player->Play("blank"));
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(player->Play("blink"));
    // An event at time 0 fires when playback begins and again as each loop starts over. The next
    // one would come at 1.5 s, well past this run.
    Run(1.2);
    EXPECT_TRUE(player->IsPlaying("blink"));
    EXPECT_EQ(go->GetComponent<Receiver>()->Count("Tick"), 3) << "at 0, 0.5 and 1 s";
    player->Stop();
    // 1.2 s is 0.2 s into the third loop, so the scale is near 1 + 0.2 * 2 = 1.4. Stop leaves the
    // object at that pose and does not return it to the clip's start.
    const float y = go->transform()->localScale.y;
    Run(0.3);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(go->transform()->localScale.y, y);
}
