// Settled animators sleep until something could change what they do. These tests run one
// script in an engine whose animators never sleep and in a full or lean engine where they do,
// and require the same animators, frame by frame: the pose they hold, their state and their
// clock, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/testing/Runner.h"

using namespace fern;

namespace {

// Pop plays once (scale of the object, position of its child Part) and then holds its pose;
// it leaves for Rest at three clip lengths once "f" is below 0, so the clock it ran on while
// settled decides when. A "go" trigger leaves at once.
constexpr const char* kController = R"({
  "parameters": [{"name": "go", "type": "trigger"}, {"name": "f", "type": "float", "default": 1}],
  "states": [
    {"name": "Pop", "clip": {"duration": 0.2, "curves": [
      {"property": "scale.x", "keys": [[0, 0.5], [0.2, 2]]},
      {"path": "Part", "property": "position.y", "keys": [[0, 0], [0.2, 5]]},
      {"path": "Part", "property": "rotation", "keys": [[0, 0], [0.2, 30]]}]}},
    {"name": "Rest"}],
  "transitions": [
    {"from": "any", "to": "Rest", "conditions": [{"param": "go"}]},
    {"from": "Pop", "to": "Rest", "exitTime": 3.0, "conditions": [{"param": "f", "mode": "less", "value": 0}]}]
})";

// Another controller, which turns the child and holds it there.
constexpr const char* kOtherController = R"({
  "parameters": [{"name": "f", "type": "float"}],
  "states": [{"name": "Spin", "clip": {"duration": 0.3, "curves": [
      {"path": "Part", "property": "rotation", "keys": [[0, 0], [0.3, 90]]}]}}]
})";

struct Scene {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AnimatorController> controller, other;
    GameObject* root = nullptr;
    GameObject* part = nullptr;
    Animator* animator = nullptr;

    Scene(bool lean, bool sleep)
        : engine(std::make_unique<Engine>(EngineConfig{.lean = lean, .animatorsSleep = sleep})) {
        LoadContext ctx(*engine, "sleep.json");
        for (auto [json, into] : {std::pair{kController, &controller}, std::pair{kOtherController, &other}}) {
            auto parsed = AnimatorController::Parse(Json::parse(json), ctx);
            EXPECT_TRUE(parsed.ok());
            *into = std::make_unique<AnimatorController>(std::move(*parsed));
        }
        root = engine->CreateObject("Popper");
        part = engine->CreateObject("Part", root->transform());
        animator = root->AddComponent<Animator>();
        animator->SetController(controller.get());
    }

    // Everything the two engines must agree on, floats as bits; the state and clock only when
    // asked, as reading them brings an animator up to date, so that a sleeping one has many
    // frames to catch up when something wakes it.
    std::string State(bool clock) {
        std::ostringstream out;
        auto bits = [&](float v) { out << std::bit_cast<std::uint32_t>(v) << ' '; };
        for (const Transform* t : {root->transform(), part->transform()}) {
            for (const Vector3 v : {Vector3(t->localPosition), Vector3(t->localScale)}) {
                bits(v.x);
                bits(v.y);
                bits(v.z);
            }
            bits(t->localRotation);
        }
        if (!clock) return out.str();
        out << animator->currentStateName() << ' ';
        bits(animator->normalizedTime());
        return out.str();
    }
};

struct Case {
    const char* name;
    std::function<void(Scene&)> act;   // at frame 40, when the animator has long settled
    std::function<void(Scene&)> undo;  // at frame 55 (may be empty)
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"NothingHappens", [](Scene&) {}, {}},
        {"ATrigger", [](Scene& s) { s.animator->SetTrigger("go"); }, {}},
        {"ThePlayedStateAgain", [](Scene& s) { s.animator->Play("Pop", 0.5f); }, {}},
        {"AHeldChildMoved", [](Scene& s) { s.part->transform()->localPosition = {1, 1, 1}; }, {}},
        {"AHeldChildTurned", [](Scene& s) { s.part->transform()->localRotation += 5; }, {}},
        {"OneCoordinateSet", [](Scene& s) { s.part->transform()->localPosition.Set(&Vector3::y, 9); }, {}},
        {"TheObjectPlacedInTheWorld", [](Scene& s) { s.root->transform()->SetPosition({3, 4, 0}); }, {}},
        {"TheObjectScaled", [](Scene& s) { s.root->transform()->localScale += Vector3{1, 1, 0}; }, {}},
        {"AnUnheldValueWritten", [](Scene& s) { s.root->transform()->localPosition = {2, 0, 0}; }, {}},
        {"ItsSpeedChanged", [](Scene& s) { s.animator->speed = 0.25f; },
         [](Scene& s) { s.animator->speed = 1; }},
        {"TheGameClockStopped", [](Scene& s) { s.engine->time.timeScale = 0; },
         [](Scene& s) { s.engine->time.timeScale = 1; }},
        {"DisabledAndEnabled", [](Scene& s) { s.animator->SetEnabled(false); },
         [](Scene& s) { s.animator->SetEnabled(true); }},
        {"DisabledAndEnabledKeepingItsState",
         [](Scene& s) {
             s.animator->keepStateOnDisable = true;
             s.animator->SetEnabled(false);
         },
         [](Scene& s) { s.animator->SetEnabled(true); }},
        {"ItsObjectHiddenAndShown", [](Scene& s) { s.root->SetActive(false); },
         [](Scene& s) { s.root->SetActive(true); }},
        {"TheHeldChildDestroyed", [](Scene& s) { s.engine->Destroy(s.part); }, {}},
        {"ItsControllerSetAgain", [](Scene& s) { s.animator->SetController(s.controller.get()); }, {}},
        {"AnotherController", [](Scene& s) { s.animator->SetController(s.other.get()); },
         [](Scene& s) { s.animator->SetController(s.controller.get()); }},
    };
    return cases;
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A coordinate cannot be written past its vector, nor the vector past its Transform.
static_assert(!std::is_assignable_v<decltype((std::declval<Transform&>().localPosition.x)), float>);
static_assert(!std::is_assignable_v<decltype((std::declval<Transform&>().localScale.y)), float>);
static_assert(!std::is_convertible_v<TransformVector&, Vector3&>);

