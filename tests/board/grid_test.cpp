// Cells and the grid queries: lookups at edges and corners, neighbours, passability, the
// obstacle and random-piece queries, cages and the highlight pulse.
#include <algorithm>
#include <map>
#include <set>

#include "tests/board/BoardFixture.h"

using namespace fizz;
using fizz::test::BoardFixture;
using fizz::test::LevelText;

namespace {

// Checks the level manager's grid queries and the cells' own rules against one small hand-laid
// board. GoogleTest makes a new fixture for each test, so SetUp lays the 4×5 board afresh and
// changes to cells or pieces don't leak into the next test. Cells and pieces are addressed as
// column, then row, counted from 0 at the upper left. Two tests call ClearBoard and lay out a
// board of their own. Where a value is animated or copied per frame, a test acts, calls Step and
// then reads it.
struct BoardGrid : BoardFixture {
    // A 4×5 board: a gap column at the bottom left, a cage, a solid block, a block layer.
    void SetUp() override {
        BoardFixture::SetUp();
        // The strings run from the top row down: the cage is at (1, 1), the solid block at (2, 2),
        // the block layer at (2, 3), the gaps at (0, 3) and (0, 4). Expected cells and counts in
        // the tests depend on these places.
        Build(LevelText({"11 11 11 11",  //
                         "11 13 11 11",  //
                         "11 11 14 11",  //
                         "00 11 20 11",  //
                         "00 11 11 11"}));
    }
    std::pair<int, int> Pos(const Square* s) const { return {s->col, s->row}; }
};

}  // namespace

TEST_F(BoardGrid, GetSquareClampsWhenSafeAndRefusesOffBoardOtherwise) {
    struct Case {
        int col, row;
        bool safe;
        int wantCol, wantRow;  // -1: none
    };
    const int w = lm->maxCols, h = lm->maxRows;
    // With w = 4 and h = 5, safe mode clamps each coordinate on its own, so (9, -2) becomes (3,
    // 0). Without it, one coordinate off the board is enough for null.
    for (const Case& c :
         {Case{-1, 3, false, -1, -1}, Case{w, 0, false, -1, -1}, Case{0, h, false, -1, -1},
          Case{0, -1, false, -1, -1}, Case{-1, 3, true, 0, 3}, Case{w + 5, -2, true, w - 1, 0},
          Case{2, h, true, 2, h - 1}, Case{3, 4, false, 3, 4}}) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row << (c.safe ? " safe" : ""));
        Square* s = lm->GetSquare(c.col, c.row, c.safe);
        if (c.wantCol < 0) {
            EXPECT_EQ(s, nullptr);
        } else {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(Pos(s), std::make_pair(c.wantCol, c.wantRow));
        }
    }
}

// In safe mode a step off the edge is clamped back, so a border cell is its own neighbour and a
// walk can't rely on null to find the end.
TEST_F(BoardGrid, NeighboursStopAtTheEdgeUnlessSafe) {
    Square* corner = At(3, 4);
    EXPECT_EQ(corner->GetNeighborRight(false), nullptr);
    EXPECT_EQ(corner->GetNeighborBottom(false), nullptr);
    EXPECT_EQ(corner->GetNeighborRight(true), corner);
    EXPECT_EQ(corner->GetNeighborBottom(true), corner);
    Square* origin = At(0, 0);
    EXPECT_EQ(origin->GetNeighborLeft(false), nullptr);
    EXPECT_EQ(origin->GetNeighborTop(false), nullptr);
    EXPECT_EQ(origin->GetNeighborLeft(true), origin);
    EXPECT_EQ(origin->GetNeighborTop(true), origin);
    EXPECT_EQ(At(1, 1)->GetNeighborLeft(), At(0, 1));
    EXPECT_EQ(At(1, 1)->GetNeighborRight(), At(2, 1));
    EXPECT_EQ(At(1, 1)->GetNeighborTop(), At(1, 0));
    EXPECT_EQ(At(1, 1)->GetNeighborBottom(), At(1, 2));
}

// Off-board neighbours are left out, so the corner gives two cells, but the gap at (0, 3) is
// returned and callers must test IsNone. The order differs from GetItemsCross.
TEST_F(BoardGrid, AllNeighboursComeBottomTopLeftRightAndIncludeGaps) {
    const auto around = At(1, 3)->GetAllNeghbors();
    ASSERT_EQ(around.size(), 4u);
    EXPECT_EQ(around[0], At(1, 4));
    EXPECT_EQ(around[1], At(1, 2));
    EXPECT_EQ(around[2], At(0, 3));
    EXPECT_TRUE(around[2]->IsNone());
    EXPECT_EQ(around[3], At(2, 3));
    const auto corner = At(0, 0)->GetAllNeghbors();
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner[0], At(0, 1));
    EXPECT_EQ(corner[1], At(1, 0));
}

