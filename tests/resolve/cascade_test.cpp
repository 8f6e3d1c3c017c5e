// The resolution routine of a move: the chain cleared piece by piece, cages holding their
// pieces, the praise banners, the reshuffle of a board without a chain, and a destruction
// that finds no free explosion.
#include <map>

#include "game/resolve/AutoHide.h"
#include "tests/resolve/ResolveFixture.h"

using namespace fizz;
using fizz::test::Cells;
using fizz::test::LevelText;
using fizz::test::ResolveFixture;

namespace {

using Cascade = ResolveFixture;

// Sixteen plain cells without layers, so that only the pieces decide the outcome.
const std::vector<std::string> kFourByFour{"11 11 11 11", "11 11 11 11", "11 11 11 11", "11 11 11 11"};

}  // namespace

// Clearing starts 0.13 s after the commit and takes one piece every 0.03 s in chain order. The
// final score of three pieces also shows that the refill clears nothing by itself.
TEST_F(Cascade, ChainOfThreeIsClearedPieceByPieceThenTheBoardSettles) {
    Build(LevelText(kFourByFour), {"1 2 3 4", "2 3 4 1", "3 4 1 2", "0 0 0 4"});
    Item* above = PieceAt(0, 2);
    const Cells chain{{0, 3}, {1, 3}, {2, 3}};
    Commit(chain);
    // Frames of 0.01 s show the 0.03 s spacing exactly.
    std::map<std::pair<int, int>, double> emptied;
    // Taken after Commit, so the times count from the start of the routine. The loop gives up
    // after 100 frames, which is 1 s.
    const double start = engine.time.time;
    for (int frame = 0; frame < 100 && emptied.size() < chain.size(); ++frame) {
        engine.Frame(0.01);
        for (auto cell : chain)
            if (!PieceAt(cell.first, cell.second) && !emptied.contains(cell))
                emptied[cell] = engine.time.time - start;
    }
    ASSERT_EQ(emptied.size(), 3u);
    // The size check above makes these lookups safe: operator[] would otherwise add a missing cell
    // with time 0.
    const double first = emptied[chain[0]], second = emptied[chain[1]], third = emptied[chain[2]];
    EXPECT_NEAR(first, 0.13, 1e-6);
    EXPECT_NEAR(second, 0.16, 1e-6);
    EXPECT_NEAR(third, 0.19, 1e-6);

    ASSERT_TRUE(Settle());
    EXPECT_EQ(lm->Score, 3 * lm->scoreForItem);
    EXPECT_EQ(PieceAt(0, 3), above) << "the piece above fell into the cleared cell";
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_NE(PieceAt(col, row), nullptr) << col << "," << row;
    EXPECT_TRUE(lm->destroyAnyway.empty());
    ExpectBoardSound();
}

// A cage in the chain loses as much strength as the chain has pieces: 7 - 5 leaves 2 and the piece
// stays, 7 - 7 breaks the cage and the piece goes.
TEST_F(Cascade, CageLosesTheChainsLengthAndHoldsItsPieceUntilItBreaks) {
    struct Case {
        int chain;
        int cageLeft;
        bool pieceStays;
    };
    for (const Case c : {Case{5, 2, true}, Case{7, 0, false}}) {
        SCOPED_TRACE(c.chain);
        Build(LevelText({"11 11 11 11 11 11 11", "11 11 11 11 11 11 11", "11 11 11 13 11 11 11"},
                        "MODE 0\nCOLOR LIMIT 5\nCAGE 7\n"),
              {"1 2 3 4 1 2 3", "2 3 4 1 2 3 4", "0 0 0 0 0 0 0"});
        const int cagesBefore = lm->TargetCages;
        // Column 3 of the bottom row is part of both chains, so only their length differs.
        Item* caged = PieceAt(3, 2);
        Cells chain;
        for (int col = 0; col < c.chain; ++col)
            chain.emplace_back(col, 2);
        Commit(chain);
        ASSERT_TRUE(Settle());
        Square* cell = At(3, 2);
        EXPECT_EQ(cell->cageHP, c.cageLeft);
        EXPECT_EQ(PieceAt(3, 2) == caged, c.pieceStays);
        EXPECT_EQ(cell->type == SquareTypes::WIREBLOCK, c.pieceStays);
        EXPECT_EQ(lm->TargetCages, cagesBefore - (c.pieceStays ? 0 : 1));
        // A piece held by its cage is not destroyed and scores nothing: a chain of 5 scores 4
        // pieces, a chain of 7 scores all 7 plus the cage.
        const int scored = c.pieceStays ? c.chain - 1 : c.chain;
        EXPECT_EQ(lm->Score, scored * lm->scoreForItem + (c.pieceStays ? 0 : lm->scoreForWireBlock));
        // The piece may be followed only in this case; after the longer chain it has been
        // destroyed.
        if (c.pieceStays) {
            EXPECT_FALSE(caged->awaken) << "the caged piece goes back to rest";
        }
        ExpectBoardSound();
        for (fern::Transform* t : field->transform()->children())
            engine.Destroy(t->gameObject());
        lm->Score = 0;
        Step();
    }
}