// A case, on a lean engine or a full one.
class Sleep : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(Sleep, ASleepingAnimatorDoesWhatAnAwakeOneDoes) {
    const auto& [c, lean] = GetParam();
    Scene awake(false, false), asleep(lean, true);
    const bool partGoes = std::string(c.name) == "TheHeldChildDestroyed";
    for (int frame = 0; frame < 200; ++frame) {
        for (Scene* s : {&awake, &asleep}) {
            if (frame == 40) c.act(*s);
            if (frame == 55 && c.undo) c.undo(*s);
            if (frame == 90) s->animator->SetFloat("f", -1);
            // Uneven frames, so the clock caught up must follow each one.
            s->engine->Frame(frame % 7 == 3 ? 1.0 / 30 : 1.0 / 60);
        }
        if (frame == 39) {
            ASSERT_TRUE(asleep.animator->asleep()) << "settled and untouched, it sleeps";
            ASSERT_FALSE(awake.animator->asleep());
        }
        if (partGoes && frame >= 40) continue;  // the child's pose is gone with it
        const bool clock = frame % 50 == 49;
        ASSERT_EQ(asleep.State(clock), awake.State(clock)) << c.name << " at frame " << frame;
    }
    EXPECT_EQ(asleep.animator->currentStateName(), awake.animator->currentStateName());
}

INSTANTIATE_TEST_SUITE_P(Cases, Sleep, ::testing::Combine(::testing::ValuesIn(Cases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Case, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_Lean" : "_Full");
                         });

class SleepClock : public ::testing::TestWithParam<bool> {};

// Reading the clock of a sleeping animator does not wake it or change what it reads later.
TEST_P(SleepClock, NormalizedTimeReadWhileAsleepMatchesAnAwakeAnimator) {
    Scene awake(false, false), asleep(GetParam(), true);
    for (int frame = 0; frame < 120; ++frame) {
        for (Scene* s : {&awake, &asleep})
            s->engine->Frame(frame % 5 == 0 ? 1.0 / 45 : 1.0 / 60);
        if (frame % 9 == 0) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(asleep.animator->normalizedTime()),
                      std::bit_cast<std::uint32_t>(awake.animator->normalizedTime()))
                << "frame " << frame;
        }
    }
    EXPECT_TRUE(asleep.animator->asleep());
    EXPECT_GT(awake.animator->normalizedTime(), 5.0f);
}

// A real clock gives every frame its own length: the engine cannot keep them all, and an
// animator that sleeps through thousands of them still wakes with the clock of an awake one.
TEST_P(SleepClock, ThousandsOfUnevenFramesSleptThroughLeaveTheClockExact) {
    Scene awake(false, false), asleep(GetParam(), true);
    for (int frame = 0; frame < 2600; ++frame) {
        for (Scene* s : {&awake, &asleep}) {
            if (frame == 2500) s->animator->SetFloat("f", -1);
            s->engine->Frame(1.0 / 60 + (frame % 13) * 1e-4);
        }
        if (frame == 2499) {
            ASSERT_TRUE(asleep.animator->asleep());
            ASSERT_EQ(asleep.State(true), awake.State(true));
        }
    }
    EXPECT_EQ(asleep.State(true), awake.State(true));
    EXPECT_EQ(awake.animator->currentStateName(), "Rest");
}

INSTANTIATE_TEST_SUITE_P(Modes, SleepClock, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Lean" : "Full"; });

// An idle particle system with nothing alive leaves the walk too; played again, its particles
// age and die as before.
TEST(ParticleSleep, AFinishedSystemPlayedAgainRunsItsParticlesOut) {
    Runner run(EngineConfig{.seed = 3});
    auto* sparks = run.engine.CreateObject("Sparks")->AddComponent<ParticleSystem>();
    sparks->burstCount = 5;
    sparks->startLifetimeMin = sparks->startLifetimeMax = 0.1f;  // six frames
    sparks->duration = 0.05f;
    run.Frames(20);
    ASSERT_FALSE(sparks->isPlaying());
    ASSERT_EQ(sparks->particleCount(), 0);
    run.Frames(10);
    for (int again = 0; again < 2; ++again) {
        sparks->Play();
        run.Frames(3);
        EXPECT_EQ(sparks->particleCount(), 5) << "play " << again;
        run.Frames(6);
        EXPECT_EQ(sparks->particleCount(), 0) << "play " << again << ": they aged and died";
        EXPECT_FALSE(sparks->isPlaying());
    }
}

}  // namespace
