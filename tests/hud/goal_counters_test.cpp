/*
 * Checks the text and the finish signal of the goal counters. A test sets amounts on the level,
 * shows a counter on a label under a fake tile, changes the amounts and runs frames. The counter
 * turns the level's numbers into a "have/total" text and calls Done on the tile once the total is
 * reached; the menu counter shows a single number instead.
 */
#include "game/ui/CountIngrCounter.h"
#include "game/ui/CountIngrForMenuCounter.h"
#include "game/ui/CountStarCounter.h"
#include "game/ui/TargetBlocksCounter.h"
#include "game/ui/TargetBombsCounter.h"
#include "game/ui/TargetCagesCounter.h"
#include "tests/hud/HudFixture.h"

namespace fizz::testing {
namespace {

// The goal tile the counters report to: it records every "Done" it hears.
class FakeTile : public fern::Cloneable<FakeTile> {
public:
    int done = 0;
    void Done() { ++done; }
};

class GoalCounterTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The counters do not know FakeTile, so Done is registered under its name to be reachable
        // from them.
        engine.types.Register<FakeTile>("FakeTile").Method("Done", &FakeTile::Done);
        fern::GameObject* go = engine.CreateObject("Tile", canvas->transform());
        tile = go->AddComponent<FakeTile>();
    }
    /// A counter of class T on a label under the tile, shown after `setup` configured it.
    template <typename T, typename Fn>
    T* Counter(Fn setup) {
        fern::GameObject* go = engine.CreateObject("CountIngr", tile->transform());
        // The object stays inactive until setup has filled in the counter, because the text is
        // written when it is shown and would otherwise use an unset total.
        go->SetActive(false);
        // Each call points label at the newest counter's text; earlier counters stay under the
        // same tile.
        label = go->AddComponent<fern::Text>();
        T* counter = go->AddComponent<T>();
        setup(*counter);
        go->SetActive(true);
        return counter;
    }
    FakeTile* tile = nullptr;
};

TEST_F(GoalCounterTest, BlocksCountUpAndTellTheTileOnceWhenNoneIsLeft) {
    lm->TargetBlocks = 12;
    Counter<TargetBlocksCounter>([](TargetBlocksCounter& c) { c.totalCount = 12; });
    EXPECT_EQ(label->text, "0/12") << "written when shown";
    // The level holds what is left, so 12 less 8 gives 4.
    lm->TargetBlocks = 8;
    runner.Frames(1);
    EXPECT_EQ(label->text, "4/12");
    EXPECT_EQ(tile->done, 0);
    lm->TargetBlocks = 0;
    // Three frames at the full count must still give a single Done.
    runner.Frames(3);
    EXPECT_EQ(label->text, "12/12");
    EXPECT_EQ(tile->done, 1);
}

TEST_F(GoalCounterTest, CagesBombsStarsAndIngredientsShowTheirShareAndFinish) {
    lm->TargetCages = 1;
    Counter<TargetCagesCounter>([](TargetCagesCounter& c) { c.totalCount = 6; });
    EXPECT_EQ(label->text, "5/6");
    lm->TargetCages = 0;
    runner.Frames(1);
    EXPECT_EQ(label->text, "6/6");
    EXPECT_EQ(tile->done, 1);

    // Bombs are not subtracted: TargetBombs is itself the number shown, so 2 reads as 2/3.
    lm->TargetBombs = 2;
    Counter<TargetBombsCounter>([](TargetBombsCounter& c) { c.totalCount = 3; });
    EXPECT_EQ(label->text, "2/3");
    lm->TargetBombs = 3;
    runner.Frames(1);
    EXPECT_EQ(label->text, "3/3");
    EXPECT_EQ(tile->done, 2);

    lm->stars = 1;
    lm->starsTargetCount = CollectStars::STARS_2;
    // No setup is needed, since the total 2 comes from starsTargetCount on the level.
    Counter<CountStarCounter>([](CountStarCounter&) {});
    EXPECT_EQ(label->text, "1/2");
    lm->stars = 2;
    runner.Frames(1);
    EXPECT_EQ(label->text, "2/2");
    EXPECT_EQ(tile->done, 3);

    lm->ingrTarget.assign(2, {});
    lm->ingrTarget[1].count = 4;
    Counter<CountIngrCounter>([](CountIngrCounter& c) {
        c.ingrTrackNumber = 1;
        c.totalCount = 10;
    });
    EXPECT_EQ(label->text, "6/10");
    lm->ingrTarget[1].count = 0;
    runner.Frames(1);
    EXPECT_EQ(label->text, "10/10");
    EXPECT_EQ(tile->done, 4);
}

TEST_F(GoalCounterTest, IngredientEntryTheLevelLacksCountsAsCollected) {
    lm->ingrTarget.clear();
    Counter<CountIngrCounter>([](CountIngrCounter& c) {
        // Index 3 lies outside the emptied list, which counts as nothing left: 5 less 0 shows 5/5.
        c.ingrTrackNumber = 3;
        c.totalCount = 5;
    });
    EXPECT_EQ(label->text, "5/5");
}

TEST_F(GoalCounterTest, MenuCountShowsTheTotalOrTheBombsToDefuse) {
    lm->target = Target::ITEMS;
    CountIngrForMenuCounter* c = Counter<CountIngrForMenuCounter>([](CountIngrForMenuCounter&) {});
    c->totalCount(14);
    EXPECT_EQ(label->text, "14");
    lm->target = Target::BOMBS;
    lm->bombsCollect = 3;
    // With a bomb goal the argument 1 is ignored and bombsCollect is shown.
    c->totalCount(1);
    EXPECT_EQ(label->text, "3");
}

}  // namespace
}  // namespace fizz::testing
