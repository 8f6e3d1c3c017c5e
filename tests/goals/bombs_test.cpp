// Timed bombs: the count at the end of every move, the bomb that reaches 0 and the failure it
// sets off, a bomb defused in its last move, and how many bombs placing brings back.
#include <algorithm>

#include "game/match/TipsManager.h"
#include "tests/goals/GoalsFixture.h"

using namespace fizz;
using fizz::test::Cells;
using fizz::test::GoalLevel;

namespace {

struct Bombs : fizz::test::GoalsFixture {
    const Cells bottomChain{{0, 3}, {1, 3}, {2, 3}};
    // Bombs stand in the last column, which the chains along the bottom never touch.
    void BuildBombLevel(int bombs, int count, int moves = 30) {
        Build(
            GoalLevel("MODE 5\nCOLOR LIMIT 5\nLIMIT 0/" + std::to_string(moves) + "\nSTARS 10/20/30\nBOMBS " +
                          std::to_string(bombs) + "/" + std::to_string(count) + "\n",
                      4, 4),
            {"1 2 3 4T", "2 3 4 1T", "3 4 1 2T", "0 0 0 4"});
    }
    std::vector<int> BombCounts() const {
        std::vector<int> out;
        for (const Item* piece : lm->GetItems())
            if (piece->CurrentType == ItemsTypes::BOMB) out.push_back(piece->bombTimer);
        return out;
    }
};

TEST_F(Bombs, TenMovesOfABombOfTenFailTheLevelAtTheEndOfTheTenth) {
    BuildBombLevel(3, 10);
    EXPECT_EQ(BombCounts(), (std::vector<int>{10, 10, 10}));
    for (int move = 1; move <= 9; ++move) {
        Commit(bottomChain);
        ASSERT_TRUE(Settle()) << move;
        Step(2);
        ASSERT_EQ(lm->gameStatus(), GameState::Playing) << move;
        EXPECT_EQ(BombCounts(), (std::vector<int>(3, 10 - move))) << move;
    }
    EXPECT_EQ(lm->bombTimers, (std::vector<int>{1, 1, 1}));
    Commit(bottomChain);
    ASSERT_TRUE(StepUntil([&] { return lm->gameStatus() == GameState::PreFailedBomb; }));
    ASSERT_TRUE(StepUntil([&] { return lm->gameStatus() == GameState::GameOver; }, 10));
    Step(2);
    // All three reached 0 in the same tick: one flew and burst, and every one of them is gone.
    EXPECT_TRUE(BombCounts().empty());
}

TEST_F(Bombs, TheFirstOfTwoBombsAtZeroFliesToTheMiddleAndBothAreRemoved) {
    BuildBombLevel(2, 1);
    Item* first = PieceAt(3, 0);
    Item* second = PieceAt(3, 1);
    engine.Destroy(PieceAt(3, 2)->gameObject());
    const float startScale = first->transform()->localScale.x;
    Commit(bottomChain);
    ASSERT_TRUE(StepUntil([&] { return lm->gameStatus() == GameState::PreFailedBomb; }));
    Step(1);
    EXPECT_TRUE(first->awaken) << "the failing bomb shows its glow";
    EXPECT_FALSE(second->awaken) << "the second one only lost its point";
    EXPECT_EQ(second->bombTimer, 0);
    EXPECT_EQ(first->square.get(), nullptr);
    fern::Ref<Item> a = first, b = second;
    // 20 units per second to the origin, about twice the size on arrival (the idle breathing
    // still sways the scale a little).
    ASSERT_TRUE(
        StepUntil([&] { return fern::Vector3::Distance(first->transform()->position(), {}) < 1e-3f; }, 2));
    EXPECT_GT(first->transform()->localScale.x, 1.7f * startScale);
    ASSERT_TRUE(StepUntil([&] { return lm->gameStatus() == GameState::GameOver; }, 10));
    Step(2);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(Bombs, ABombClearedInTheMoveInWhichItWouldReachZeroIsDefused) {
    Build(GoalLevel("MODE 5\nCOLOR LIMIT 5\nLIMIT 0/30\nSTARS 10/20/30\nBOMBS 1/1\n", 4, 4),
          {"1 2 3 4", "2 3 4 1", "3 4 1 2", "0 0 0T 4"});
    ASSERT_EQ(PieceAt(2, 3)->bombTimer, 1);
    Commit(bottomChain);
    ASSERT_TRUE(StepUntil([&] { return lm->gameStatus() != GameState::Playing; }, 10));
    EXPECT_EQ(lm->TargetBombs, 1);
    EXPECT_EQ(lm->gameStatus(), GameState::PreWinAnimations) << "defusing the only bomb wins";
}

TEST_F(Bombs, PlacingBringsBackOnlyTheBombsMissingAndGivesThemTheRememberedCounts) {
    struct Case {
        int defused;
        std::vector<int> remembered;
        std::vector<int> expected;  // counts of the bombs on the board afterwards, sorted
    };
    for (const Case& c : {Case{0, {}, {7, 7, 7}}, Case{1, {}, {7, 7}}, Case{0, {3}, {3, 7, 7}},
                          Case{0, {3, 0}, {3, 7, 7}}, Case{2, {5}, {7}}}) {
        SCOPED_TRACE(c.defused);
        // One bomb already stands on the board; the level's own placing, started with the
        // board, is still waiting.
        Build(GoalLevel("MODE 5\nCOLOR LIMIT 5\nLIMIT 0/30\nSTARS 10/20/30\nBOMBS 3/7\n", 4, 4),
              {"1 2 3 4", "2 3 4 1", "3 4 1 2", "0 1 2 4T"});
        lm->TargetBombs = c.defused;
        lm->bombTimers = c.remembered;
        Seconds(1.5);
        ASSERT_TRUE(
            StepUntil([&] { return CountKind(ItemsTypes::BOMB) >= static_cast<int>(c.expected.size()); }, 5));
        Seconds(1);
        std::vector<int> counts = BombCounts();
        std::sort(counts.begin(), counts.end());
        EXPECT_EQ(counts, c.expected);
        EXPECT_LE(static_cast<int>(counts.size()), lm->bombsCollect - lm->TargetBombs);
        for (fern::Transform* t : field->transform()->children())
            engine.Destroy(t->gameObject());
        Step(1);
    }
}

TEST_F(Bombs, PlacingWaitsWhileAHintIsShown) {
    BuildBombLevel(3, 7);
    Seconds(1.5);  // the level's own placing found its three bombs
    engine.Destroy(PieceAt(3, 0)->gameObject());
    Step(1);
    auto* tips = lm->gameObject()->AddComponent<TipsManager>();
    TipsManager::THIS = tips;
    tips->gotTip = true;
    lm->RechargeBombs();
    Seconds(3);
    EXPECT_EQ(CountKind(ItemsTypes::BOMB), 2);
    tips->gotTip = false;
    Seconds(2.5);
    EXPECT_EQ(CountKind(ItemsTypes::BOMB), 3);
    TipsManager::THIS = nullptr;
}

}  // namespace
