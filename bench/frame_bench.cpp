// One headless frame of the engine with 200 objects, 100 running routines and 50 animators, and
// one of a board whose 64 piece animators rest but for the few that land each frame.
#include <benchmark/benchmark.h>

#include "engine/anim/Animation.h"
#include "engine/engine/Engine.h"

using namespace fern;

namespace {

// Gives an object steady work: Update moves x by the frame time, about 1 unit in 60 frames, and
// Wander derives the y scale from that x.
struct Mover : Component {
    float phase = 0;
    void Update() override {
        phase += static_cast<float>(engine().time.deltaTime);
        transform()->localPosition.Set(&Vector3::x, phase);
    }
    // Never finishes, so a started routine stays in the engine's list for the whole run. Each
    // round suspends on three kinds of wait: a fixed step, 0.05 s of time (about three frames at
    // 1/60 s) and a frame.
    Routine Wander() {
        for (;;) {
            co_await WaitFixedStep();
            transform()->localScale.Set(&Vector3::y, 1.0f + 0.01f * transform()->localPosition.x);
            co_await WaitSeconds(0.05);
            co_await WaitFrame();
        }
    }
};

// Idle loops until the trigger sends any state to Appear, which plays its 0.4 s turn to the end
// and goes back by exit time. The event at 0.4 s adds event dispatch to the measured work.
const char* kController = R"({
  "parameters": [{"name": "appear", "type": "trigger"}, {"name": "package_idle", "type": "bool"}],
  "defaultState": "Idle",
  "clips": {
    "idle": {"duration": 1.2, "loop": true, "curves": [
      {"path": "", "property": "scale.x", "keys": [[0, 1], [0.6, 0.95], [1.2, 1]]},
      {"path": "", "property": "scale.y", "keys": [[0, 1], [0.6, 1.05], [1.2, 1]]}]},
    "appear": {"duration": 0.4, "curves": [{"path": "", "property": "rotation", "keys": [[0, 0], [0.4, 360]]}],
               "events": [{"time": 0.4, "method": "Noop"}]}},
  "states": [{"name": "Idle", "clip": "idle"}, {"name": "Appear", "clip": "appear"}],
  "transitions": [{"from": "any", "to": "Appear", "conditions": [{"param": "appear"}]},
                  {"from": "Appear", "to": "Idle", "hasExitTime": true, "exitTime": 1.0}]
})";

// The engine's animation types and a controller parsed from text.
Result<AnimatorController> BenchController(Engine& engine, const char* json) {
    RegisterAnimationTypes(engine.types);
    LoadContext ctx(engine, "bench");
    return AnimatorController::Parse(Json::parse(json), ctx);
}

void BM_HeadlessFrame(benchmark::State& state) {
    Engine engine;
    auto controller = BenchController(engine, kController);
    if (!controller.ok()) {
        // Without a controller the setup cannot go on; the benchmark is reported as failed and no
        // time is given.
        state.SkipWithError(controller.error().message.c_str());
        return;
    }
    GameObject* field = engine.CreateObject("GameField");
    std::vector<Animator*> animators;
    for (int i = 0; i < 200; ++i) {
        GameObject* go = engine.CreateObject("Item", field->transform());
        go->tag = "Item";
        go->AddComponent<SpriteRenderer>();
        auto* m = go->AddComponent<Mover>();
        // The groups overlap: objects 0 to 49 have a routine and an animator, 50 to 99 a routine,
        // and 100 to 199 just the Mover and the renderer.
        if (i < 100) m->StartRoutine(m->Wander());
        if (i < 50) {
            auto* a = go->AddComponent<Animator>();
            // The animators are all given the address of one controller, so it has to stay in
            // place while frames run.
            a->SetController(&*controller);
            animators.push_back(a);
        }
    }
    int frame = 0;
    for (auto _ : state) {
        // Every 30th frame, half a second of game time, triggers the next animator in turn: frame
        // 30 picks index 1, frame 60 index 2, and frame 1500 wraps to 0. The 0.4 s clip is over
        // before the next trigger.
        if (++frame % 30 == 0)
            animators[static_cast<std::size_t>(frame / 30) % animators.size()]->SetTrigger("appear");
        engine.Frame(1.0 / 60.0);
    }
    // Reported beside the time, so that a run whose routines have ended early can be told from a
    // full one.
    state.counters["routines"] = static_cast<double>(engine.routines.Count());
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

// A piece rests on a one-frame pose of its Sprite child and lands with a squash, then rests again.
const char* kPieceController = R"({
  "parameters": [{"name": "stop", "type": "trigger"}],
  "clips": {
    "rest": {"duration": 0.02, "curves": [
      {"path": "Sprite", "property": "scale.x", "keys": [[0, 1]]},
      {"path": "Sprite", "property": "scale.y", "keys": [[0, 1]]},
      {"path": "Sprite", "property": "rotation", "keys": [[0, 0]]}]},
    "land": {"duration": 0.22, "curves": [
      {"path": "Sprite", "property": "scale.x", "keys": [[0, 1], [0.08, 1.2], [0.22, 1]]},
      {"path": "Sprite", "property": "scale.y", "keys": [[0, 1], [0.08, 0.8], [0.22, 1]]},
      {"path": "Sprite", "property": "position.y", "keys": [[0, 0], [0.08, -0.1], [0.22, 0]]}]}},
  "states": [{"name": "Rest", "clip": "rest"}, {"name": "Land", "clip": "land"}],
  "transitions": [{"from": "Rest", "to": "Land", "conditions": [{"param": "stop"}]},
                  {"from": "Land", "to": "Rest", "exitTime": 1.0}]
})";

void BM_BoardAnimators(benchmark::State& state) {
    Engine engine;
    auto controller = BenchController(engine, kPieceController);
    if (!controller.ok()) {
        state.SkipWithError(controller.error().message.c_str());
        return;
    }
    GameObject* field = engine.CreateObject("GameField");
    std::vector<Animator*> animators;
    for (int i = 0; i < 64; ++i) {
        GameObject* go = engine.CreateObject("Item", field->transform());
        // The clips reach this child through the path "Sprite", so its name must match the one in
        // the controller text.
        GameObject* sprite = engine.CreateObject("Sprite", go->transform());
        sprite->AddComponent<SpriteRenderer>();
        // Other objects made between the pieces, as a level's are, spread them over memory.
        for (int j = 0; j < 8; ++j)
            engine.CreateObject("Tile", field->transform())->AddComponent<SpriteRenderer>();
        auto* a = go->AddComponent<Animator>();
        a->SetController(&*controller);
        animators.push_back(a);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // 7 and 64 share no factor, so the steps of 7 reach all 64 animators before one repeats:
        // 7, 14, ... 63, then 6. A landing takes 0.22 s, or 11 frames of 0.02 s, so about 11
        // pieces move at a time. A piece's turn comes again after 64 frames, long after it has
        // come to rest.
        animators[static_cast<std::size_t>(frame * 7) % animators.size()]->SetTrigger("stop");
        engine.Frame(0.02);
    }
}
BENCHMARK(BM_BoardAnimators)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
