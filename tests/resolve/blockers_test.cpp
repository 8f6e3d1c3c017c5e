// Blockers: hits on block, solid, double solid, unbreakable and growing layers, cage damage from
// chains, lines and packages, the break-away of a layer, and the spread of growing blocks.
#include "engine/physics/Physics.h"
#include "engine/ui/UI.h"
#include "game/resolve/Cage.h"
#include "tests/resolve/ResolveFixture.h"

using namespace fizz;
using fizz::test::Cells;
using fizz::test::LevelText;
using fizz::test::ResolveFixture;

namespace {

// Acts on single pieces and cells instead of whole moves. These tests never start FallingDown
// themselves, so a cleared cell can be checked as empty instead of being refilled first.
struct Blockers : ResolveFixture {
    /// Destroys the pieces at `cells` as a chain would and waits for their exits to end.
    void DestroyAt(const Cells& cells) {
        // All the pieces are set going before any frame runs, so their hits overlap as they do in
        // a chain. A failed ASSERT here returns from this helper only, and the calling test goes
        // on.
        for (auto [col, row] : cells) {
            Item* piece = PieceAt(col, row);
            ASSERT_NE(piece, nullptr) << col << "," << row;
            piece->DestroyItem(true, "", false, false);
        }
        // Exits take several frames. The limit of 3 s turns an exit that never ends into a failure
        // instead of a hang.
        ASSERT_TRUE(StepUntil([&] { return lm->IsAllDestoyFinished(); }, 3));
        Step();
    }
    // Lets one test call Build several times. The old cells hang under the field object and have
    // to go first, and the score returns to 0 because the cases compare it as an absolute value.
    // The frame at the end runs before the next board is built.
    void Reset() {
        for (fern::Transform* t : field->transform()->children())
            engine.Destroy(t->gameObject());
        lm->Score = 0;
        Step();
    }
};

// The four cells sharing an edge with (1,1), as column and row. A case with n hits uses the first
// n of them.
const Cells kAroundCentre{{1, 0}, {0, 1}, {2, 1}, {1, 2}};

}  // namespace

// Each destroyed neighbour takes one layer off the centre cell, from the top down. Once only a
// plain block layer is left, neighbours no longer affect it.
TEST_F(Blockers, FillingBlockLosesOneLayerPerDestroyedNeighbour) {
    struct Case {
        const char* code;
        int hits;
        SquareTypes after;
        std::size_t layersLeft;
    };
    // In the codes, a first digit 2 puts a block layer under the obstacle. The second digit gives
    // the obstacle: 4 is one solid layer, 5 is two, 8 is a growing block. Code 25 with four hits
    // loses both solid layers to the first two and keeps its block layer through the other two.
    const Case cases[] = {
        {"14", 1, SquareTypes::EMPTY, 0},      {"15", 1, SquareTypes::SOLIDBLOCK, 1},
        {"15", 2, SquareTypes::EMPTY, 0},      {"24", 1, SquareTypes::BLOCK, 1},
        {"25", 1, SquareTypes::SOLIDBLOCK, 2}, {"25", 2, SquareTypes::BLOCK, 1},
        {"25", 4, SquareTypes::BLOCK, 1},      {"18", 1, SquareTypes::EMPTY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " hit " + std::to_string(c.hits));
        Build(LevelText({"11 11 11", std::string("11 ") + c.code + " 11", "11 11 11"}),
              {"1 2 3", "4 . 1", "2 3 4"});
        const int blocksBefore = lm->TargetBlocks;
        DestroyAt(Cells(kAroundCentre.begin(), kAroundCentre.begin() + c.hits));
        Square* centre = At(1, 1);
        EXPECT_EQ(centre->type, c.after);
        EXPECT_EQ(centre->block.size(), c.layersLeft);
        EXPECT_EQ(lm->TargetBlocks, blocksBefore) << "a layer under a solid block is not hit through it";
        // Layers at the start minus layers left. For code 25 after two hits this is 2 + 1 - 1 = 2,
        // and four hits give the same 2, so the surplus hits score only their own pieces.
        const int layersBroken = static_cast<int>(c.code[1] == '5' ? 2 : 1) + (c.code[0] == '2' ? 1 : 0) -
                                 static_cast<int>(c.layersLeft);
        const int perLayer = c.code[1] == '8' ? lm->scoreForThrivingBlock : lm->scoreForSolidBlock;
        EXPECT_EQ(lm->Score, c.hits * lm->scoreForItem + layersBroken * perLayer);
        Reset();
    }
}