// The lengths sit on the edges of the ranges: 5 gives no banner, 6 to 8 the first, 9 to 11 the
// second, 12 the third.
TEST_F(Cascade, PraiseFollowsTheLengthOfAChainSettledInOnePass) {
    struct Case {
        int chain;
        int banner;  // -1: none
    };
    for (const Case c : {Case{5, -1}, Case{6, 0}, Case{8, 0}, Case{9, 1}, Case{11, 1}, Case{12, 2}}) {
        SCOPED_TRACE(c.chain);
        Build(LevelText({"11 11 11 11 11 11", "11 11 11 11 11 11", "11 11 11 11 11 11"}),
              {"1 2 3 4 1 2", "0 0 0 0 0 0", "0 0 0 0 0 0"});
        // A snake through the two lower rows: the bottom row left to right, then back above.
        Cells chain;
        // Columns run 0 to 5 in row 2, then 11 - i turns back in row 1: i = 6 gives column 5 and i
        // = 11 column 0, so neighbours in the chain also touch on the board.
        for (int i = 0; i < c.chain; ++i)
            chain.emplace_back(i < 6 ? i : 11 - i, i < 6 ? 2 : 1);
        Commit(chain);
        ASSERT_TRUE(Settle());
        // The value -1 matches no index, so all three banners must then be hidden.
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(banners[b]->activeSelf(), b == c.banner) << b;
        // These banners carry no AutoHide, so one shown in this case would still be active in the
        // next.
        for (fern::GameObject* banner : banners)
            banner->SetActive(false);
        for (fern::Transform* t : field->transform()->children())
            engine.Destroy(t->gameObject());
        Step();
    }
}

