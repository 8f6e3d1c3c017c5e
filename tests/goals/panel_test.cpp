// The shipped game scene: the goal panel's tiles for a level's open goal entries, their counts
// changing as pictures land, the flower pool, a timed level's clock and a bomb level's bombs.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/match/Item.h"
#include "game/play/TargetGUI.h"
#include "game/progress/PrefKeys.h"
#include "game/resolve/Flower.h"
#include "tests/goals/ShippedLevel.h"

using namespace fizz;

namespace {

// Each test gets its own runner and engine. LevelManager::THIS is shared by the whole program, and
// OpenLevel loads the scene only while it is null, so a test that opens several levels keeps
// working on one scene and one manager. Anything a level leaves behind in the manager is therefore
// still there for the next level opened in the same test.
class GoalPanel : public ::testing::Test {
protected:
    // The component types are registered before any test loads the scene, whose objects are then
    // looked up by those types.
    void SetUp() override {
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
    }
    // Brings the manager to the start of play on the given level. The number travels through the
    // prefs, not as an argument, so it has to be stored before PrepareGame is entered. Calling it
    // again in the same test reuses the loaded scene and returns the same manager.
    LevelManager* OpenLevel(int level) {
        engine.prefs.SetInt(PrefKeys::kOpenLevel, level);
        if (!LevelManager::THIS) {
            EXPECT_TRUE(engine.resources.LoadScene("game").ok());
        }
        LevelManager* lm = LevelManager::THIS;
        lm->gameStatus(GameState::PrepareGame);
        lm->gameStatus(GameState::WaitForPopup);
        // Playing is not set here: the manager gets there by itself from WaitForPopup, so frames
        // have to run until it does. Boards and clocks are only looked at after this point.
        EXPECT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::Playing; }, 5));
        return lm;
    }
    // Runs one frame before reading, so that a count changed just before the call has reached the
    // label. Callers therefore also advance the game by a frame each time they ask.
    std::string Shown(const TargetGUI& gui) {
        runner.Frames(1);
        return gui.text->GetComponent<fern::Text>()->text;
    }
    // The runner is declared before the reference to its engine because members are initialised in
    // declaration order.
    fern::Runner runner{fern::EngineConfig{.seed = 3}};
    fern::Engine& engine = runner.engine;
};

// One goal kind on a shipped level: the pieces set up so that one chain makes progress.
struct KindCase {
    int level;
    Target target;
    const char* tile;                // the tile's name on the panel
    const char* picture;             // its picture
    std::string before;              // the first tile's text when play starts
    std::string after;               // and once the chain's move has settled
    std::vector<std::string> marks;  // cells (col, row, token) that differ from the filler
    // Cells in the order they are drawn, as column and row like the marks: {1, 2} is the cell that
    // the mark "1 2 0" fills.
    std::vector<std::pair<int, int>> chain;
};

