// A goal tile hides its count when its goal counter reports the goal met, and shows it again
// when the tile is shown again (the next level's panel reuses tiles).
#include <gtest/gtest.h>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/play/TargetGUI.h"

namespace fizz::test {

TEST(TargetTile, DoneHidesTheCountAndShowingTheTileAgainBringsItBack) {
    fern::Runner run;
    fern::Engine& engine = run.engine;
    RegisterGameTypes(engine.types);
    fern::GameObject* tile = engine.CreateObject("Ingr0");
    fern::GameObject* count = engine.CreateObject("CountIngr", tile->transform());
    auto* text = count->AddComponent<fern::Text>();
    auto* gui = tile->AddComponent<TargetGUI>();
    gui->countText = text;
    run.Frames(1);
    EXPECT_TRUE(count->activeSelf());
    EXPECT_EQ(tile->SendMessage("Done"), 1) << "goal counters reach the tile by message";
    EXPECT_FALSE(count->activeSelf());
    tile->SetActive(false);
    tile->SetActive(true);
    EXPECT_TRUE(count->activeSelf());
}

}  // namespace fizz::test
