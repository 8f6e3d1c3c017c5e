// Gravity and refill: the drop pass through gaps and above cages, the refill that starts every
// new piece 3 units above its cell, the diagonal slide (right before left, first visited wins)
// and the settled test.
#include "tests/resolve/ResolveFixture.h"

using namespace fizz;
using fizz::test::LevelText;
using fizz::test::ResolveFixture;

namespace {

using Gravity = ResolveFixture;

}  // namespace

// The cells in rows 1 and 2 of the left column cannot hold a piece. The pass must look beyond them
// and assign the piece to row 3 in one go, not stop at the first cell that is no target.
TEST_F(Gravity, PieceDropsThroughGapsToTheNextCellOfItsColumn) {
    Build(LevelText({"11 11", "00 11", "00 11", "11 11"}), {"0 1", ". 2", ". 3", ". 0"});
    Item* piece = PieceAt(0, 0);
    lm->DropPass();
    EXPECT_EQ(PieceAt(0, 0), nullptr);
    EXPECT_EQ(PieceAt(0, 3), piece);
    // Cell and piece point at each other, and the pass must update both sides. A stale link on the
    // piece would send its later fall to the wrong cell.
    EXPECT_EQ(piece->square.get(), At(0, 3));
    // The reference leads the picture: the flight starts only with the fall start.
    EXPECT_GT(piece->transform()->position().y, At(0, 3)->transform()->position().y + 1);
    // Dropping is split in two: DropPass changes which cell owns the piece, and StartFallingItems
    // then sets the pictures moving. A piece can therefore belong to row 3 while it is still drawn
    // at row 0.
    lm->StartFallingItems();
    EXPECT_TRUE(piece->falling);
    ASSERT_TRUE(StepUntil([&] { return BoardInvariants::AtRest(*lm); }, 3));
    ExpectBoardSound();
}

// The cage at (0, 1) cuts the column in two. The piece in it stays, the piece above cannot pass,
// and the empty cell below gets nothing from the top, so each way of filling that cell is tried in
// turn.
TEST_F(Gravity, CageHoldsItsPieceAndTheColumnAboveIt) {
    Build(LevelText({"11 11", "13 11", "11 11"}, "MODE 0\nCOLOR LIMIT 4\nCAGE 2\n"), {"0 1", "2 3", ". 0"});
    Item* above = PieceAt(0, 0);
    Item* caged = PieceAt(0, 1);
    lm->DropPass();
    EXPECT_EQ(PieceAt(0, 0), above);
    EXPECT_EQ(PieceAt(0, 1), caged);
    EXPECT_EQ(PieceAt(0, 2), nullptr);
    lm->GenerateNewItems(true);
    EXPECT_EQ(PieceAt(0, 2), nullptr) << "no refill from the top below a cage";
    EXPECT_FALSE(caged->GetNearEmptySquares()) << "a caged piece never slides";
    // Only a diagonal slide reaches the cell below the cage.
    Item* neighbour = PieceAt(1, 1);
    // The neighbour at (1, 1) is in the last column and has a piece below it, so its one open way
    // is down-left to (0, 2). Its own cell is left empty for a later pass to fill.
    ASSERT_TRUE(lm->SlideSweep());
    EXPECT_EQ(PieceAt(0, 2), neighbour);
    EXPECT_EQ(PieceAt(1, 1), nullptr);
}

// The cell under the piece cannot hold one, and both lower corners, (0, 1) and (2, 1), are free.
// Either would do, so the result shows the order in which they are tried.
TEST_F(Gravity, SlideGoesRightBeforeLeft) {
    Build(LevelText({"11 11 11", "11 14 11"}), {". 0 .", ". . ."});
    Item* piece = PieceAt(1, 0);
    EXPECT_TRUE(lm->SlideSweep());
    EXPECT_EQ(PieceAt(2, 1), piece);
    EXPECT_EQ(PieceAt(0, 1), nullptr);
}

