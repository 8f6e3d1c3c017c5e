// A goal tile: its goal counter's "Done" hides the progress and shows the check; showing the
// tile again (the next level's panel) starts it unchecked; the popup's look shows the amount
// asked for instead of the progress.
#include <gtest/gtest.h>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/play/TargetGUI.h"

namespace fizz::test {

// A tile put together by hand, without the scene: a TargetGUI whose five parts are plain child
// objects. It starts in the panel's look, with the progress and the small background showing and
// the other three parts hidden.
class TargetTile : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes(engine.types);
        tile = engine.CreateObject("Ingr0");
        gui = tile->AddComponent<TargetGUI>();
        // Each pair joins a field's address with the name of the object made for it, so one loop
        // both creates the parts and wires them up.
        for (auto [field, name] : {std::pair{&gui->text, "CountIngr"},
                                   {&gui->textForMenu, "CountIngrForMenu"},
                                   {&gui->check, "Check"},
                                   {&gui->bigBack, "BigBack"},
                                   {&gui->small, "Small"}})
            *field = engine.CreateObject(name, tile->transform());
        gui->check->SetActive(false);
        gui->textForMenu->SetActive(false);
        gui->bigBack->SetActive(false);
    }
    fern::Runner run;
    fern::Engine& engine = run.engine;
    fern::GameObject* tile = nullptr;
    TargetGUI* gui = nullptr;
};

TEST_F(TargetTile, DoneShowsTheCheckAndShowingTheTileAgainStartsItUnchecked) {
    run.Frames(1);
    EXPECT_EQ(tile->SendMessage("Done"), 1) << "goal counters reach the tile by message";
    EXPECT_FALSE(gui->text->activeSelf());
    EXPECT_TRUE(gui->check->activeSelf());
    // No frame runs between hiding, showing and checking, so the reset has to happen in the act of
    // showing.
    tile->SetActive(false);
    tile->SetActive(true);
    EXPECT_TRUE(gui->text->activeSelf());
    EXPECT_FALSE(gui->check->activeSelf());
}

TEST_F(TargetTile, ThePopupsLookShowsTheAmountAskedForOnItsBigBackground) {
    gui->SetBack(true);
    EXPECT_TRUE(gui->bigBack->activeSelf());
    EXPECT_FALSE(gui->small->activeSelf());
    EXPECT_TRUE(gui->textForMenu->activeSelf());
    EXPECT_FALSE(gui->text->activeSelf());
    // Showing a panel tile again turns its progress text back on, as the test above expects. A
    // popup tile has to remember its look through the same step and keep the text hidden.
    tile->SetActive(false);
    tile->SetActive(true);
    EXPECT_FALSE(gui->text->activeSelf()) << "shown again, the popup's tile still shows no progress";
    gui->SetBack(false);
    EXPECT_FALSE(gui->bigBack->activeSelf());
    EXPECT_TRUE(gui->small->activeSelf());
    EXPECT_TRUE(gui->text->activeSelf());
    EXPECT_FALSE(gui->textForMenu->activeSelf());
}

}  // namespace fizz::test
