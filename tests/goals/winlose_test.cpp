// The win/loss decision for every goal kind with and without moves left, the star a SCORE level
// asks for, the level timer and pausing it, and continuing a lost level.
#include "game/progress/InitScript.h"
#include "tests/goals/GoalsFixture.h"

using namespace fizz;
using fizz::test::GoalLevel;

namespace {

using WinLose = fizz::test::GoalsFixture;

// One row of the decision table: the goal, what is left and scored, and the state that
// CheckWinLose must end in.
struct Situation {
    const char* name;
    Target target;
    int limit;
    int score;
    int left;  // what is still missing: blocks, cages, entry count, or bombs not yet defused
    GameState expected;
};

// The level asks for two stars, so a SCORE goal needs 200 points, while every other goal needs its
// count done plus the 100 points of star1. Blocks done with 50 points and 5 moves left therefore
// play on, and cages done with 40 points and no moves lose. Bombs are the exception at limit 0:
// with 100 points the level goes on although two are left, with 90 it is lost.
TEST_F(WinLose, EveryGoalKindWinsLosesOrPlaysOnAsItsCountsDecide) {
    const Situation cases[] = {
        {"score reached with moves left", Target::SCORE, 5, 200, 0, GameState::PreWinAnimations},
        {"score short with moves left", Target::SCORE, 5, 150, 0, GameState::Playing},
        {"score short at the end", Target::SCORE, 0, 150, 0, GameState::GameOver},
        {"score reached at the end", Target::SCORE, 0, 200, 0, GameState::PreWinAnimations},
        {"blocks done below star1 with moves left", Target::BLOCKS, 5, 50, 0, GameState::Playing},
        {"blocks done with star1", Target::BLOCKS, 5, 100, 0, GameState::PreWinAnimations},
        {"blocks left at the end", Target::BLOCKS, 0, 500, 2, GameState::GameOver},
        {"last cage broke below star1, moves left", Target::CAGES, 3, 40, 0, GameState::Playing},
        {"last cage broke below star1, no moves", Target::CAGES, 0, 40, 0, GameState::GameOver},
        {"cages done with star1 at the end", Target::CAGES, 0, 100, 0, GameState::PreWinAnimations},
        {"items missing with moves left", Target::ITEMS, 4, 500, 3, GameState::Playing},
        {"items done", Target::ITEMS, 4, 500, 0, GameState::PreWinAnimations},
        {"ingredients missing at the end", Target::COLLECT, 0, 500, 1, GameState::GameOver},
        {"bombs left at limit 0 with star1", Target::BOMBS, 0, 100, 2, GameState::Playing},
        {"bombs left at limit 0 below star1", Target::BOMBS, 0, 90, 2, GameState::GameOver},
        {"bombs all defused", Target::BOMBS, 2, 100, 0, GameState::PreWinAnimations},
        {"moves overdrawn at limit 0", Target::BOMBS, -1, 100, 1, GameState::Playing},
    };
    Build(GoalLevel("MODE 0\nCOLOR LIMIT 5\nLIMIT 0/10\nSTARS 100/200/300\nGETSTARS 2\n", 3, 3),
          {"0 1 2", "1 2 0", "2 0 1"});
    for (const Situation& c : cases) {
        SCOPED_TRACE(c.name);
        // Written to the field directly, so the state's entry actions don't run, and the end state
        // left by the row before is wiped out.
        lm->GameStatus = GameState::Playing;
        lm->target = c.target;
        lm->Limit = c.limit;
        lm->Score = c.score;
        lm->TargetBlocks = c.target == Target::BLOCKS ? c.left : 0;
        lm->TargetCages = c.target == Target::CAGES ? c.left : 0;
        // A fresh single entry for each row keeps the last row's missing count from reaching goals
        // that have no entries of their own.
        lm->ingrTarget.assign(1, CollectedIngredients{});
        if (c.target == Target::ITEMS || c.target == Target::COLLECT) lm->ingrTarget[0].count = c.left;
        lm->bombsCollect = 3;
        // Bombs count upwards, unlike blocks and cages: with 3 to collect and 2 left, TargetBombs
        // is 1.
        lm->TargetBombs = c.target == Target::BOMBS ? 3 - c.left : 0;
        lm->CheckWinLose();
        EXPECT_EQ(lm->gameStatus(), c.expected);
        // A limit that ran below zero is put back to 0 by the decision, so the row starting at -1
        // ends at 0 too.
        if (c.limit < 1) {
            EXPECT_EQ(lm->Limit, 0);
        }
    }
}

TEST_F(WinLose, AScoreLevelAsksForTheStarItNamesAndForTheFirstOtherwise) {
    lm->star1 = 100;
    lm->star2 = 200;
    lm->star3 = 300;
    struct Case {
        int stars;
        int expected;
    };
    // 0 and 7 name no star and fall back to star1, giving 100.
    for (const Case c : {Case{1, 100}, Case{2, 200}, Case{3, 300}, Case{0, 100}, Case{7, 100}}) {
        lm->starsTargetCount = static_cast<CollectStars>(c.stars);
        EXPECT_EQ(lm->GetScoresOfTargetStars(), c.expected) << c.stars;
    }
}

// A timed level with 40 seconds on the clock, where the other tests here use a limit of moves.
struct Timer : fizz::test::GoalsFixture {
    void SetUp() override {
        GoalsFixture::SetUp();
        Build(GoalLevel("MODE 0\nCOLOR LIMIT 5\nLIMIT 1/40\nSTARS 100/200/300\n", 3, 3),
              {"0 1 2", "1 2 0", "2 0 1"});
    }
};

// Starting takes 40 to 39 at once, and three seconds later the clock reads 36. The extra 0.01 puts
// each reading just past a tick instead of right on it. After the restart 35 becomes 33 in two
// seconds; two timers running together would have brought it to 31.
TEST_F(Timer, ATimerStartedInPlaySpendsItsFirstSecondAtOnceAndOneEverySecondAfter) {
    lm->RestartTimer();
    EXPECT_EQ(lm->Limit, 39);
    Seconds(3.01);
    EXPECT_EQ(lm->Limit, 36);
    // A restart replaces the running timer rather than adding a second one.
    lm->RestartTimer();
    EXPECT_EQ(lm->Limit, 35);
    Seconds(2.01);
    EXPECT_EQ(lm->Limit, 33);
}

TEST_F(Timer, PauseStopsTheTimerAndPlayingAgainRestartsTheClock) {
    lm->RestartTimer();
    Seconds(1.01);
    ASSERT_EQ(lm->Limit, 38);
    lm->gameStatus(GameState::Pause);
    Seconds(10);
    EXPECT_EQ(lm->Limit, 38);
    lm->gameStatus(GameState::Playing);
    // Going back to play must not take a second at once, as RestartTimer does: 38 becomes 37 only
    // after a full second, where an immediate count would have made it 36.
    Seconds(1.01);
    EXPECT_EQ(lm->Limit, 37);
}

// From 2, the start takes one second at once and the next tick reaches 0, so 1.5 seconds are
// enough to lose. Continuing sets 30 seconds and restarts the timer, which spends its first at
// once and leaves 29.
TEST_F(Timer, TheLastSecondLosesTheLevelAndContinuingShowsTwentyNineSeconds) {
    lm->Limit = 2;
    lm->RestartTimer();
    Seconds(1.5);
    EXPECT_EQ(lm->Limit, 0);
    EXPECT_EQ(lm->gameStatus(), GameState::GameOver);
    lm->GoOnFailed();
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
    EXPECT_EQ(lm->Limit, lm->ExtraFailedSecs - 1);
    EXPECT_EQ(lm->Limit, 29);
    Seconds(1.01);
    EXPECT_EQ(lm->Limit, 28);
}

// At a price of 5, 3 gems are refused without being spent and the level stays lost; with 8 the
// purchase goes through and leaves 3. The shop starts hidden, so finding it active shows that the
// refusal opened it.
TEST_F(WinLose, ContinuingAMovesLevelForGemsAddsMovesAndTooFewGemsOpenTheShop) {
    fern::GameObject* canvas = engine.CreateObject("CanvasGlobal");
    fern::GameObject* shop = engine.CreateObject("GemsShop", canvas->transform());
    shop->SetActive(false);
    fern::GameObject* failed = engine.CreateObject("MenuFailed", canvas->transform());
    Build(GoalLevel("MODE 0\nCOLOR LIMIT 5\nLIMIT 0/10\nSTARS 100/200/300\n", 3, 3),
          {"0 1 2", "1 2 0", "2 0 1"});
    lm->FailedCost = 5;
    lm->Limit = 0;
    lm->gameStatus(GameState::GameOver);
    InitScript::Instance->SetGems(3);
    EXPECT_FALSE(lm->BuyFailed());
    EXPECT_TRUE(shop->activeSelf());
    EXPECT_EQ(lm->gameStatus(), GameState::GameOver);
    EXPECT_EQ(InitScript::Gems, 3);
    EXPECT_EQ(lm->Limit, 0);

    // Made visible again before the purchase, so that finding it hidden afterwards is the
    // purchase's doing.
    failed->SetActive(true);
    InitScript::Instance->SetGems(8);
    EXPECT_TRUE(lm->BuyFailed());
    EXPECT_EQ(InitScript::Gems, 3);
    EXPECT_EQ(lm->Limit, lm->ExtraFailedMoves);
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
    EXPECT_FALSE(failed->activeSelf());
}

}  // namespace

