// The goal panel through the real SDL2 backend, offscreen at 540x960: a blocks, a cages, a bombs
// and a score level of assets/Levels drawn when play starts ("0/N"), after progress and with the
// goal met. The pictures stay in the tests' output folder (test-tmp/goals) to be looked at, and
// are checked: the tile shows its goal's picture, and the check only once the goal is met.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/sdl/Sdl.h"
#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/DevelopmentLevel.h"
#include "game/board/LevelManager.h"
#include "game/play/TargetGUI.h"
#include "tests/e2e/E2eSupport.h"
#include "tests/goals/ShippedLevel.h"

using namespace fern;
using namespace fern::e2e;

namespace {

std::filesystem::path ShotDir() {
    const char* env = std::getenv("FERN_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(env && *env ? env : "/tmp") / "goals";
    std::filesystem::create_directories(dir);
    return dir;
}

struct ShotCase {
    int level;
    const char* tile;
    std::string start, progress;
    std::vector<std::string> marks;
    std::vector<std::pair<int, int>> chain;  // none: the progress is points
};

// A rectangle of the interface in the picture's pixels (top-left origin).
struct Area {
    int x0, y0, x1, y1;
};
Area AreaOf(const GameObject& object, int screenHeight) {
    const Rect r = object.GetComponent<RectTransform>()->GetScreenRect();
    return {static_cast<int>(r.x), static_cast<int>(static_cast<float>(screenHeight) - r.y - r.height),
            static_cast<int>(r.x + r.width), static_cast<int>(static_cast<float>(screenHeight) - r.y)};
}

TEST(E2eGoalPanel, BlocksCagesBombsAndScoreTilesShowTheirPictureTheirShareAndTheCheck) {
    const std::vector<ShotCase> cases = {
        {4, "Blocks", "0/26", "3/26", {"1 2 0", "2 2 0", "3 2 0"}, {{1, 2}, {2, 2}, {3, 2}}},
        {7, "Cages", "0/7", "2/7", {"0 3 0", "1 3 0", "2 3 0"}, {{0, 3}, {1, 3}, {2, 3}}},
        {8,
         "Bombs",
         "0/3",
         "1/3",
         {"0 0 0T", "1 0 0", "2 0 0", "7 3 1T", "6 5 2T"},
         {{0, 0}, {1, 0}, {2, 0}}},
        {6, "Score", "0/2", "1/2", {}, {}},
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.level);
        Runner runner;
        Engine& engine = runner.engine;
        runner.frameTime = 0.02;
        auto opened =
            SdlPlatform::Open(engine, {.width = 540, .height = 960, .headless = true, .audio = false});
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        std::unique_ptr<SdlPlatform> platform = std::move(*opened);
        fizz::RegisterGameTypes(engine.types);
        ASSERT_TRUE(fizz::OpenLevelForDevelopment(engine, c.level).ok());
        fizz::LevelManager* lm = fizz::LevelManager::THIS;
        // Played without drawing; only the pictures taken are drawn.
        IRenderer* drawing = engine.graphics.renderer;
        engine.graphics.renderer = nullptr;
        ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == fizz::GameState::Playing; }, 5));
        fizz::test::PlaceAround(*lm, c.marks);
        runner.Seconds(1.5);  // a bombs level's own placing has found its bombs

        const std::vector<GameObject*> tiles = lm->GoalPanelTiles();
        ASSERT_EQ(tiles.size(), 1u);
        const GameObject& tile = *tiles.front();
        EXPECT_EQ(tile.name, c.tile);
        const auto* gui = tile.GetComponent<fizz::TargetGUI>();
        const Text* count = gui->text->GetComponent<Text>();
        const Area picture = AreaOf(*gui->image.get()->gameObject(), 960);
        const Area check = AreaOf(*gui->check.get(), 960);
        auto shoot = [&](const std::string& moment) {
            engine.graphics.renderer = drawing;
            runner.Frames(1);
            engine.graphics.renderer = nullptr;
            const auto file = ShotDir() / ("level_" + std::to_string(c.level) + "_" + moment + ".png");
            EXPECT_TRUE(platform->SavePng(file).ok());
            return std::make_unique<Picture>(file);
        };
        auto checkGreen = [&](const Picture& pic) {
            return pic.Count(check.x0, check.y0, check.x1, check.y1, [](Rgb px) {
                return Near(px, {0x7C, 0xC4, 0x4A}, 40);
            });
        };

        auto start = shoot("start");
        ASSERT_TRUE(start->ok());
        EXPECT_EQ(count->text, c.start);
        // The goal's picture covers much of its box: few of its pixels are the tile's panel.
        const Rgb panel = start->At(AreaOf(tile, 960).x0 + 6, (picture.y0 + picture.y1) / 2);
        const int area = (picture.x1 - picture.x0) * (picture.y1 - picture.y0);
        EXPECT_GT(start->Count(picture.x0, picture.y0, picture.x1, picture.y1,
                               [&](Rgb px) { return !Near(px, panel, 16); }),
                  area / 3)
            << "the tile shows its goal's picture";
        EXPECT_EQ(checkGreen(*start), 0) << "no check before the goal is met";

        if (c.chain.empty())
            lm->PopupScore(lm->star1, fern::Vector3(), 0);
        else
            fizz::test::DrawChain(runner, *lm, c.chain);
        ASSERT_TRUE(runner.RunUntil([&] { return !lm->DragBlocked() && !lm->ingredientFly; }, 10));
        auto progress = shoot("progress");
        EXPECT_EQ(count->text, c.progress);
        EXPECT_EQ(checkGreen(*progress), 0);

        // Broken layers fly off the board in any direction; they are gone from the picture first.
        runner.Seconds(2.0);
        fizz::test::MeetGoal(*lm);
        auto met = shoot("met");
        EXPECT_FALSE(gui->text->activeSelf());
        EXPECT_GT(checkGreen(*met), (check.x1 - check.x0) * (check.y1 - check.y0) / 4)
            << "the check is drawn";
    }
}

}  // namespace