TEST_F(BoardGrid, SquaresAroundACornerRepeatTheClampedCells) {
    const auto around = lm->GetSquaresAround(At(0, 0));
    ASSERT_EQ(around.size(), 9u);
    // Clamping turns columns -1, 0, 1 into 0, 0, 1, and rows likewise. The corner is met 2 × 2 = 4
    // times, each side neighbour twice and the diagonal once, nine in all.
    std::map<std::pair<int, int>, int> seen;
    for (Square* s : around)
        ++seen[Pos(s)];
    EXPECT_EQ(seen[std::make_pair(0, 0)], 4);
    EXPECT_EQ(seen[std::make_pair(1, 0)], 2);
    EXPECT_EQ(seen[std::make_pair(0, 1)], 2);
    EXPECT_EQ(seen[std::make_pair(1, 1)], 1);
    EXPECT_EQ(Pos(around[0]), std::make_pair(0, 0)) << "row by row from the upper left";
    EXPECT_EQ(Pos(around[8]), std::make_pair(1, 1));
    const auto pieces = lm->GetItemsAround(At(2, 3));
    // The list keeps a place for each of the nine cells, so index 1 is (2, 2), straight above, and
    // index 4 is the centre itself. Callers have to expect null entries.
    ASSERT_EQ(pieces.size(), 9u);
    EXPECT_EQ(pieces[1], nullptr) << "the solid block above holds no piece";
    EXPECT_EQ(pieces[4], PieceAt(2, 3));
}

TEST_F(BoardGrid, ItemsCrossLeavesOutGapsExceptionsAndOtherColours) {
    const auto cross = lm->GetItemsCross(At(1, 3), nullptr, -1);
    // Left is a gap, then right, top, bottom.
    ASSERT_EQ(cross.size(), 3u);
    EXPECT_EQ(cross[0], PieceAt(2, 3));
    EXPECT_EQ(cross[1], PieceAt(1, 2));
    EXPECT_EQ(cross[2], PieceAt(1, 4));
    std::vector<Item*> except{PieceAt(1, 2)};
    EXPECT_EQ(lm->GetItemsCross(At(1, 3), &except, -1).size(), 2u);
    // The -1 above meant any colour. Asking for 0 drops the top piece, and the other two keep
    // their order, right before bottom.
    PieceAt(2, 3)->SetColor(0);
    PieceAt(1, 2)->SetColor(1);
    PieceAt(1, 4)->SetColor(0);
    const auto zeros = lm->GetItemsCross(At(1, 3), nullptr, 0);
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_EQ(zeros[0], PieceAt(2, 3));
    EXPECT_EQ(zeros[1], PieceAt(1, 4));
}

TEST_F(BoardGrid, BottomRowIsTheLowestCellOfEachColumnAboveItsGaps) {
    ClearBoard();
    // Column 0 has one gap at the bottom, so it answers with row 1; column 1 has two and answers
    // with row 0. Column 2 is skipped, so a position in the result need not equal the column.
    Build(LevelText({"11 11 00", "11 00 00", "00 00 00"}));
    const auto bottom = lm->GetBottomRow();
    ASSERT_EQ(bottom.size(), 2u) << "a column of gaps only gives nothing";
    EXPECT_EQ(Pos(bottom[0]), std::make_pair(0, 1));
    EXPECT_EQ(Pos(bottom[1]), std::make_pair(1, 0)) << "two gaps below: the third cell from the bottom";
}

TEST_F(BoardGrid, RowsAndColumnsAreClampedAndKeepEmptyPlaces) {
    const auto row = lm->GetRow(2);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[2], nullptr);
    EXPECT_EQ(row[0], PieceAt(0, 2));
    const auto col = lm->GetColumn(0);
    ASSERT_EQ(col.size(), 5u);
    EXPECT_EQ(col[3], nullptr);
    EXPECT_EQ(lm->GetRowSquare(99)[1], At(1, 4)) << "a row past the edge is the last one";
    EXPECT_EQ(lm->GetColumnSquare(-3)[2], At(0, 2));
    EXPECT_EQ(lm->GetSquares().size(), 20u);
    // Three fewer than the cells: the two gaps and the solid block hold no piece, while the cage
    // and the block layer do.
    EXPECT_EQ(lm->GetItems().size(), 17u);
    EXPECT_EQ(lm->GetPosition(At(2, 4)), fern::Vector2(2, 4));
    EXPECT_EQ(lm->GetPosition(PieceAt(3, 1)), fern::Vector2(3, 1));
}