// A hit reaches direct neighbours only: the piece at (0,0) breaks the block at (1,0), and that
// break must not act as a new hit on (2,0).
TEST_F(Blockers, SolidBlockBesideABreakingSolidBlockIsNotHit) {
    Build(LevelText({"11 14 14", "11 11 11"}), {"0 . .", "1 2 3"});
    DestroyAt({{0, 0}});
    EXPECT_EQ(At(1, 0)->type, SquareTypes::EMPTY);
    EXPECT_EQ(At(2, 0)->type, SquareTypes::SOLIDBLOCK);
}

// Tries three ways in turn: a direct DestroyBlock, a destroyed neighbour and a striped line. Row 0
// shows that a hit is not passed on to the solid block behind, row 2 that a line still crosses the
// cell.
TEST_F(Blockers, UnbreakableBlockNeverChangesAndPassesNoHitOn) {
    Build(LevelText({"11 17 14", "11 11 11", "11 17 11"}), {"0 . .", "1 2 3", "2 . 3"});
    // Kept so that the end of the test can tell the same layer object from a replacement of the
    // same type.
    fern::GameObject* layer = At(1, 0)->block.back().get();
    At(1, 0)->DestroyBlock();
    DestroyAt({{0, 0}});
    PieceAt(0, 2)->DestroyHorizontal(true);  // a line across an unbreakable cell
    Step(60);
    for (int row : {0, 2}) {
        EXPECT_EQ(At(1, row)->type, SquareTypes::UNDESTROYABLE);
        EXPECT_EQ(At(1, row)->block.size(), 1u);
    }
    EXPECT_EQ(At(1, 0)->block.back().get(), layer);
    EXPECT_EQ(At(2, 0)->type, SquareTypes::SOLIDBLOCK) << "the hit stops at the unbreakable block";
    EXPECT_EQ(PieceAt(2, 2), nullptr) << "the line went on past it";
}

// Code 61 stacks two block layers, hence a target of 2. Each DestroyBlock takes one layer, lowers
// the target by one and adds scoreForBlock once; a third call changes neither.
TEST_F(Blockers, EachBrokenBlockLayerCountsOnceAndScores) {
    Build(LevelText({"61 11", "11 11"}), {"0 1", "2 3"});
    ASSERT_EQ(lm->TargetBlocks, 2);
    Square* cell = At(0, 0);
    for (int hit = 1; hit <= 2; ++hit) {
        cell->DestroyBlock();
        EXPECT_EQ(lm->TargetBlocks, 2 - hit);
        EXPECT_EQ(lm->Score, hit * lm->scoreForBlock);
        EXPECT_EQ(cell->type, hit == 1 ? SquareTypes::BLOCK : SquareTypes::EMPTY);
    }
    cell->DestroyBlock();
    EXPECT_EQ(lm->TargetBlocks, 0) << "a cell without layers takes no more";
    EXPECT_EQ(lm->Score, 2 * lm->scoreForBlock);
}

