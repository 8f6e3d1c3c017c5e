/*
 * Checks the search for a chain the player could draw next, and the timed routines that show it as
 * a tip or ask for a reshuffle. Place lays out a sparse board and stops the routines already
 * running, so FindCombine can be called on its own; it leaves the shape number in lastShape and
 * the pieces in nextMoveItems. The later tests start the routines, mostly by setting the status to
 * Playing, then let game time run and read the counters.
 */
#include <gmock/gmock.h>

#include <map>

#include "BoardFixture.h"

namespace fizz::testing {
namespace {

using P = std::pair<int, int>;

// Keys and hints are pairs of column and row. Hint keeps the order of nextMoveItems, because the
// tests check which piece comes first.
class TipsTest : public BoardTest {
protected:
    /// A board of `cols` × `rows` gaps with pieces only where `pieces` says (colour per cell),
    /// cages on the cells of `cages`.
    void Place(int cols, int rows, const std::map<P, int>& pieces, const std::vector<P>& cages = {}) {
        std::vector<std::string> cells, colours;
        for (int r = 0; r < rows; ++r) {
            std::string line, tokens;
            for (int c = 0; c < cols; ++c) {
                const auto it = pieces.find({c, r});
                const bool caged = std::find(cages.begin(), cages.end(), P{c, r}) != cages.end();
                // A cage is placed only where there is also a piece; one listed for an empty cell
                // is ignored. On a board of three columns, a lone piece of colour 0 at (0, 0)
                // gives the cells "11 00 00 " and the colours "0 - - ".
                line += it == pieces.end() ? "00 " : caged ? "13 " : "11 ";
                tokens += it == pieces.end() ? "- " : std::to_string(it->second) + " ";
            }
            cells.push_back(line);
            colours.push_back(tokens);
        }
        Build(LevelText(cells), colours);
        tips->StopAllRoutines();  // each test starts the searches it needs
    }
    std::vector<P> Hint() const {
        std::vector<P> out;
        for (const auto& it : tips->nextMoveItems)
            out.emplace_back(it->square->col, it->square->row);
        return out;
    }
};

// One case per shape: three pieces of colour 0 laid out as the shape around (2, 2) of a 5 × 5
// board of gaps, the origin holding colour 5 when it is not one of them. Cages keep an earlier
// shape with the same cells from being found first: its moving cell may not be caged.
struct ShapeCase {
    // The number expected in lastShape.
    int shape;
    std::vector<P> cells;  // in hint order, moving first
    bool originHolds;      // the origin (2, 2) holds a piece of another colour
    std::vector<P> cages;
};

// Some layouts fit two shapes. The cells of shape 10 around (2, 2) are also shape 9 around (0, 2),
// where (0, 2) would be the moving cell; the cage there rules shape 9 out and leaves shape 10.
TEST_F(TipsTest, EveryShapeIsFoundWithItsMovingPieceFirst) {
    const ShapeCase cases[] = {
        {1, {{2, 3}, {1, 2}, {0, 2}}, true, {}},         {2, {{2, 1}, {1, 2}, {0, 2}}, true, {}},
        {3, {{2, 3}, {3, 2}, {4, 2}}, true, {}},         {4, {{2, 1}, {3, 2}, {4, 2}}, true, {}},
        {5, {{3, 2}, {2, 1}, {2, 0}}, true, {}},         {6, {{3, 2}, {2, 3}, {2, 4}}, true, {}},
        {7, {{1, 2}, {2, 1}, {2, 0}}, true, {}},         {8, {{1, 2}, {2, 3}, {2, 4}}, true, {}},
        {9, {{2, 2}, {3, 2}, {4, 2}}, false, {}},        {10, {{2, 2}, {1, 2}, {0, 2}}, false, {{0, 2}}},
        {11, {{2, 2}, {2, 3}, {2, 4}}, false, {}},       {12, {{2, 2}, {2, 1}, {2, 0}}, false, {{2, 0}}},
        {13, {{2, 3}, {2, 2}, {1, 2}}, false, {}},       {14, {{2, 1}, {2, 2}, {1, 2}}, false, {}},
        {15, {{2, 3}, {2, 2}, {3, 2}}, false, {}},       {16, {{2, 1}, {2, 2}, {3, 2}}, false, {}},
        {17, {{3, 2}, {2, 2}, {2, 1}}, false, {{2, 1}}}, {18, {{3, 2}, {2, 2}, {2, 3}}, false, {{2, 3}}},
        {19, {{1, 2}, {2, 2}, {2, 1}}, false, {{2, 1}}}, {20, {{1, 2}, {2, 2}, {2, 3}}, false, {{2, 3}}},
        {21, {{2, 2}, {3, 3}, {4, 4}}, false, {}},       {22, {{2, 2}, {3, 1}, {4, 0}}, false, {}},
        {23, {{2, 1}, {1, 2}, {3, 2}}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("shape " + std::to_string(c.shape));
        std::map<P, int> pieces;
        for (const P& cell : c.cells)
            pieces[cell] = 0;
        // Colour 5 fills the origin without letting it match the three pieces of colour 0.
        if (c.originHolds) pieces[{2, 2}] = 5;
        Place(5, 5, pieces, c.cages);
        ASSERT_TRUE(tips->FindCombine());
        EXPECT_EQ(tips->lastShape, c.shape);
        EXPECT_EQ(Hint(), c.cells);
        EXPECT_EQ(tips->GetCombine().size(), 3u);
    }
}

// The pieces at columns 1 and 3 are two cells apart with another colour between them, so no drag
// joins all three. A failed search leaves an empty hint and shape 0.
TEST_F(TipsTest, ThreeInALineWithAGapAreNotAHint) {
    Place(4, 1, {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 0}, 1}, {{3, 0}, 0}});
    EXPECT_FALSE(tips->FindCombine());
    EXPECT_TRUE(tips->nextMoveItems.empty());
    EXPECT_EQ(tips->lastShape, 0);
}

// The corner (2, 2) is the origin; the moving piece is below it and the third piece is to its
// left.
TEST_F(TipsTest, TheLFromTheDesignIsShapeThirteenAroundItsCorner) {
    Place(4, 5, {{{2, 3}, 2}, {{2, 2}, 2}, {{1, 2}, 2}});
    ASSERT_TRUE(tips->FindCombine());
    EXPECT_EQ(tips->lastShape, 13);
    EXPECT_EQ(Hint(), (std::vector<P>{{2, 3}, {2, 2}, {1, 2}}));
}

// On a 3 × 3 board the origin (1, 1) is in column 1 and also in column maxCols - 2, so one board
// covers both edges. Shape 14 reaches left to column 0 and shape 15 reaches right to column 2, the
// last one.
TEST_F(TipsTest, ShapesAtTheBoardsEdgeAreTriedWhenAllTheirCellsAreOnIt) {
    const struct {
        int shape;
        std::vector<P> cells;
    } cases[] = {
        {14, {{1, 0}, {1, 1}, {0, 1}}},  // origin in column 1
        {15, {{1, 2}, {1, 1}, {2, 1}}},  // origin in column maxCols - 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        std::map<P, int> pieces;
        for (const P& cell : c.cells)
            pieces[cell] = 4;
        Place(3, 3, pieces);
        ASSERT_TRUE(tips->FindCombine());
        EXPECT_EQ(tips->lastShape, c.shape);
        EXPECT_EQ(Hint(), c.cells);
    }
}

// The left and right pieces are two columns apart, and the top piece (2, 1) touches both
// diagonally. It is the middle of any chain through the three, and a cage on it rules the shape
// out.
TEST_F(TipsTest, TheCrossShapeNeedsItsOddPieceOutOfACage) {
    const std::map<P, int> pieces = {{{2, 1}, 0}, {{1, 2}, 0}, {{3, 2}, 0}, {{2, 2}, 5}};
    Place(5, 5, pieces, {{2, 1}});
    EXPECT_FALSE(tips->FindCombine());
    // A caged side piece is fine: it is not the middle of the chain.
    Place(5, 5, pieces, {{1, 2}});
    ASSERT_TRUE(tips->FindCombine());
    EXPECT_EQ(tips->lastShape, 23);
}

// Here (1, 2) links the pieces above and below, so cages on those two do no harm. The hint lists
// this odd piece last, after the bottom and top ones.
TEST_F(TipsTest, TheCrossShapeWithTwoVerticalPiecesNeedsTheSideOneFree) {
    // Top, bottom and left of (2, 2): the left piece is the odd one out.
    const std::map<P, int> pieces = {{{2, 1}, 0}, {{2, 3}, 0}, {{1, 2}, 0}, {{2, 2}, 5}};
    Place(5, 5, pieces, {{1, 2}, {2, 1}});
    EXPECT_FALSE(tips->FindCombine());
    Place(5, 5, pieces, {{2, 1}, {2, 3}});
    ASSERT_TRUE(tips->FindCombine());
    EXPECT_EQ(tips->lastShape, 23);
    EXPECT_EQ(Hint(), (std::vector<P>{{2, 3}, {2, 1}, {1, 2}}));
}

// The origin is not part of the chain, but a cage on it is enough to reject the shape.
TEST_F(TipsTest, ACageOnTheOriginStopsTheCrossShape) {
    Place(5, 5, {{{2, 1}, 0}, {{1, 2}, 0}, {{3, 2}, 0}, {{2, 2}, 5}}, {{2, 2}});
    EXPECT_FALSE(tips->FindCombine());
}

TEST_F(TipsTest, IngredientsAndColourBombsNeverMakeAHint) {
    Place(3, 1, {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 0}, 0}});
    // The pieces are changed after the build so that all three share one COLOR value, which shows
    // that equal values alone do not make a hint.
    for (int col = 0; col < 3; ++col) {
        At(col, 0)->COLOR = 1000;
        At(col, 0)->CurrentType = ItemsTypes::INGREDIENT;
    }
    EXPECT_FALSE(tips->FindCombine());
    for (int col = 0; col < 3; ++col) {
        At(col, 0)->COLOR = 555;
        At(col, 0)->CurrentType = ItemsTypes::CHOCOBOMB;
    }
    EXPECT_FALSE(tips->FindCombine());
}

