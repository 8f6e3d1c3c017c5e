// Goal flights on the shipped scene: a collected piece's picture ends its flight on its goal
// tile as the tile is drawn, whatever the window's size, also when the window changes size while
// the picture is in the air.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/match/Item.h"
#include "game/progress/PrefKeys.h"

using namespace fizz;

namespace {

struct FlightCase {
    fern::Screen start;
    std::optional<fern::Screen> resizedTo;  // during the flight
};

TEST(GoalFlight, APictureEndsOnItsTileAsDrawnAtEveryWindowSize) {
    for (const FlightCase& c :
         {FlightCase{{540, 960}, {}}, FlightCase{{1080, 1920}, {}}, FlightCase{{768, 1024}, {}},
          FlightCase{{540, 960}, fern::Screen{768, 1024}}}) {
        SCOPED_TRACE(std::to_string(c.start.width) + "x" + std::to_string(c.start.height) +
                     (c.resizedTo ? " resized" : ""));
        fern::Runner runner{fern::EngineConfig{.seed = 5}};
        fern::Engine& engine = runner.engine;
        RegisterGameTypes(engine.types);
        engine.graphics.screen = c.start;
        engine.prefs.SetInt(PrefKeys::kOpenLevel, 3);  // collect colours 0 and 3
        ASSERT_TRUE(engine.resources.LoadScene("game").ok());
        LevelManager* lm = LevelManager::THIS;
        lm->gameStatus(GameState::PrepareGame);
        lm->gameStatus(GameState::WaitForPopup);
        ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::Playing; }, 5));
        fern::Transform* tile = lm->ingrObject->transform()->Find("Ingr1");
        ASSERT_NE(tile, nullptr);
        tile->Find("Small")->gameObject()->name = "AimedTile";

        Item* piece = nullptr;
        for (Item* p : lm->GetItems())
            if (p->COLOR == 3 && p->CurrentType == ItemsTypes::NONE) piece = p;
        ASSERT_NE(piece, nullptr);
        runner.SetDrawing(true);
        lm->CheckCollectedTarget(piece->gameObject());
        ASSERT_TRUE(lm->ingredientFly);

        // Where the picture and the tile were drawn in the last frame that showed the picture.
        fern::Vector2 picture, aimed;
        int frames = 0;
        while (lm->ingredientFly && frames < 120) {
            if (c.resizedTo && frames == 20) engine.graphics.screen = *c.resizedTo;
            runner.Frames(1);
            ++frames;
            const auto drawn = runner.renderer.For("TargetImage");
            const auto target = runner.renderer.For("AimedTile");
            if (drawn.empty() || target.empty()) continue;
            picture = drawn.back()->center;
            aimed = target.back()->center;
        }
        EXPECT_FALSE(lm->ingredientFly);
        EXPECT_LE(frames, 80) << "a flight lasts at most 1.25 seconds";
        const float scale = static_cast<float>(engine.graphics.screen.height) / 960.0f;
        EXPECT_LT(std::hypot(picture.x - aimed.x, picture.y - aimed.y), 1.5f * scale)
            << "picture at " << picture.x << "," << picture.y << ", tile at " << aimed.x << "," << aimed.y;
    }
}

}  // namespace