TEST_F(Blockers, CageBreaksOnlyAtZeroAndCountsOnce) {
    Build(LevelText({"13 11", "11 11"}, "MODE 4\nCOLOR LIMIT 4\nCAGE 3\n"), {"0 1", "2 3"});
    ASSERT_EQ(lm->TargetCages, 1);
    Square* cell = At(0, 0);
    // CheckDamage returns true only when the strength is used up. Here 3 - 2 leaves 1, and
    // OldcageHP keeps the 3 from before the hit.
    EXPECT_FALSE(cell->CheckDamage(2));
    EXPECT_EQ(cell->cageHP, 1);
    EXPECT_EQ(cell->OldcageHP, 3);
    cell->DestroyBlock();
    EXPECT_EQ(cell->type, SquareTypes::WIREBLOCK) << "a cage with strength left stays";
    // 1 - 2 is clamped to 0, which now counts as broken.
    EXPECT_TRUE(cell->CheckDamage(2));
    EXPECT_EQ(cell->cageHP, 0) << "never below 0";
    Item* caged = PieceAt(0, 0);
    // The cage layer and the target are checked after the caged piece has gone through its own
    // destruction, which scores both the piece and the cage.
    caged->DestroyItem(true, "", false, false);
    ASSERT_TRUE(StepUntil([&] { return lm->IsAllDestoyFinished(); }, 3));
    Step(2);
    EXPECT_EQ(cell->type, SquareTypes::EMPTY);
    EXPECT_EQ(lm->TargetCages, 0);
    EXPECT_EQ(lm->Score, lm->scoreForItem + lm->scoreForWireBlock);
}

// Strengths 5 and 6 lie on either side of the line's damage: 5 - 5 frees and destroys the piece, 6
// - 5 leaves the cage standing with 1.
TEST_F(Blockers, StripedLineDealsFiveToACage) {
    struct Case {
        int cageHP;
        int left;
        bool pieceGoes;
    };
    for (const Case c : {Case{5, 0, true}, Case{6, 1, false}}) {
        SCOPED_TRACE(c.cageHP);
        Build(LevelText({"11 11 13 11", "11 11 11 11"},
                        "MODE 0\nCOLOR LIMIT 4\nCAGE " + std::to_string(c.cageHP) + "\n"),
              {"0 1 2 3", "1 2 3 0"});
        Item* caged = PieceAt(2, 0);
        PieceAt(0, 0)->DestroyHorizontal(true);
        // Read before any frame runs: the line deals its damage within the call, and only the
        // piece's exit takes time.
        EXPECT_EQ(At(2, 0)->cageHP, c.left);
        EXPECT_EQ(caged->destroying, c.pieceGoes);
        Step(60);
        // The pointer is only compared here, never followed, because the piece may already be
        // gone.
        EXPECT_EQ(PieceAt(2, 0) == caged, !c.pieceGoes);
        EXPECT_EQ(At(2, 0)->type == SquareTypes::WIREBLOCK, !c.pieceGoes);
        Reset();
    }
}

// The cage at (1,0) lies directly beside the package, yet it keeps its full 3 and its piece, while
// the uncaged piece at (0,1) is taken.
TEST_F(Blockers, PackageBlastDoesNotWeakenACageBesideIt) {
    Build(LevelText({"11 13 11", "11 11 11"}, "MODE 0\nCOLOR LIMIT 4\nCAGE 3\n"), {"0P 1 2", "3 0 1"});
    Item* caged = PieceAt(1, 0);
    PieceAt(0, 0)->DestroyItem(true, "", false, false);
    Step(60);
    EXPECT_EQ(At(1, 0)->cageHP, 3);
    EXPECT_EQ(PieceAt(1, 0), caged);
    EXPECT_FALSE(caged->destroying);
    EXPECT_EQ(PieceAt(0, 1), nullptr) << "the blast took the free neighbours";
}