// Takes the first tile of each level through three stages: nothing collected, one chain's worth
// collected, and goal met. The text reads collected/wanted, so a chain of three on level 3 moves
// it from "0/10" to "3/10". On a SCORE level the share counts stars, not points, which is why its
// text stays at "0/1" after a chain.
TEST_F(GoalPanel, EveryGoalKindShowsItsTileWithTheShareCollectedAndChecksItWhenMet) {
    const std::vector<KindCase> cases = {
        {3,
         Target::ITEMS,
         "Ingr0",
         "sprites/pieces/item_0",
         "0/10",
         "3/10",
         {"0 0 0", "1 0 0", "2 0 0"},
         {{0, 0}, {1, 0}, {2, 0}}},
        // The acorn stands on the bottom row: any move collects it.
        {5,
         Target::COLLECT,
         "Ingr0",
         "sprites/pieces/ingredient_0",
         "0/2",
         "1/2",
         {"3 8 I0", "0 0 0", "1 0 0", "2 0 0"},
         {{0, 0}, {1, 0}, {2, 0}}},
        // Three single block layers of the ring.
        {4,
         Target::BLOCKS,
         "Blocks",
         "sprites/blockers/block",
         "0/26",
         "3/26",
         {"1 2 0", "2 2 0", "3 2 0"},
         {{1, 2}, {2, 2}, {3, 2}}},
        // Two cages of strength 1 broken by a chain of three.
        {7,
         Target::CAGES,
         "Cages",
         "sprites/blockers/cage",
         "0/7",
         "2/7",
         {"0 3 0", "1 3 0", "2 3 0"},
         {{0, 3}, {1, 3}, {2, 3}}},
        // The level's three bombs, one of them in the chain.
        {8,
         Target::BOMBS,
         "Bombs",
         "sprites/pieces/bomb_0",
         "0/3",
         "1/3",
         {"0 0 0T", "1 0 0", "2 0 0", "7 3 1T", "6 5 2T"},
         {{0, 0}, {1, 0}, {2, 0}}},
        // A chain of three is far from the first star.
        {1,
         Target::SCORE,
         "Score",
         "sprites/ui/star",
         "0/1",
         "0/1",
         {"0 0 0", "1 0 0", "2 0 0"},
         {{0, 0}, {1, 0}, {2, 0}}},
    };
    // All cases run in one scene, so a tile or count left over from the level before would show up
    // as a failure in the next case. The trace names the level, as the assertions themselves
    // don't.
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.level);
        LevelManager* lm = OpenLevel(c.level);
        ASSERT_EQ(lm->target, c.target);
        // The board is laid out by hand once play has begun, so the chain yields a known amount
        // whatever pieces the level started with.
        fizz::test::PlaceAround(*lm, c.marks);
        runner.Frames(2);
        const std::vector<fern::GameObject*> tiles = lm->GoalPanelTiles();
        ASSERT_FALSE(tiles.empty());
        fern::GameObject* tile = tiles.front();
        EXPECT_EQ(tile->name, c.tile);
        auto* gui = tile->GetComponent<TargetGUI>();
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->image);
        // This compares the sprite references themselves, so it relies on LoadSprite giving an
        // equal reference whenever the same path is asked for.
        EXPECT_EQ(gui->image->sprite, engine.resources.LoadSprite(c.picture));
        EXPECT_EQ(Shown(*gui), c.before);

        fizz::test::DrawChain(runner, *lm, c.chain);
        // Both conditions are needed: the board must accept input again and no collected picture
        // may still be flying. The count changes as pictures land, so reading it earlier could
        // give a number between before and after.
        ASSERT_TRUE(runner.RunUntil([&] { return !lm->DragBlocked() && !lm->ingredientFly; }, 10));
        EXPECT_EQ(Shown(*gui), c.after);
        EXPECT_TRUE(gui->text->activeSelf());
        EXPECT_FALSE(gui->check->activeSelf());

        // The chain leaves every goal here unfinished, so the goal is met by force. The swap from
        // count to check is looked for one frame later on the same tile, not on a rebuilt one.
        fizz::test::MeetGoal(*lm);
        runner.Frames(1);
        EXPECT_FALSE(gui->text->activeSelf()) << "the count is hidden once the goal is met";
        EXPECT_TRUE(gui->check->activeSelf());
        // Leaving to the map closes the level, so the next pass enters PrepareGame from there and
        // not from the middle of play.
        lm->gameStatus(GameState::Map);
        runner.Frames(1);
    }
}