// Code that hits or counts each entry deals with a solid cell twice. Column 2 gives (2, 2) twice
// and then (2, 3), three entries for two cells.
TEST_F(BoardGrid, ObstacleQueriesListASolidBlockTwice) {
    const auto row = lm->GetRowSquaresObstacles(2);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0], At(2, 2));
    EXPECT_EQ(row[1], At(2, 2));
    const auto cageRow = lm->GetRowSquaresObstacles(1);
    ASSERT_EQ(cageRow.size(), 1u) << "a cage has a layer but is not a destroyable obstacle";
    const auto col = lm->GetColumnSquaresObstacles(2);
    ASSERT_EQ(col.size(), 3u);
    EXPECT_EQ(col[2], At(2, 3)) << "the block layer below the solid";
}

TEST_F(BoardGrid, PassabilityFollowsTheCellKind) {
    struct Case {
        SquareTypes type;
        bool into, fall, out, destroyable;
    };
    Square* s = At(3, 0);
    // The kinds are written straight into one cell, so the answers follow from type alone. Some
    // are uneven: a cage can be entered but neither fallen into nor left, a gap can be left but
    // not entered, and DOUBLESOLIDBLOCK answers like EMPTY, not like SOLIDBLOCK.
    for (const Case& c : {Case{SquareTypes::NONE, false, false, true, false},
                          Case{SquareTypes::EMPTY, true, true, true, false},
                          Case{SquareTypes::BLOCK, true, true, true, false},
                          Case{SquareTypes::WIREBLOCK, true, false, false, false},
                          Case{SquareTypes::SOLIDBLOCK, false, false, true, true},
                          Case{SquareTypes::DOUBLESOLIDBLOCK, true, true, true, false},
                          Case{SquareTypes::DOUBLEBLOCK, true, true, true, false},
                          Case{SquareTypes::UNDESTROYABLE, false, false, true, false},
                          Case{SquareTypes::THRIVING, false, false, true, true},
                          Case{static_cast<SquareTypes>(9), true, true, true, false}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        s->type = c.type;
        EXPECT_EQ(s->CanGoInto(), c.into);
        EXPECT_EQ(s->CanFallInto(), c.fall);
        EXPECT_EQ(s->CanGoOut(), c.out);
        EXPECT_EQ(s->IsHaveDestroybleObstacle(), c.destroyable);
        EXPECT_EQ(s->IsNone(), c.type == SquareTypes::NONE);
    }
}

// Column 1 has its cage at row 1, so (1, 4) is blocked from three rows further up, while (1, 0),
// above the cage, is not. A cage counts as solid here.
TEST_F(BoardGrid, SolidAboveCountsTheCellItselfAndEverythingUpTheColumn) {
    EXPECT_TRUE(At(1, 1)->IsHaveSolidAbove()) << "a cage cell itself";
    EXPECT_TRUE(At(1, 4)->IsHaveSolidAbove());
    EXPECT_FALSE(At(1, 0)->IsHaveSolidAbove());
    EXPECT_TRUE(At(2, 3)->IsHaveSolidAbove());
    EXPECT_FALSE(At(3, 4)->IsHaveSolidAbove());
    EXPECT_FALSE(At(0, 2)->IsHaveSolidAbove()) << "gaps below do not matter";
}

TEST_F(BoardGrid, RandomItemsAreDistinctPlainFreePieces) {
    ClearBoard();
    Build(LevelText({"11 11 13", "11 11 11"}));
    // Two pieces stay eligible beside a caged, a special, a dying and a converting one.
    PieceAt(0, 0)->CurrentType = ItemsTypes::PACKAGE;
    PieceAt(1, 0)->destroying = true;
    PieceAt(0, 1)->NextType = ItemsTypes::BOMB;
    const std::set<Item*> eligible{PieceAt(1, 1), PieceAt(2, 1)};
    EXPECT_TRUE(lm->GetRandomItems(0).empty());
    EXPECT_TRUE(lm->GetRandomItems(-2).empty());
    const auto one = lm->GetRandomItems(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(eligible.count(one[0]));
    // Vectors differ by order, so two pieces can give at most two entries. Asking for 5 yields the
    // 2 that qualify, without repeats. If both orders are equally likely, 40 equal draws have a
    // chance of 1 in 2^39.
    std::set<std::vector<Item*>> orders;
    for (int i = 0; i < 40; ++i) {
        const auto all = lm->GetRandomItems(5);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(std::set<Item*>(all.begin(), all.end()), eligible);
        orders.insert(all);
    }
    EXPECT_EQ(orders.size(), 2u) << "both orders turn up";
}

TEST_F(BoardGrid, CageStrengthAndActivation) {
    Square* cage = At(1, 1);
    cage->SetCage(4);
    EXPECT_EQ(cage->cageHP, 4);
    EXPECT_EQ(cage->OldcageHP, 4);
    // Writing cageHP directly leaves OldcageHP at 4 until activation copies the 2 into it.
    cage->cageHP = 2;
    cage->SetActiveCage(true, true);
    EXPECT_TRUE(cage->cageActive);
    EXPECT_TRUE(cage->justHighlighted);
    EXPECT_EQ(cage->OldcageHP, 2);
    cage->cageHP = 1;
    cage->SetActiveCage(false, false);
    EXPECT_FALSE(cage->cageActive);
    EXPECT_EQ(cage->OldcageHP, 2) << "only activation takes the strength";
    Square* plain = At(0, 0);
    plain->SetActiveCage(true, true);
    EXPECT_FALSE(plain->cageActive) << "no effect on other kinds";
    EXPECT_FALSE(plain->justHighlighted);
}

TEST_F(BoardGrid, EveryFrameCopiesCageActivityAndStrength) {
    Square* cage = At(1, 1);
    cage->SetActiveCage(true, false);
    cage->SetCage(9);
    // The effect reaches cageHPPreview and canDamage only with the next frame. Damage adds up: 9 -
    // 2 = 7, and later 7 - 3 = 4.
    cage->CheckDamage(2);
    EXPECT_FALSE(cage->canDamage);
    EXPECT_EQ(cage->cageHPPreview, 0);
    Step(1);
    EXPECT_TRUE(cage->canDamage);
    EXPECT_EQ(cage->cageHPPreview, 7);
    // The copies rest while nothing changes and wake at the next change.
    Step(3);
    cage->CheckDamage(3);
    cage->SetActiveCage(false, false);
    EXPECT_EQ(cage->cageHPPreview, 7);
    EXPECT_TRUE(cage->canDamage);
    Step(1);
    EXPECT_EQ(cage->cageHPPreview, 4);
    EXPECT_FALSE(cage->canDamage);
}

TEST_F(BoardGrid, HighlightPulsesGreyUntilSwitchedOff) {
    Square* cell = At(3, 3);
    auto* image = cell->GetComponent<fern::SpriteRenderer>();
    cell->HighLight(true, 0.7f);
    EXPECT_TRUE(cell->hightlighted);
    EXPECT_FLOAT_EQ(image->color.r, 0.7f);
    // Rounding keeps float error from splitting one tone in two. A gradual fade between 0.7 and
    // 0.6 would add further values and fail.
    std::set<int> tones;  // in hundredths
    for (int i = 0; i < 80; ++i) {
        Step(1);
        tones.insert(static_cast<int>(std::lround(image->color.g * 100)));
    }
    EXPECT_EQ(tones, (std::set<int>{60, 70})) << "the pulse alternates between col and col - 0.1";
    cell->HighLight(true, 0.7f);
    EXPECT_EQ(cell->RoutineCount(), 1u) << "a running pulse is not started twice";
    cell->HighLight(false, 0.7f);
    EXPECT_FALSE(cell->hightlighted);
    EXPECT_EQ(image->color, fern::Color(1, 1, 1, 1));
    // These frames would expose a pulse that writes grey again after the reset to white.
    Step(40);
    EXPECT_EQ(image->color, fern::Color(1, 1, 1, 1)) << "the pulse has stopped";
    EXPECT_EQ(cell->RoutineCount(), 0u);
}

TEST_F(BoardGrid, HighlightOnACageMarksItActive) {
    Square* cage = At(1, 1);
    // Starts from an inactive cage, so the active flag and the stored strength of 3 must come from
    // HighLight.
    cage->SetActiveCage(false, true);
    cage->cageHP = 3;
    cage->HighLight(true, 0.8f);
    EXPECT_TRUE(cage->cageActive);
    EXPECT_FALSE(cage->justHighlighted);
    EXPECT_EQ(cage->OldcageHP, 3);
    cage->HighLight(false, 0.8f);
    EXPECT_FALSE(cage->cageActive);
}