namespace {

TEST_F(WinLose, InitTargetsShowsTheOneDisplayOfTheLevelsGoal) {
    struct Case {
        const char* head;
        const char* shown;
    };
    // The entry with two item kinds has to stay last, because the tile count after the loop reads
    // what the final case left in the manager.
    const Case cases[] = {
        {"MODE 0\n", "score"},
        {"MODE 4\n", "cages"},
        {"MODE 5\nBOMBS 2/9\n", "bombs"},
        {"MODE 3\n", "none"},  // a blocks level without block layers shows no display
        {"MODE 2\nCOLLECT COUNT 4/4\nCOLLECT ITEMS 0/1\n", "ingr"},
    };
    const char* names[] = {"blocks", "ingr", "score", "cages", "bombs"};
    std::vector<fern::GameObject*> displays;
    for (const char* n : names)
        displays.push_back(engine.CreateObject(n));
    // The indexes follow the order of names above; the check compares display k with name k, so
    // both have to change together.
    lm->blocksObject = displays[0];
    lm->ingrObject = displays[1];
    lm->scoreTargetObject = displays[2];
    lm->cageTargetObject = displays[3];
    lm->bombTargetObject = displays[4];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        Build(GoalLevel(std::string(c.head) + "COLOR LIMIT 5\nLIMIT 0/10\nSTARS 100/200/300\n", 3, 3),
              {"0 1 2", "1 2 0", "2 0 1"});
        lm->InitTargets();
        for (std::size_t k = 0; k < displays.size(); ++k)
            EXPECT_EQ(displays[k]->activeSelf(), std::string(names[k]) == c.shown) << names[k];
        // The pieces of this case are removed before the next Build fills the same field.
        for (fern::Transform* t : field->transform()->children())
            engine.Destroy(t->gameObject());
        Step(1);
    }
    // The ITEMS level got one tile per colour entry.
    EXPECT_EQ(lm->listIngredientsGUIObjects.size(), 2u);
}

}  // namespace
