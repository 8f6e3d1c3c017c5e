// Special effects: the striped fire and its chaining, the package blast, lines passing over
// pieces that no effect takes, the double colour bomb sweep, and a pending kind that outlives
// its piece.
#include "tests/resolve/ResolveFixture.h"

using namespace fizz;
using fizz::test::Cells;
using fizz::test::LevelText;
using fizz::test::ResolveFixture;

namespace {

// The tests act on a built board and compare it before and after a counted number of frames, so an
// effect's timing is checked as well as its reach. Effects leave short-lived objects under the
// field, and Flashes counts the stripe flashes there by object name, so renaming that object would
// make the count zero. Empty asks whether a cell has lost its piece, with the column first and the
// row second, as in PieceAt.
struct Effects : ResolveFixture {
    int Flashes() const {
        int n = 0;
        for (fern::Transform* t : field->transform()->children())
            n += t->gameObject()->name == "StripeFlash" ? 1 : 0;
        return n;
    }
    bool Empty(int col, int row) const { return PieceAt(col, row) == nullptr; }
};

// One grid serves both striped tests, which differ just in the pieces laid on it. Each string is a
// row from the top.
const std::string kFiveByFive =
    LevelText({"11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11"});

}  // namespace

TEST_F(Effects, LineThroughAHorizontalStripedPieceClearsItsColumnAtOnceAndItsRowAMomentLater) {
    // The vertical striped piece at the bottom fires column 1 when it goes; (1, 1) is horizontal.
    Build(kFiveByFive, {"1 2 3 4 1", "2 0H 4 1 2", "3 4 1 2 3", "4 1 2 3 4", "1 0V 3 4 1"});
    // The pointer is taken before anything fires, so the later comparison proves that the same
    // piece is still in the cell and not a new one of the same kind.
    Item* crossed = PieceAt(1, 1);
    PieceAt(1, 4)->DestroyItem(true, "", false, true);
    // No frame has run yet, so the column must be emptied inside the DestroyItem call. Rows 0, 2,
    // 3 and 4 go, while row 1 holds the crossed piece.
    for (int row : {0, 2, 3, 4})
        EXPECT_TRUE(Empty(1, row)) << row;
    EXPECT_EQ(PieceAt(1, 1), crossed) << "the crossed piece fires first and goes a step later";
    // The flag marks a piece that has already answered a line and is still waiting to go.
    EXPECT_TRUE(crossed->extraChecked);
    for (int col : {0, 2, 3, 4})
        EXPECT_FALSE(Empty(col, 1)) << "row 1 waits, column " << col;
    Step();
    EXPECT_TRUE(Empty(1, 1));
    for (int col : {0, 2, 3, 4})
        EXPECT_TRUE(Empty(col, 1)) << "then its row, column " << col;
    // These two cells lie outside both column 1 and row 1, so losing either would mean that a line
    // spread too far.
    EXPECT_FALSE(Empty(0, 0));
    EXPECT_FALSE(Empty(4, 3));
}

// A second line over a waiting piece must not make it answer again. The flashes are counted
// because the cleared cells alone could not show a repeated shot.
TEST_F(Effects, StripedPieceCrossedByTwoLinesFiresOnce) {
    Build(kFiveByFive, {"1 2 3 4 1", "0 1 4 2V 2", "3 4 1 2 3", "4 1 2 3 4", "1 2 3 0 1"});
    Item* crossed = PieceAt(3, 1);
    PieceAt(0, 1)->DestroyHorizontal(true);  // row 1 crosses it ...
    PieceAt(3, 4)->DestroyVertical(true);    // ... and column 3 too
    EXPECT_EQ(PieceAt(3, 1), crossed);
    // The sum is one flash for row 1, one for column 3 and one for the crossed piece's answer to
    // the first line. A second answer would make it four already here.
    EXPECT_EQ(Flashes(), 3) << "two lines and the crossed piece's one answer";
    Step();
    EXPECT_EQ(Flashes(), 4) << "its own direction when it goes";
    // Thirty more frames give a late extra shot time to show. The count would rise above four if
    // the piece fired once more, and this also relies on the flashes still being children of the
    // field.
    Step(30);
    EXPECT_EQ(Flashes(), 4);
}