TEST_F(GoalPanel, TheTilesOfAnItemsLevelSitSideBySideAndCountTheirOwnColour) {
    LevelManager* lm = OpenLevel(3);
    const std::vector<fern::GameObject*> tiles = lm->GoalPanelTiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[1]->name, "Ingr1");
    const float x0 = tiles[0]->GetComponent<fern::RectTransform>()->anchoredPosition.x;
    const float x1 = tiles[1]->GetComponent<fern::RectTransform>()->anchoredPosition.x;
    // A step of 100 and a sum of 0 together fix both places: the tiles stand at -50 and 50.
    EXPECT_FLOAT_EQ(x1 - x0, 100.0f);
    EXPECT_FLOAT_EQ(x0 + x1, 0.0f) << "centred on the panel";
    auto* second = tiles[1]->GetComponent<TargetGUI>();
    EXPECT_EQ(second->image->sprite, engine.resources.LoadSprite("sprites/pieces/item_3"));
    // The entry's count is what is still missing, so 0 means this colour is done. Only the first
    // tile may react; the second still shows none collected of its 12, since each tile follows its
    // own entry.
    lm->ingrTarget[0].count = 0;
    runner.Frames(1);
    EXPECT_FALSE(tiles[0]->GetComponent<TargetGUI>()->text->activeSelf());
    EXPECT_EQ(Shown(*second), "0/12") << "the other colour is still wanted";
    EXPECT_TRUE(second->text->activeSelf());
}

// The last argument of CreateCollectableTarget asks for the popup's look: big background, plain
// amount, no progress. The amount is the whole goal, so level 3 shows "10" and "12" where the
// panel would show "0/10" and "0/12". Level 6 asks for 2 stars and shows "2".
TEST_F(GoalPanel, ThePopupsGoalTilesShowTheAmountEachGoalAsksFor) {
    struct Case {
        int level;
        std::vector<std::string> amounts;  // one tile each, left to right
        const char* renamed;               // the progress counter's name on the tile
    };
    const Case cases[] = {{3, {"10", "12"}, "CountIngr"}, {5, {"2", "2"}, "CountIngr"},
                          {4, {"26"}, "TargetBlocks"},    {7, {"7"}, "TargetCages"},
                          {8, {"3"}, "TargetBombs"},      {6, {"2"}, "CountIngr"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        LevelManager* lm = OpenLevel(c.level);
        // The tiles go into a fresh object beside the panel's own, so its child count is exactly
        // the number of popup tiles.
        fern::GameObject* popup = engine.CreateObject("TargetIngr", lm->ingrObject->transform()->parent());
        popup->AddComponent<fern::RectTransform>();
        lm->CreateCollectableTarget(popup, lm->target, true);
        // This has to stop the test on a mismatch, because the loop below uses the child's index
        // to read the amounts.
        ASSERT_EQ(popup->transform()->childCount(), static_cast<int>(c.amounts.size()));
        for (int k = 0; k < popup->transform()->childCount(); ++k) {
            fern::Transform* tile = popup->transform()->GetChild(k);
            auto* gui = tile->gameObject()->GetComponent<TargetGUI>();
            EXPECT_TRUE(gui->bigBack->activeSelf());
            EXPECT_FALSE(gui->text->activeSelf()) << "the popup shows no progress";
            EXPECT_EQ(gui->text->name, c.renamed);
            ASSERT_TRUE(gui->textForMenu->activeSelf());
            EXPECT_EQ(gui->textForMenu->GetComponent<fern::Text>()->text,
                      c.amounts[static_cast<std::size_t>(k)]);
            if (k > 0) {
                const float step =
                    tile->gameObject()->GetComponent<fern::RectTransform>()->anchoredPosition.x -
                    popup->transform()
                        ->GetChild(k - 1)
                        ->gameObject()
                        ->GetComponent<fern::RectTransform>()
                        ->anchoredPosition.x;
                // Popup tiles stand twice as far apart as the panel's, which are 100 apart.
                EXPECT_FLOAT_EQ(step, 200.0f);
            }
        }
        // The scene lives on into the next case, so this case's popup is removed before the next
        // one is made.
        engine.Destroy(popup);
        lm->gameStatus(GameState::Map);
        runner.Frames(1);
    }
}

// The score level inherits bombsCollect = 3 from the bombs level, so a reshuffle that looked at
// that number alone would place three bombs. It has to go by the level's target. The assertion on
// bombsCollect keeps the test meaningful: with 0 there, no bomb could be expected in any case.
TEST_F(GoalPanel, AReshuffleOnAScoreLevelAfterABombsLevelPlacesNoBomb) {
    LevelManager* lm = OpenLevel(8);
    // Counts afresh on each call. It stays valid after level 1 is opened because the manager is
    // the same object.
    auto bombs = [&] {
        int n = 0;
        for (const Item* piece : lm->GetItems())
            n += piece->CurrentType == ItemsTypes::BOMB ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(runner.RunUntil([&] { return bombs() == 3; }, 5));
    lm->gameStatus(GameState::Map);
    runner.Frames(1);
    OpenLevel(1);
    ASSERT_EQ(lm->target, Target::SCORE);
    ASSERT_EQ(lm->bombsCollect, 3) << "the score level keeps the bombs level's settings";
    runner.Seconds(2);
    lm->NoMatches();
    // The state is already Playing when NoMatches is called, so waiting for Playing alone would
    // succeed at once. Seeing RegenLevel first proves that the reshuffle really ran.
    ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::RegenLevel; }, 1));
    ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::Playing; }, 3));
    // Bombs may appear some time after play starts, so the board is given three more seconds
    // before it is found empty of them.
    runner.Seconds(3);
    EXPECT_EQ(bombs(), 0);
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
}