TEST_F(Cascade, PraiseNeedsThePlayingState) {
    Build(LevelText({"11 11 11 11 11 11", "11 11 11 11 11 11"}), {"0 0 0 0 0 0", "1 2 3 4 1 2"});
    // Set after Build, which puts the state back to Playing. Six pieces would otherwise bring up
    // the first banner, and the move must still run to its end.
    lm->GameStatus = GameState::Highscore;
    Commit({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(banners[0]->activeSelf());
}

TEST_F(Cascade, PlainPieceFinishesItsDestructionWhenNoExplosionIsFree) {
    Build(LevelText(kFourByFour), {"1 2 3 4", "2 3 4 1", "3 4 1 2", "0 0 0 4"});
    // Lends out the whole pool of twenty. The objects come back only after about 1 s, while a
    // chain of three is cleared within 0.2 s, so none is free when the pieces go.
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(lm->GetExplFromPool(), nullptr);
    ASSERT_EQ(lm->GetExplFromPool(), nullptr);
    Commit({{0, 3}, {1, 3}, {2, 3}});
    // A piece left waiting for an explosion would keep the board from coming to rest and fail
    // here.
    ASSERT_TRUE(Settle(5));
    EXPECT_EQ(lm->Score, 3 * lm->scoreForItem);
    ExpectBoardSound();
}

TEST_F(Cascade, ExplosionObjectsReturnToThePoolAfterOneSecond) {
    Build(LevelText(kFourByFour), {"1 2 3 4", "2 3 4 1", "3 4 1 2", "0 0 0 4"});
    fern::GameObject* first = lm->GetExplFromPool();
    ASSERT_EQ(first, lm->itemExplPool.front().get());
    EXPECT_EQ(lm->GetExplFromPool(), lm->itemExplPool[1].get()) << "a lent object is not handed out twice";
    // 49 frames, then two more: the checks fall at 0.98 s and 1.02 s, on either side of the full
    // second.
    Seconds(0.98);
    EXPECT_TRUE(first->GetComponent<fern::SpriteRenderer>()->enabled());
    Seconds(0.04);
    EXPECT_FALSE(first->GetComponent<fern::SpriteRenderer>()->enabled());
    // On its return an object also has its animator's color set to 10, apart from having its
    // renderer switched off.
    EXPECT_EQ(first->GetComponent<fern::Animator>()->GetInteger("color"), 10);
    EXPECT_EQ(lm->GetExplFromPool(), first);
}

// NoMatches shows the banner for a second in state RegenLevel, then swaps the pieces. Of the
// sixteen, the two ingredients stay as the same objects and the other fourteen are replaced, the
// caged one at (1,2) included.
TEST_F(Cascade, ReshuffleReplacesEveryPieceButIngredients) {
    const std::string level =
        LevelText({"11 11 11 11", "11 11 11 11", "11 13 11 11", "11 11 11 11"},
                  "MODE 1\nCOLOR LIMIT 5\nCOLLECT COUNT 2/2\nCOLLECT ITEMS 0/1\nCAGE 3\n");
    Build(level, {"0 1 2 3", "I0 2 3 0", "1 2 I1 1", "2 3 0 1"});
    // The banner has to stand under Level and Canvas before NoMatches is called, which then
    // activates it.
    fern::GameObject* levelRoot = engine.CreateObject("Level");
    fern::GameObject* canvas = engine.CreateObject("Canvas", levelRoot->transform());
    fern::GameObject* banner = engine.CreateObject("NoMoreMatches", canvas->transform());
    banner->SetActive(false);
    Item* ingredient0 = PieceAt(0, 1);
    Item* ingredient1 = PieceAt(2, 2);
    // References turn null once a piece is destroyed, which the last loop relies on.
    std::vector<fern::Ref<Item>> before;
    for (Item* piece : lm->GetItems())
        before.emplace_back(piece);

    lm->NoMatches();
    EXPECT_EQ(lm->gameStatus(), GameState::RegenLevel);
    EXPECT_TRUE(banner->activeSelf());
    Seconds(0.98);
    // Index 1 is the piece at (1,0), as the items are listed row by row from the top left.
    EXPECT_EQ(PieceAt(1, 0), before[1].get()) << "nothing changes during the banner's second";
    Seconds(0.04);
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
    EXPECT_FALSE(lm->DragBlocked());
    EXPECT_EQ(PieceAt(0, 1), ingredient0);
    EXPECT_EQ(PieceAt(2, 2), ingredient1);
    for (const auto& old : before) {
        if (old.get() == ingredient0 || old.get() == ingredient1) continue;
        // For a while old and new pieces exist together: the cells already hold the new ones, and
        // the old ones must still be alive to fade out.
        ASSERT_NE(old.get(), nullptr);
        EXPECT_TRUE(old->leaving()) << "old pieces fade out while the new ones stand " << Token(old.get())
                                    << " at " << old->square->col << "," << old->square->row << " tag "
                                    << old->gameObject()->tag;
    }
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            Item* piece = PieceAt(col, row);
            ASSERT_NE(piece, nullptr);
            EXPECT_FALSE(piece->leaving());
        }
    // Leaves time for the fade to end, after which the old pieces must be destroyed and not merely
    // hidden.
    Seconds(1.1);
    for (const auto& old : before)
        if (old.get() != ingredient0 && old.get() != ingredient1) {
            EXPECT_EQ(old.get(), nullptr);
        }
    ExpectBoardSound();
}

// Needs no board. The component is added while the banner is inactive, so its time counts from
// SetActive(true); the checks at 1.46 s and 1.52 s enclose the 1.5 s.
TEST_F(Cascade, BannerHidesItselfAfterItsTime) {
    fern::GameObject* banner = banners[1];
    banner->AddComponent<AutoHide>()->seconds = 1.5f;
    banner->SetActive(true);
    Seconds(1.46);
    EXPECT_TRUE(banner->activeSelf());
    Seconds(0.06);
    EXPECT_FALSE(banner->activeSelf());
    banner->SetActive(true);  // shown again, it stays its full time again
    // Had the used-up time carried over, the banner would be hidden well before this second is
    // over.
    Seconds(1.0);
    EXPECT_TRUE(banner->activeSelf());
}