// A blast over the surrounding 3 by 3 block has just four of its nine cells on the board when its
// centre is (0, 0), so the corner also checks that cells off the board are skipped.
TEST_F(Effects, PackageInACornerTakesItsThreeNeighboursAndItself) {
    Build(LevelText({"11 11 11", "11 11 11", "11 11 11"}), {"2P 0 1", "3 4 0", "1 2 3"});
    Item* package = PieceAt(0, 0);
    package->DestroyItem(true, "", false, false);
    // The package leaves its cell within the call, but its neighbours wait for the blast. The two
    // moments are checked apart.
    EXPECT_TRUE(Empty(0, 0));
    Step(4);  // 0.08 s: the package has not blown yet
    for (auto [c, r] : Cells{{1, 0}, {0, 1}, {1, 1}})
        EXPECT_FALSE(Empty(c, r));
    // The fifth frame brings the time to 5 * 0.02 = 0.10 s, when the neighbours go.
    Step(1);
    for (auto [c, r] : Cells{{1, 0}, {0, 1}, {1, 1}})
        EXPECT_TRUE(Empty(c, r)) << c << "," << r;
    // These are the other five cells of the board, all at distance two from the corner in a column
    // or a row.
    for (auto [c, r] : Cells{{2, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}})
        EXPECT_FALSE(Empty(c, r)) << c << "," << r;
    // Counted right after the blast frame, while the object is still under the field. One blast
    // must leave one firework, not one for each cell it takes.
    int fireworks = 0;
    for (fern::Transform* t : field->transform()->children())
        fireworks += t->gameObject()->name == "Firework";
    EXPECT_EQ(fireworks, 1);
    Step(60);
    // The extra 60 frames let delayed scoring finish. The total covers the package and its three
    // neighbours, so a piece destroyed both by the blast and by itself would show up as a fifth
    // share.
    EXPECT_EQ(lm->Score, 4 * lm->scoreForItem) << "each of the four counted once";
}

// The top row alternates pieces with empty cells so that one line meets both. It has to go on past
// the ingredient and the colour bomb in columns 1 and 2 and still reach column 8.
TEST_F(Effects, LinePassesOverIngredientsAndColourBombsAndBreaksLayersInEmptyCells) {
    const std::string level = LevelText({"11 11 11 21 11 14 11 18 11", "11 11 11 11 11 11 11 11 11"},
                                        "MODE 1\nCOLOR LIMIT 4\nCOLLECT COUNT 1/1\nCOLLECT ITEMS 0/1\n");
    Build(level, {"0 I0 C . 1 . 2 . 3", "1 2 3 0 1 2 3 0 1"});
    Item* ingredient = PieceAt(1, 0);
    Item* bomb = PieceAt(2, 0);
    // Read after Build, so the final check measures the change made by this line and not the
    // level's starting count.
    const int blocks = lm->TargetBlocks;
    PieceAt(0, 0)->DestroyHorizontal(true);
    EXPECT_EQ(PieceAt(1, 0), ingredient);
    EXPECT_EQ(PieceAt(2, 0), bomb);
    // Still being in the cell is not enough, since a piece might be marked and removed later. The
    // flag shows that no removal has begun.
    EXPECT_FALSE(ingredient->destroying);
    EXPECT_FALSE(bomb->destroying);
    for (int col : {3, 5, 7})
        EXPECT_EQ(At(col, 0)->type, SquareTypes::EMPTY) << col;
    // All three cells above end as EMPTY, yet the target falls by one, so not every broken layer
    // counts towards it.
    EXPECT_EQ(lm->TargetBlocks, blocks - 1);
    for (int col : {4, 6, 8})
        EXPECT_TRUE(PieceAt(col, 0) == nullptr) << col;
    EXPECT_NE(PieceAt(0, 0), nullptr) << "a boost's line leaves the firing piece";
}