// ---- the search and display routines ----

TEST_F(TipsTest, AnIdleBoardPlaysTheTipAboutEveryThreeSeconds) {
    // The hint is found before 2.9 seconds, but nothing plays until about three. tipsPlayed rises
    // by one for each hinted piece, so it reads 3 after the first tip and 6 after the second.
    Place(3, 1, {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 0}, 0}});
    lm->gameStatus(GameState::Playing);
    runner.Seconds(2.9);
    EXPECT_EQ(tips->tipsPlayed, 0);
    EXPECT_TRUE(tips->gotTip);
    runner.Seconds(0.2);
    EXPECT_EQ(tips->tipsPlayed, 3);
    runner.Seconds(3.0);
    EXPECT_EQ(tips->tipsPlayed, 6);
    EXPECT_EQ(tips->corCount, 0);
}

// Setting Playing twice starts two searches. A count of 3 and not 6 shows that only one of them
// gets to play its tip.
TEST_F(TipsTest, TwoSearchesAtOnceShowOneTip) {
    Place(3, 1, {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 0}, 0}});
    lm->gameStatus(GameState::Playing);
    lm->gameStatus(GameState::Playing);
    runner.Seconds(3.1);
    EXPECT_EQ(tips->tipsPlayed, 3);
}

// The colour 1 piece breaks the row, so no shape fits. The search repeats about once a second
// while nothing is found, giving one request by 1.05 seconds and two by 2.05.
TEST_F(TipsTest, ABoardWithoutAChainAsksForAReshuffleOncePerSearch) {
    Place(4, 1, {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 0}, 1}, {{3, 0}, 0}});
    lm->gameStatus(GameState::Playing);
    runner.Seconds(1.05);
    EXPECT_EQ(tips->noMatchesRequests, 1);
    EXPECT_FALSE(tips->gotTip);
    runner.Seconds(1.0);
    EXPECT_EQ(tips->noMatchesRequests, 2);
}

