// Building one frame's draw commands for a 9x9 board of pieces: unmasked, masked to the board's
// cells at rest, and masked while a third of them are cut at the board's top edge.
#include <benchmark/benchmark.h>

#include "engine/engine/Engine.h"

using namespace fern;

namespace {

void BM_BuildBoardFrame(benchmark::State& state) {
    const bool masked = state.range(0) != 0;
    const bool entering = state.range(1) != 0;
    Engine engine;
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->orthographicSize = 8;
    GameObject* field = engine.CreateObject("GameField");
    // Nine cells 1.2 apart span 10.8, so the area runs from -5.4 to 5.4, half a cell beyond the
    // outer centres at -4.8 and 4.8.
    field->AddComponent<MaskArea>()->rects = {{-5.4f, -5.4f, 10.8f, 10.8f}};
    Sprite sprite{"piece", "", {1.1f, 1.1f}};
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) {
            GameObject* cell = engine.CreateObject("Square", field->transform());
            cell->transform()->localPosition = {-4.8f + 1.2f * static_cast<float>(col), 4.8f - 1.2f * static_cast<float>(row), 0};
            cell->AddComponent<SpriteRenderer>()->sprite = &sprite;
            GameObject* piece = engine.CreateObject("Sprite", field->transform());
            // Lifts the top three rows from 4.8, 3.6 and 2.4 to 6.3, 5.1 and 3.9, around the
            // mask's top edge at 5.4.
            const float lift = entering && row < 3 ? 1.5f : 0.0f;
            piece->transform()->localPosition = cell->transform()->localPosition + Vector3(0, lift, -0.2f);
            auto* sr = piece->AddComponent<SpriteRenderer>();
            sr->sprite = &sprite;
            sr->sortingOrder = 2;
            if (masked) sr->maskInteraction = MaskInteraction::VisibleInsideMask;
        }
    // One full frame runs before timing, so first-frame work stays out of the figures.
    engine.Frame(1.0 / 60.0);
    for (auto _ : state) {
        auto frame = engine.graphics.BuildFrame();
        // Uses the result, so that the compiler cannot drop the work being measured.
        benchmark::DoNotOptimize(frame.data());
    }
}
// Each pair fills range(0) and range(1) in the order of the names; {0, 1} gives lifted pieces
// without masking, to set against {1, 1}.
BENCHMARK(BM_BuildBoardFrame)
    ->ArgNames({"masked", "entering"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