// Called on column 3, the sweep clears columns 3 and 2 at once and then moves one column outward
// on each side every 0.3 s. With three columns to the left and four to the right, the sides finish
// at different times, which shows which of them starts the falling.
TEST_F(Effects, DoubleBombSweepClearsOutwardAndTheLongerSideHandsOver) {
    Build(LevelText({"11 11 11 11 11 11 11", "11 11 11 11 11 11 11"}), {"0 1 2 3 0 1 2", "1 2 3 0 1 2 3"});
    lm->extraCageAddItem = 99;  // FallingDown clears it first thing: it shows when a run starts
    lm->DestroyDoubleBomb(3);
    // A column counts as cleared when both of its cells are empty, so a sweep that took one row
    // would fail.
    auto cleared = [&](int col) { return Empty(col, 0) && Empty(col, 1); };
    struct Check {
        int frames;                   // frames of 0.02 s since the previous check
        std::vector<int> clearedNow;  // columns cleared by then
    };
    // The frame counts add up to 0, 14, 15, 30 and 45, which is 0, 0.28, 0.30, 0.60 and 0.90 s.
    // The second check sits one frame before a step to show that the next columns do not go early.
    const Check checks[] = {
        {0, {2, 3}}, {14, {2, 3}}, {1, {1, 2, 3, 4}}, {15, {0, 1, 2, 3, 4, 5}}, {15, {0, 1, 2, 3, 4, 5, 6}}};
    for (const Check& s : checks) {
        Step(s.frames);
        // All seven columns are compared each time, so a column cleared too soon fails just as one
        // cleared too late does.
        for (int col = 0; col < 7; ++col) {
            const bool expected =
                std::find(s.clearedNow.begin(), s.clearedNow.end(), col) != s.clearedNow.end();
            EXPECT_EQ(cleared(col), expected) << "column " << col << " at " << engine.time.time;
        }
    }
    // The left sweep ended at 0.9 s without a hand-over; the right one hands over at 1.2 s.
    Step(14);
    // The total is now 59 frames, 1.18 s, and the marker value is untouched. The next frame
    // reaches 1.2 s and resets it, which places the start of the run on that exact frame.
    EXPECT_EQ(lm->extraCageAddItem, 99);
    Step(1);
    EXPECT_EQ(lm->extraCageAddItem, 0);
    lm->DragBlocked(true);
    ASSERT_TRUE(Settle());
    // Seven columns by two rows make 14 cells, and after the refill each must have its piece.
    EXPECT_EQ(lm->GetItems().size(), 14u) << "the board refilled";
}

TEST_F(Effects, PendingKindOutlivesItsPieceInTheSameCell) {
    Build(LevelText({"11 11 11", "11 11 11"}), {"0 1 2", "1 2 0"});
    Item* piece = PieceAt(1, 1);
    piece->NextType = ItemsTypes::PACKAGE;  // pending: the conversion has not run yet
    const fern::Vector3 cell = At(1, 1)->transform()->position();
    piece->DestroyItem(true, "", false, false);
    // The predicate waits for any piece in the cell. That is enough because DestroyItem has taken
    // the old one out, and the pointer comparison below confirms the change.
    ASSERT_TRUE(StepUntil([&] { return PieceAt(1, 1) != nullptr; }, 2));
    Item* fresh = PieceAt(1, 1);
    EXPECT_NE(fresh, piece);
    Step(2);
    // Both the kind and the colour pass to the new piece: the pending PACKAGE, and colour 2 from
    // the \"2\" at (1, 1).
    EXPECT_EQ(fresh->CurrentType, ItemsTypes::PACKAGE);
    EXPECT_EQ(fresh->COLOR, 2);
    // A resting piece sits 0.2 in front of its cell on the z axis. A piece that had to fall in
    // would still be above the cell after so few frames.
    EXPECT_LT(fern::Vector3::Distance(fresh->transform()->position(), cell + fern::Vector3(0, 0, -0.2f)),
              1e-4f)
        << "placed straight onto its cell";
    ExpectBoardSound();
}