TEST_F(GoalPanel, BuildingTheBoardStartsTheLevelTimerAndTheGoalDisplay) {
    // The board built without the play states' entry into WaitForPopup.
    if (!LevelManager::THIS) {
        ASSERT_TRUE(engine.resources.LoadScene("game").ok());
    }
    LevelManager* lm = LevelManager::THIS;
    engine.prefs.SetInt(PrefKeys::kOpenLevel, 13);
    // Loading comes first because the size of the cell array and the kind of limit are read from
    // the manager right after it. The array then gets one empty slot per cell before InitLevel
    // builds the board.
    ASSERT_TRUE(lm->LoadLevel().ok());
    ASSERT_EQ(lm->limitType, LIMIT::TIME);
    lm->squaresArray.assign(static_cast<std::size_t>(lm->maxCols * lm->maxRows), nullptr);
    if (lm->Level) lm->Level->SetActive(true);
    lm->GameStatus = GameState::Playing;  // set without the state's entry actions
    lm->InitLevel();
    EXPECT_TRUE(lm->ingrObject->activeInHierarchy());
    EXPECT_EQ(lm->GoalPanelTiles().size(), 3u);
    const int start = lm->Limit;
    runner.Seconds(2.5);
    EXPECT_LT(lm->Limit, start) << "the clock runs";
}

TEST_F(GoalPanel, ATimedLevelsClockRunsFromTheStartOfPlay) {
    LevelManager* lm = OpenLevel(6);
    ASSERT_EQ(lm->limitType, LIMIT::TIME);
    const int start = lm->Limit;
    runner.Seconds(3);
    EXPECT_LT(lm->Limit, start);
    // Three seconds may cost four counts when one falls right at the start of the wait: from 60,
    // both 57 and 56 pass, while 55 would mean that the clock runs too fast.
    EXPECT_GE(lm->Limit, start - 4);
}

TEST_F(GoalPanel, ABombLevelPlacesItsBombsWithTheirStartingCount) {
    LevelManager* lm = OpenLevel(8);
    ASSERT_EQ(lm->target, Target::BOMBS);
    EXPECT_TRUE(lm->bombTargetObject->activeSelf());
    auto bombs = [&] {
        std::vector<int> counts;
        for (const Item* piece : lm->GetItems())
            if (piece->CurrentType == ItemsTypes::BOMB) counts.push_back(piece->bombTimer);
        return counts;
    };
    // The bombs need not be on the board at the moment play starts, so the test waits for all
    // three before it compares their counters.
    ASSERT_TRUE(runner.RunUntil([&] { return bombs().size() == 3u; }, 5));
    EXPECT_EQ(bombs(), (std::vector<int>{10, 10, 10}));
}

}  // namespace

