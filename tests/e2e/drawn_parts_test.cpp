// The software renderer draws again only the parts of a frame that changed, starting from a
// picture kept of the leading commands that stay the same. Through a replayed level, every frame
// drawn so must be the picture the same frame gives drawn whole from nothing.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "app/sim/Scenario.h"
#include "app/sim/Session.h"
#include "engine/sdl/Sdl.h"
#include "game/board/BoardTypes.h"

using namespace fizz;

namespace {

// Reads the whole output into w * h pixels, with rows w * 4 bytes apart. A failed read is recorded
// without stopping the test, and the buffer starts zeroed.
std::vector<Uint32> Pixels(SDL_Renderer* r, int w, int h) {
    std::vector<Uint32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0) << SDL_GetError();
    // What the target keeps in its alpha channel is never shown.
    for (Uint32& p : px)
        p |= 0xff000000u;
    return px;
}

// The size asked of the window, and how many chains must be replayed at that size; a replay that
// stops short fails the test.
struct Shape {
    int width, height, moves;
};

class DrawnParts : public ::testing::TestWithParam<Shape> {};

TEST_P(DrawnParts, EveryFrameDrawnInPartsIsTheFrameDrawnWhole) {
    const Shape shape = GetParam();
    std::ifstream in(FIZZ_SIM_FIXTURES_E2E "/long_scenario.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto scenario = sim::ParseScenario(text.str(), FIZZ_SIM_FIXTURES_E2E);
    ASSERT_TRUE(scenario.ok()) << scenario.error().message;
    std::optional<StartingPieces> pieces;
    if (scenario->pieces) pieces = *StartingPieces::Parse(*scenario->pieces);

    sim::Session session(scenario->seed);
    fern::Engine& e = session.engine();
    auto platform = fern::SdlPlatform::Open(e, {.width = shape.width,
                                                .height = shape.height,
                                                .headless = true,
                                                .software = true,
                                                .vsync = false,
                                                .audio = false});
    ASSERT_TRUE(platform.ok()) << platform.error().message;
    fern::SdlPlatform& p = **platform;
    p.SyncScreen();
    SDL_Renderer* r = SDL_GetRenderer(p.window());
    // The output is measured in pixels and can differ from the window size asked for, so buffers
    // and the whole-frame pixel count use this size.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    ASSERT_TRUE(session.StartLevel(scenario->levelText, 1000, pieces).ok());

    int frames = 0, inParts = 0, fromBase = 0, differing = 0, firstDiffering = -1;
    // Runs as a frame starts, when the target still holds the frame before it, and sits ahead of
    // the other hooks. The last frame drawn is therefore compared only if another one starts.
    e.frameStartHooks.insert(e.frameStartHooks.begin(), [&] {
        const auto& stats = p.renderer().stats();
        if (stats.redrawnPixels == 0 && frames == 0) return;  // nothing drawn yet
        ++frames;
        // Strictly a part: at 360x640 that is 1 to 230399 pixels. A frame that redrew nothing
        // still counts in frames, but not here.
        if (stats.redrawnPixels > 0 && stats.redrawnPixels < static_cast<std::size_t>(w) * h) ++inParts;
        if (stats.fromBase > 0) ++fromBase;
        // Copied before RedrawWhole, which draws over the same target.
        const std::vector<Uint32> parts = Pixels(r, w, h);
        p.renderer().RedrawWhole();
        if (Pixels(r, w, h) != parts) {
            if (firstDiffering < 0) firstDiffering = frames;
            ++differing;
        }
    });
    int moves = 0;
    for (const auto& move : scenario->moves) {
        // The count is tested first, so no further wait runs once enough moves are made.
        if (moves == shape.moves || !session.WaitForChain() || session.LevelEnded()) break;
        session.DrawChain(move);
        ++moves;
    }
    session.WaitForChain();
    session.WaitForRest();
    // The hook holds references to locals that are destroyed before the session, so it must not
    // outlive them. This relies on it still being first in the list.
    e.frameStartHooks.erase(e.frameStartHooks.begin());
    EXPECT_EQ(moves, shape.moves);
    EXPECT_EQ(differing, 0) << "of " << frames << " frames; the first at frame " << firstDiffering;
    // With 101 frames at least 51 must be partial; with none, 0 > 0 fails, so an empty run cannot
    // pass.
    EXPECT_GT(inParts, frames / 2) << "most frames of play change a small part of the picture";
    EXPECT_GT(fromBase, frames / 4) << "the board's cells stay the same for long stretches";
}

INSTANTIATE_TEST_SUITE_P(Shapes, DrawnParts,
                         ::testing::Values(Shape{360, 640, 30}, Shape{700, 500, 20}),
                         [](const auto& info) {
                             // Gives names such as 360x640. Moves are left out, so two shapes of
                             // one size would clash.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