TEST_F(Effects, ColourBombTakesEveryPieceOfItsPartnersColour) {
    Build(LevelText({"11 11 11", "11 11 11"}), {"C 1 2", "1 2 1"});
    Item* bomb = PieceAt(0, 0);
    // The bomb acts as if swapped with its neighbour of colour 1. The other pieces of that colour
    // are at (0, 1) and (2, 1), and no frame runs before the checks, so all of them must go within
    // the call.
    bomb->CheckChocoBomb(bomb, PieceAt(1, 0));
    for (auto [c, r] : Cells{{1, 0}, {0, 1}, {2, 1}})
        EXPECT_TRUE(Empty(c, r)) << c << "," << r;
    for (auto [c, r] : Cells{{2, 0}, {1, 1}})
        EXPECT_FALSE(Empty(c, r)) << c << "," << r;
    EXPECT_TRUE(Empty(0, 0)) << "the bomb goes too";
}

// With a striped partner the bomb converts the pieces of that colour first. After 0.6 s they must
// still be on the board as striped pieces, while the piece of colour 2 stays plain.
TEST_F(Effects, ColourBombWithAStripedPartnerStripesItsColour) {
    Build(LevelText({"11 11 11", "11 11 11"}), {"C 1V 2", "1 2 1"});
    Item* bomb = PieceAt(0, 0);
    bomb->CheckChocoBomb(bomb, PieceAt(1, 0));
    Step(30);
    for (auto [c, r] : Cells{{0, 1}, {2, 1}}) {
        const ItemsTypes t = PieceAt(c, r)->CurrentType;
        // Either direction is accepted, because the rule under test is that the pieces become
        // striped and not which way they point.
        EXPECT_TRUE(t == ItemsTypes::HORIZONTAL_STRIPPED || t == ItemsTypes::VERTICAL_STRIPPED)
            << c << "," << r;
    }
    EXPECT_EQ(PieceAt(2, 0)->CurrentType, ItemsTypes::NONE);
}

TEST_F(Effects, MarkedPieceAddsFiveSecondsOnlyWhilePlaying) {
    struct Case {
        GameState state;
        int added;
    };
    // Both states run the same steps. During the end-of-level animations the marker still leaves
    // the piece and disappears, but no seconds are added.
    for (const Case c : {Case{GameState::Playing, 5}, Case{GameState::PreWinAnimations, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        Build(LevelText({"11 11", "11 11"}, "MODE 0\nLIMIT 1/60\nCOLOR LIMIT 4\n"), {"0 1", "2 3"});
        ASSERT_EQ(lm->limitType, LIMIT::TIME);
        Item* piece = PieceAt(0, 0);
        // The mark is a child object of the piece found by this name, so the name here has to
        // match the one the game looks for.
        fern::GameObject* marker = engine.CreateObject("5sec", piece->transform());
        lm->GameStatus = c.state;
        // Read just before the call and compared with no frame between, so the running clock of a
        // timed level cannot blur the difference of 5.
        const int before = lm->Limit;
        piece->DestroyItem(true, "", false, false);
        EXPECT_EQ(lm->Limit, before + c.added);
        EXPECT_EQ(marker->transform()->parent(), field->transform()) << "the marker leaves the piece";
        // The Ref is watched because the marker is destroyed by the engine, after which the raw
        // pointer could no longer be used. The Ref then tests as false.
        fern::Ref<fern::GameObject> left(marker);
        Seconds(1.02);
        EXPECT_FALSE(left) << "and is gone after a second";
        lm->GameStatus = GameState::Playing;
        // The next case builds a board again on the same fixture, so the old field objects are
        // destroyed and a frame is run first.
        for (fern::Transform* t : field->transform()->children())
            engine.Destroy(t->gameObject());
        Step();
    }
}