namespace {

// Stops at PrepareGame, where the banner appears, and never goes on to play. Each level has to
// show exactly one of the six panels, with its amounts filled in.
TEST_F(GoalPanel, TheGoalBannerShowsThePanelOfTheLevelsGoalWithTheAmountsItAsksFor) {
    struct Amount {
        const char* slot;     // under the panel; "" the panel itself
        const char* text;     // its amount
        const char* picture;  // the slot's picture, when the level decides it
    };
    struct Case {
        int level;
        const char* panel;
        std::vector<Amount> amounts;
    };
    // The order matters for the Items panel: level 13 uses three slots and level 3, right after it
    // in the same scene, only two, so Item3 has to be hidden again.
    const Case cases[] = {
        {5,
         "Ingredients",
         {{"Ingr1", "2", "sprites/pieces/ingredient_0"}, {"Ingr2", "2", "sprites/pieces/ingredient_1"}}},
        {8, "Bomb", {{"", "3", nullptr}}},
        {6, "Score", {{"", "2", nullptr}}},
        {4, "Blocks", {{"", "26", nullptr}}},
        {7, "Cage", {{"", "7", nullptr}}},
        {13,
         "Items",
         {{"Item1", "15", "sprites/pieces/item_1"},
          {"Item2", "15", "sprites/pieces/item_4"},
          {"Item3", "15", "sprites/pieces/item_5"}}},
        {3, "Items", {{"Item1", "10", "sprites/pieces/item_0"}, {"Item2", "12", "sprites/pieces/item_3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        engine.prefs.SetInt(PrefKeys::kOpenLevel, c.level);
        if (!LevelManager::THIS) {
            ASSERT_TRUE(engine.resources.LoadScene("game").ok());
        }
        LevelManager* lm = LevelManager::THIS;
        fern::GameObject* banner = engine.Find("Level/Canvas/PrePlay");
        ASSERT_NE(banner, nullptr);
        // The banner is hidden first, so that finding it active below proves that entering
        // PrepareGame showed it.
        banner->SetActive(false);
        lm->gameStatus(GameState::PrepareGame);
        ASSERT_TRUE(banner->activeSelf());
        for (const char* name : {"Blocks", "Ingredients", "Cage", "Items", "Bomb", "Score"})
            EXPECT_EQ(banner->transform()->Find(name)->gameObject()->activeSelf(),
                      std::string(name) == c.panel)
                << name;
        fern::Transform* panel = banner->transform()->Find(c.panel);
        for (const Amount& a : c.amounts) {
            SCOPED_TRACE(a.slot);
            fern::Transform* slot = *a.slot ? panel->Find(a.slot) : panel;
            ASSERT_NE(slot, nullptr);
            EXPECT_TRUE(slot->gameObject()->activeInHierarchy());
            EXPECT_EQ(slot->Find("CountIngrForMenu")->gameObject()->GetComponent<fern::Text>()->text, a.text);
            if (a.picture) {
                EXPECT_EQ(slot->Find("Picture")->gameObject()->GetComponent<fern::Image>()->sprite,
                          engine.resources.LoadSprite(a.picture));
            }
        }
        if (std::string(c.panel) == "Items") {
            EXPECT_EQ(panel->Find("Item3")->gameObject()->activeSelf(), c.amounts.size() == 3);
            const float first =
                panel->Find("Item1")->gameObject()->GetComponent<fern::RectTransform>()->anchoredPosition.x;
            // Slots 125 apart and centred put the first at -125 for three items and at -62.5 for
            // two.
            EXPECT_FLOAT_EQ(first, -62.5f * static_cast<float>(c.amounts.size() - 1))
                << "the slots are centred";
        }
        // Checked on every level, even while the Ingredients panel is hidden: activeSelf ignores
        // hidden parents. Arranging another panel must neither switch this slot off nor move it.
        fern::Transform* second = banner->transform()->Find("Ingredients/Ingr2");
        EXPECT_TRUE(second->gameObject()->activeSelf());
        EXPECT_FLOAT_EQ(second->localPosition.x, 50.1f);
        lm->gameStatus(GameState::Map);
    }
}

}  // namespace