TEST_F(TipsTest, AHintedPieceClearedBeforeItsTipEndsTheCycle) {
    Place(3, 1, {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 0}, 0}});
    lm->gameStatus(GameState::Playing);
    runner.Seconds(1.5);
    // At 1.5 seconds the tip has not yet played. The routines must cope with a hinted piece that
    // is gone, and end with corCount back at 0 and none left running.
    engine.Destroy(At(1, 0)->gameObject());
    runner.Seconds(3);
    EXPECT_EQ(tips->tipsPlayed, 0);
    EXPECT_EQ(tips->corCount, 0);
    EXPECT_EQ(tips->RoutineCount(), 0u);
}

// The row does hold a chain, but a blocked board makes the search end within 1.2 seconds. It must
// not take the block for a board without matches and ask for a reshuffle.
TEST_F(TipsTest, ASearchOnABusyBoardGivesUpAndAsksForNothing) {
    Place(3, 1, {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 0}, 0}});
    lm->DragBlocked(true);
    lm->gameStatus(GameState::Playing);
    runner.Seconds(1.2);
    EXPECT_EQ(tips->RoutineCount(), 0u);
    EXPECT_EQ(tips->noMatchesRequests, 0);
    runner.Seconds(3);
    EXPECT_EQ(tips->tipsPlayed, 0);
}

// The status field is written directly, so the only search is the one StartSearch begins. It
// outlasts five seconds of pause without a tip, then plays one within 2.1 seconds of Playing.
TEST_F(TipsTest, TheSearchWaitsForPlaying) {
    Place(3, 1, {{{0, 0}, 0}, {{1, 0}, 0}, {{2, 0}, 0}});
    lm->GameStatus = GameState::Pause;
    tips->StartSearch();
    runner.Seconds(5);
    EXPECT_EQ(tips->tipsPlayed, 0);
    lm->GameStatus = GameState::Playing;
    runner.Seconds(2.1);
    EXPECT_EQ(tips->tipsPlayed, 3);
}

}  // namespace
}  // namespace fizz::testing
