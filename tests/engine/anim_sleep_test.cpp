// A lean engine lets settled animators sleep until something could change what they do. These
// tests run one script in a full and a lean engine and require the same animators, frame by
// frame: the pose they hold, their state and their clock, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"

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

struct Scene {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<AnimatorController> controller;
    GameObject* root = nullptr;
    GameObject* part = nullptr;
    Animator* animator = nullptr;

    explicit Scene(bool lean) : engine(std::make_unique<Engine>(EngineConfig{.lean = lean})) {
        LoadContext ctx(*engine, "sleep.json");
        auto parsed = AnimatorController::Parse(Json::parse(kController), ctx);
        EXPECT_TRUE(parsed.ok());
        controller = std::make_unique<AnimatorController>(std::move(*parsed));
        root = engine->CreateObject("Popper");
        part = engine->CreateObject("Part", root->transform());
        animator = root->AddComponent<Animator>();
        animator->SetController(controller.get());
    }

    // Everything the two engines must agree on, floats as bits; the clock only when asked, so
    // that a sleeping animator has many frames to catch up when it wakes.
    std::string State(bool clock) {
        std::ostringstream out;
        auto bits = [&](float v) { out << std::bit_cast<std::uint32_t>(v) << ' '; };
        for (const Transform* t : {root->transform(), part->transform()}) {
            for (const Vector3& v : {static_cast<const Vector3&>(t->localPosition),
                                     static_cast<const Vector3&>(t->localScale)}) {
                bits(v.x);
                bits(v.y);
                bits(v.z);
            }
            bits(t->localRotation);
        }
        out << animator->currentStateName() << ' ';
        if (clock) bits(animator->normalizedTime());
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
        {"ItsObjectHiddenAndShown", [](Scene& s) { s.root->SetActive(false); },
         [](Scene& s) { s.root->SetActive(true); }},
        {"TheHeldChildDestroyed", [](Scene& s) { s.engine->Destroy(s.part); }, {}},
        {"ItsControllerSetAgain", [](Scene& s) { s.animator->SetController(s.controller.get()); }, {}},
    };
    return cases;
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LeanSleep : public ::testing::TestWithParam<Case> {};

TEST_P(LeanSleep, ASleepingAnimatorDoesWhatAnAwakeOneDoes) {
    const Case& c = GetParam();
    Scene full(false), lean(true);
    const bool partGoes = std::string(c.name) == "TheHeldChildDestroyed";
    for (int frame = 0; frame < 200; ++frame) {
        for (Scene* s : {&full, &lean}) {
            if (frame == 40) c.act(*s);
            if (frame == 55 && c.undo) c.undo(*s);
            if (frame == 90) s->animator->SetFloat("f", -1);
            // Uneven frames, so the clock caught up must follow each one.
            s->engine->Frame(frame % 7 == 3 ? 1.0 / 30 : 1.0 / 60);
        }
        if (partGoes && frame >= 40) continue;  // the child's pose is gone with it
        const bool clock = frame % 50 == 49;
        ASSERT_EQ(lean.State(clock), full.State(clock)) << c.name << " at frame " << frame;
    }
    EXPECT_EQ(lean.animator->currentStateName(), full.animator->currentStateName());
}

INSTANTIATE_TEST_SUITE_P(Cases, LeanSleep, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Reading the clock of a sleeping animator does not wake it or change what it reads later.
TEST(LeanSleepClock, NormalizedTimeReadWhileAsleepMatchesTheFullEngine) {
    Scene full(false), lean(true);
    for (int frame = 0; frame < 120; ++frame) {
        for (Scene* s : {&full, &lean})
            s->engine->Frame(frame % 5 == 0 ? 1.0 / 45 : 1.0 / 60);
        if (frame % 9 == 0) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(lean.animator->normalizedTime()),
                      std::bit_cast<std::uint32_t>(full.animator->normalizedTime()))
                << "frame " << frame;
        }
    }
    EXPECT_GT(full.animator->normalizedTime(), 5.0f);
}

}  // namespace