// With two columns, each piece has one diagonal that lies off the board. The lookup must skip it
// and still try the other one.
TEST_F(Gravity, SlideStaysOnTheBoard) {
    struct Case {
        std::vector<std::string> grid, pieces;
        int col, row;  // the piece
        // The value -1 also decides the expected result of SlideSweep, which reports whether any
        // piece moved.
        int toCol;     // where it ends in the row below; -1: it stays
    };
    const Case cases[] = {
        // last column: no down-right, so down-left
        {{"11 11", "11 14"}, {". 0", ". ."}, 1, 0, 0},
        // first column: no down-left
        {{"11 11", "14 11"}, {"0 .", ". ."}, 0, 0, 1},
        {{"11 11", "14 14"}, {"0 .", ". ."}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pieces[0]);
        Build(LevelText(c.grid), c.pieces);
        Item* piece = PieceAt(c.col, c.row);
        EXPECT_EQ(lm->SlideSweep(), c.toCol >= 0);
        if (c.toCol >= 0) {
            EXPECT_EQ(PieceAt(c.toCol, c.row + 1), piece);
        } else {
            EXPECT_EQ(PieceAt(c.col, c.row), piece);
        }
        // The field is emptied between cases because each one builds a new board on the same
        // fixture, and the pieces of the last case would otherwise remain.
        for (fern::Transform* t : field->transform()->children())
            engine.Destroy(t->gameObject());
        Step();
    }
}

// Both cells beside the piece are empty, but they are in its own row. A slide needs a row below,
// and the last row has none.
TEST_F(Gravity, PieceInTheLastRowNeverSlides) {
    Build(LevelText({"11 11 11", "11 11 11"}), {"0 1 2", ". 3 ."});
    Item* bottom = PieceAt(1, 1);
    EXPECT_FALSE(bottom->GetNearEmptySquares());
}

// Both pieces can reach (1, 1), one going down-right and the other down-left. Once the left one
// has taken it, the sweep must see the cell as filled, or two pieces would claim the same place.
TEST_F(Gravity, CellReachableByTwoPiecesGoesToTheFirstVisited) {
    Build(LevelText({"11 17 11", "14 11 14"}), {"0 . 1", ". . ."});
    Item* left = PieceAt(0, 0);
    Item* right = PieceAt(2, 0);
    EXPECT_TRUE(lm->SlideSweep());
    EXPECT_EQ(PieceAt(1, 1), left);
    EXPECT_EQ(PieceAt(2, 0), right);
}

// The start height is measured from each piece's own cell, not from the top of the board. Rows 0
// and 1 therefore fall the same 3 units, and all six pieces must land on the same frame.
TEST_F(Gravity, RefilledPiecesStartTogetherThreeUnitsAboveAndLandTogether) {
    Build(LevelText({"11 11 11", "11 11 11", "11 11 11"}), {". . .", ". . .", "0 1 2"});
    lm->GenerateNewItems(true);
    std::vector<Item*> fresh;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            Item* piece = PieceAt(col, row);
            ASSERT_NE(piece, nullptr);
            EXPECT_TRUE(piece->justCreatedItem);
            const fern::Vector3 cell = At(col, row)->transform()->position();
            EXPECT_NEAR(piece->transform()->position().y, cell.y + 3, 1e-4);
            fresh.push_back(piece);
        }
    // The value -1 stands for not landed yet, so a piece still in the air after 100 frames fails
    // the check for a frame of at least 0.
    std::vector<int> landed(fresh.size(), -1);
    for (int frame = 0; frame < 100; ++frame) {
        Step();
        // A piece clears justCreatedItem on landing. Recording just the first such frame keeps
        // later frames from overwriting it.
        for (std::size_t i = 0; i < fresh.size(); ++i)
            if (landed[i] < 0 && !fresh[i]->justCreatedItem) landed[i] = frame;
    }
    for (int when : landed) {
        EXPECT_GE(when, 0);
        EXPECT_EQ(when, landed.front());
    }
    ExpectBoardSound();
}

// After one frame the new pieces are still in the air, so the first answer is false. Changing the
// status alone turns it to true with the same pieces in flight, and going back to Playing makes
// the answer depend on them again.
TEST_F(Gravity, EverythingCountsAsFallenDuringTheEndOfLevelBonus) {
    Build(LevelText({"11 11", "11 11"}), {". .", "0 1"});
    lm->GenerateNewItems(true);
    Step();
    EXPECT_FALSE(lm->IsAllItemsFallDown());
    lm->GameStatus = GameState::PreWinAnimations;
    EXPECT_TRUE(lm->IsAllItemsFallDown());
    lm->GameStatus = GameState::Playing;
    ASSERT_TRUE(StepUntil([&] { return lm->IsAllItemsFallDown(); }, 2));
}
