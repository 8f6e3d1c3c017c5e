// One headless frame of the engine with 200 objects, 100 running routines and 50 animators.
#include <benchmark/benchmark.h>

#include "engine/anim/Animation.h"
#include "engine/engine/Engine.h"

using namespace fern;

namespace {

struct Mover : Component {
    float phase = 0;
    void Update() override {
        phase += static_cast<float>(engine().time.deltaTime);
        transform()->localPosition.x = phase;
    }
    Routine Wander() {
        for (;;) {
            co_await WaitFixedStep();
            transform()->localScale.y = 1.0f + 0.01f * transform()->localPosition.x;
            co_await WaitSeconds(0.05);
            co_await WaitFrame();
        }
    }
};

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

void BM_HeadlessFrame(benchmark::State& state) {
    Engine engine;
    RegisterAnimationTypes(engine.types);
    LoadContext ctx(engine, "bench");
    auto controller = AnimatorController::Parse(Json::parse(kController), ctx);
    if (!controller.ok()) {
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
        if (i < 100) m->StartRoutine(m->Wander());
        if (i < 50) {
            auto* a = go->AddComponent<Animator>();
            a->SetController(&*controller);
            animators.push_back(a);
        }
    }
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 30 == 0)
            animators[static_cast<std::size_t>(frame / 30) % animators.size()]->SetTrigger("appear");
        engine.Frame(1.0 / 60.0);
    }
    state.counters["routines"] = static_cast<double>(engine.routines.Count());
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