TEST_F(Blockers, BrokenLayersGoEachTheirOwnWay) {
    Build(LevelText({"14 11 18", "21 11 11"}), {". 0 .", "1 2 3"});
    // The layers are fetched before the hits, since a broken layer no longer counts among its
    // cell's blocks.
    fern::GameObject* solid = At(0, 0)->block.back().get();
    fern::GameObject* growing = At(2, 0)->block.back().get();
    fern::GameObject* blockLayer = At(0, 1)->block.back().get();
    const float solidStart = solid->transform()->position().y;
    At(0, 0)->DestroyBlock();
    At(2, 0)->DestroyBlock();
    At(0, 1)->DestroyBlock();

    // A solid layer spins off under physics, drawn over the board.
    auto* body = solid->GetComponent<fern::Rigidbody2D>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(solid->GetComponent<fern::SpriteRenderer>()->sortingOrder, 4);
    // A growing block vanishes behind its break effect.
    EXPECT_FALSE(growing->activeSelf());
    EXPECT_EQ(growing->GetComponent<fern::Rigidbody2D>(), nullptr);
    // A block layer just disappears.
    EXPECT_FALSE(blockLayer->GetComponent<fern::SpriteRenderer>()->enabled());
    EXPECT_EQ(blockLayer->GetComponent<fern::Rigidbody2D>(), nullptr);

    Step(5);
    EXPECT_GT(solid->transform()->position().y, solidStart) << "pushed upwards first";
    EXPECT_GT(body->velocity.y, 0);
    int effects = 0;
    for (fern::Transform* t : field->transform()->children())
        if (t->gameObject()->name == "BreakEffect") ++effects;
    // Of the three layers broken, only one leaves a BreakEffect under the field.
    EXPECT_EQ(effects, 1);

    // References instead of raw pointers, so that the removal of the objects can be seen without
    // touching freed memory. Five frames have passed, so the checks fall at about 1.4 s and 1.6 s,
    // around the limit of 1.5 s.
    fern::Ref<fern::GameObject> solidRef(solid), growingRef(growing), blockRef(blockLayer);
    Seconds(1.3);
    EXPECT_TRUE(solidRef && growingRef && blockRef);
    Seconds(0.2);
    EXPECT_FALSE(solidRef || growingRef || blockRef) << "layers are removed 1.5 s after they break";
}

TEST_F(Blockers, GrowingBlockSpreadsAtMostOneCellPerMove) {
    Build(LevelText({"11 11 11", "11 18 11", "11 11 11"}), {"0 1 2", "3 . 0", "1 2 3"});
    auto growing = [&] {
        int n = 0;
        for (Square* s : lm->GetSquares())
            n += s->type == SquareTypes::THRIVING ? 1 : 0;
        return n;
    };
    int before = growing();
    // A single call need not spread the block, so the limit is checked on every move and the
    // growth only after all forty.
    for (int move = 0; move < 40; ++move) {
        lm->GrowThriving();
        const int now = growing();
        EXPECT_LE(now, before + 1);
        before = now;
        Step();
        for (Square* s : lm->GetSquares()) {
            if (s->type == SquareTypes::THRIVING) {
                // A growing block takes over the whole cell: the piece that stood there must no
                // longer belong to it.
                EXPECT_EQ(s->item.get(), nullptr);
            }
        }
        ExpectBoardSound();
    }
    EXPECT_GT(before, 1) << "with plain pieces beside it the block spreads";
    // The board has nine cells, the most the block could cover.
    EXPECT_LE(before, 9);
}

TEST_F(Blockers, GrowingBlockWithoutPlainNeighboursDoesNotSpread) {
    // Every piece is striped, a package or a chocobomb, and the one cell without a piece touches
    // the growing block only at a corner. Spreading needs a plain piece beside the block.
    Build(LevelText({"11 11 11", "11 18 11", "21 11 11"}), {"0H 1V 2P", "3H . C", ". 2V 3P"});
    for (int move = 0; move < 40; ++move)
        lm->GrowThriving();
    int n = 0;
    for (Square* s : lm->GetSquares())
        n += s->type == SquareTypes::THRIVING ? 1 : 0;
    EXPECT_EQ(n, 1);
}

TEST_F(Blockers, CageCounterShowsTheStrengthAsOfTheFrameBefore) {
    Build(LevelText({"13 11", "11 11"}, "MODE 0\nCOLOR LIMIT 4\nCAGE 5\n"), {"0 1", "2 3"});
    fern::GameObject* cage = At(0, 0)->block.back().get();
    auto* label = engine.CreateObject("Counter", cage->transform())->AddComponent<fern::Text>();
    // The counter is attached by hand, and the Cage component writes to the label given as HP.
    cage->AddComponent<Cage>()->HP = label;
    Step();
    EXPECT_EQ(label->text, "5");
    // Strength drops from 5 to 3 at once, but the label follows one frame late: the first frame
    // still writes 5, the second 3.
    At(0, 0)->CheckDamage(2);
    Step();
    EXPECT_EQ(label->text, "5") << "the strength as it was after the previous frame";
    Step();
    EXPECT_EQ(label->text, "3");
}
