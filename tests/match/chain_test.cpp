/*
 * Plays short drags on small boards and checks which pieces join the chain, what a release does
 * with them, and how lights, sounds and the drawn line follow. Build lays out cells and pieces,
 * Draw and MoveTo move the held pointer, and Release ends the press; the outcome is read from the
 * level manager. Positions are written column first, while the piece strings are rows from row 0
 * down. A release that commits leaves the board blocked and the chain in place, so the loops that
 * commit a chain per case undo both before the next Build.
 */
#include <gmock/gmock.h>

#include "BoardFixture.h"
#include "game/common/SoundBase.h"

namespace fizz::testing {
namespace {

using ::testing::ElementsAre;
using P = std::pair<int, int>;

// Three rows of three plain cells, so a refused step is down to the pieces or the pointer, not to
// the cells.
const std::vector<std::string> k3x3 = {"11 11 11", "11 11 11", "11 11 11"};

// The colour 0 pieces touch only at their corners, so this passes only if a step of one column and
// one row counts as a neighbour.
TEST_F(BoardTest, DiagonalStepsJoinTheChain) {
    Build(LevelText(k3x3), {"0 1 1", "1 0 1", "1 1 0"});
    Draw({{0, 0}, {1, 1}, {2, 2}});
    EXPECT_THAT(Chain(), ElementsAre(P{0, 0}, P{1, 1}, P{2, 2}));
    for (const auto& it : lm->destroyAnyway)
        EXPECT_TRUE(it->awaken);
}

// All three targets hold colour 0 like the start: (2, 0), (0, 2) and (2, 1). Distance is therefore
// the only ground for refusing them.
TEST_F(BoardTest, ChainRefusesStepsOfTwoCellsAndAKnightsStep) {
    const struct {
        const char* what;
        CellPos to;
    } cases[] = {
        {"two cells in a row", {2, 0}}, {"two cells in a column", {0, 2}}, {"a knight's step", {2, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(LevelText(k3x3), {"0 1 0", "1 1 0", "0 1 0"});
        Draw({{0, 0}, c.to});
        EXPECT_THAT(Chain(), ElementsAre(P{0, 0}));
        // Letting go of a single piece drops it, which is also why the next case can start without
        // a reset.
        Release(c.to);
        EXPECT_TRUE(lm->destroyAnyway.empty());
    }
}

// The press on (0, 0) sets colour 0, so (1, 0) and (1, 1), both colour 1, are passed over without
// ending the drag. The head is still (0, 0), which makes (0, 1) a valid next step and (1, 2) a
// diagonal one after it.
TEST_F(BoardTest, TheFirstTouchedPieceFixesTheChainsColour) {
    Build(LevelText(k3x3), {"0 1 1", "0 1 1", "1 0 0"});
    Draw({{0, 0}, {1, 0}, {1, 1}});
    EXPECT_THAT(Chain(), ElementsAre(P{0, 0}));
    EXPECT_EQ(lm->selectedColor, 0);
    MoveTo({0, 1});
    MoveTo({1, 2});
    EXPECT_THAT(Chain(), ElementsAre(P{0, 0}, P{0, 1}, P{1, 2}));
    Release({1, 2});
    // With no press in progress the selected colour is -1, since 0 is a real colour.
    EXPECT_EQ(lm->selectedColor, -1);
}

// Returning to the second-to-last piece removes the head, one piece per step. The removed piece
// must also lose its awaken flag, while those still in the chain keep theirs.
TEST_F(BoardTest, GoingBackOneStepTakesTheHeadOffTheChain) {
    Build(LevelText(k3x3), {"0 0 0", "1 1 1", "1 1 1"});
    Draw({{0, 0}, {1, 0}, {2, 0}});
    Item* c = At(2, 0);
    MoveTo({1, 0});
    EXPECT_THAT(Chain(), ElementsAre(P{0, 0}, P{1, 0}));
    EXPECT_FALSE(c->awaken);
    MoveTo({0, 0});
    EXPECT_THAT(Chain(), ElementsAre(P{0, 0}));
    EXPECT_FALSE(At(1, 0)->awaken);
    EXPECT_TRUE(At(0, 0)->awaken);
}

// The four pieces form a square with the head at (0, 1), so both targets are its neighbours and
// have the right colour. They sit first and second in the chain, and only the third, (1, 1), would
// count as a step back. Neither may be added twice or shorten the chain.
TEST_F(BoardTest, MovingOntoAnEarlierChainPieceChangesNothing) {
    Build(LevelText(k3x3), {"0 0 1", "0 0 1", "1 1 1"});
    Draw({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    MoveTo({0, 0});  // the first piece, next to the head but not second-to-last
    EXPECT_THAT(Chain(), ElementsAre(P{0, 0}, P{1, 0}, P{1, 1}, P{0, 1}));
    MoveTo({1, 0});
    EXPECT_THAT(Chain(), ElementsAre(P{0, 0}, P{1, 0}, P{1, 1}, P{0, 1}));
}

// Two pieces are too few to commit. The striped piece at (0, 0) puts one entry in gatheredTypes,
// so the test also shows that dropping a chain empties that list, besides leaving the limit, the
// move number and the board's blocking untouched.
TEST_F(BoardTest, AChainOfTwoIsDroppedAndCostsNothing) {
    Build(LevelText(k3x3), {"0h 0 1", "1 1 1", "1 1 1"});
    const int limit = lm->Limit;
    Draw({{0, 0}, {1, 0}});
    ASSERT_EQ(lm->gatheredTypes.size(), 1u);
    Release({1, 0});
    EXPECT_TRUE(lm->destroyAnyway.empty());
    EXPECT_TRUE(lm->gatheredTypes.empty());
    EXPECT_EQ(lm->Limit, limit);
    EXPECT_EQ(lm->moveID, 0);
    EXPECT_FALSE(lm->DragBlocked());
    EXPECT_FALSE(At(0, 0)->awaken);
    EXPECT_FALSE(At(1, 0)->awaken);
}

// Both kinds of level start at 20. Three pieces commit, taking a moves level to 19 and leaving a
// time level at 20, yet moveID goes up in both.
TEST_F(BoardTest, ACommittedChainCountsAMoveOnlyOnAMovesLevel) {
    const struct {
        LIMIT limit;
        int limitAfter;
    } cases[] = {{LIMIT::MOVES, 19}, {LIMIT::TIME, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(NameOf(c.limit));
        // The previous case left the board blocked with its three pieces still listed; on a
        // blocked board nothing would join this time.
        lm->DragBlocked(false);
        lm->destroyAnyway.clear();
        Build(LevelText(k3x3, c.limit, 20), {"0 0 0", "1 1 1", "1 1 1"});
        lm->moveID = 0;
        Draw({{0, 0}, {1, 0}, {2, 0}});
        Release({2, 0});
        EXPECT_EQ(lm->Limit, c.limitAfter);
        EXPECT_EQ(lm->moveID, 1);
        EXPECT_TRUE(lm->DragBlocked());
        // The resolution routine has the chain now.
        EXPECT_THAT(Chain(), ElementsAre(P{0, 0}, P{1, 0}, P{2, 0}));
        EXPECT_EQ(lm->selectedColor, -1);
    }
}

// The press fixes colour 0 even though the blocked board takes no piece. Once unblocked, (1, 1) is
// refused for its colour 1, and (0, 2) becomes the first piece, with no earlier one it has to be
// next to.
TEST_F(BoardTest, NothingJoinsWhileTheBoardIsBusyButTheFirstColourStays) {
    Build(LevelText(k3x3), {"0 1 1", "0 1 1", "0 1 1"});
    lm->DragBlocked(true);
    Draw({{0, 0}, {0, 1}});
    EXPECT_TRUE(lm->destroyAnyway.empty());
    EXPECT_EQ(lm->selectedColor, 0);
    lm->DragBlocked(false);  // the board frees itself during the same press
    MoveTo({1, 1});
    EXPECT_TRUE(lm->destroyAnyway.empty());
    MoveTo({0, 2});
    EXPECT_THAT(Chain(), ElementsAre(P{0, 2}));
}

// The ingredient at (1, 0) does not become the head, so the step to (1, 1) is still measured from
// (0, 0) and passes as a diagonal.
TEST_F(BoardTest, AnIngredientIsSkippedAndTheChainGoesOnPastIt) {
    Build(LevelText(k3x3), {"0 I 1", "1 0 1", "1 1 0"});
    Draw({{0, 0}, {1, 0}, {1, 1}, {2, 2}});
    EXPECT_THAT(Chain(), ElementsAre(P{0, 0}, P{1, 1}, P{2, 2}));
}

// gatheredTypes follows chain order and lists striped pieces only. Going back to (1, 0) removes
// the plain piece and leaves two entries; going back to (0, 0) removes the vertical one and leaves
// the horizontal.
TEST_F(BoardTest, TwoStripedPiecesAreGatheredAndGoingBackDropsOne) {
    Build(LevelText(k3x3), {"2h 2v 2", "1 1 1", "1 1 1"});
    Draw({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_THAT(lm->gatheredTypes,
                ElementsAre(ItemsTypes::HORIZONTAL_STRIPPED, ItemsTypes::VERTICAL_STRIPPED));
    MoveTo({1, 0});
    EXPECT_EQ(lm->gatheredTypes.size(), 2u);  // the plain head left
    MoveTo({0, 0});
    EXPECT_THAT(lm->gatheredTypes, ElementsAre(ItemsTypes::HORIZONTAL_STRIPPED));
}

// Light markers along a 12-piece snake (row 0 left to right, row 1 right to left).
TEST_F(BoardTest, EverySixthPieceIsLitAndACagedSixthPassesItsLightOn) {
    // The turn from (5, 0) to (5, 1) keeps consecutive cells adjacent, so all twelve pieces can
    // join in one drag.
    const std::vector<CellPos> snake = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
                                        {5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 1}};
    const struct {
        const char* what;
        std::vector<std::string> cells;
        std::vector<int> lit;  // 1-based chain positions
    } cases[] = {
        {"plain", {"11 11 11 11 11 11", "11 11 11 11 11 11"}, {6, 12}},
        {"caged sixth", {"11 11 11 11 11 13", "11 11 11 11 11 11"}, {7}},
    };
    // In the caged case the cage is on (5, 0), the sixth step. Position 7 is lit instead, and
    // position 12 stays dark, so the lit positions are not simply the multiples of six.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lm->extraCageAddItem = 0;
        Build(LevelText(c.cells), {"3 3 3 3 3 3", "3 3 3 3 3 3"});
        Draw(snake);
        ASSERT_EQ(lm->destroyAnyway.size(), 12u);
        for (int i = 1; i <= 12; ++i) {
            Item* piece = lm->destroyAnyway[static_cast<std::size_t>(i - 1)].get();
            // A piece may have no light object at all, which counts as unlit; the null check has
            // to come before activeSelf.
            const bool lit = piece->light && piece->light->activeSelf();
            const bool expected = std::find(c.lit.begin(), c.lit.end(), i) != c.lit.end();
            EXPECT_EQ(lit, expected) << "chain position " << i;
        }
        // Twelve pieces commit, so the block and the list are cleared by hand for the next case.
        Release(snake.back());
        lm->DragBlocked(false);
        lm->destroyAnyway.clear();
    }
}

TEST_F(BoardTest, GoingBackOverALitPieceTakesItsLightAway) {
    Build(LevelText({"11 11 11 11 11 11 11"}), {"3 3 3 3 3 3 3"});
    Draw({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    Item* sixth = At(5, 0);
    ASSERT_TRUE(sixth->light && sixth->light->activeSelf());
    MoveTo({4, 0});
    EXPECT_FALSE(sixth->light->activeSelf());
}

// Five is one for the press plus four for the held frames. The release, the frames after it and a
// press during a pause add nothing.
TEST_F(BoardTest, TheStartOfPlayIsAnnouncedEveryFrameThePointerIsHeld) {
    Build(LevelText(k3x3), {"0 1 1", "1 1 1", "1 1 1"});
    int raised = 0;
    auto token = LevelManager::OnStartPlay.Connect([&] { ++raised; });
    Draw({{0, 0}});
    runner.Frames(4);
    Release({0, 0});
    runner.Frames(3);
    lm->gameStatus(GameState::Pause);
    Draw({{0, 0}});
    // The handler holds a reference to the local counter, so it must be disconnected before the
    // test returns.
    LevelManager::OnStartPlay.Disconnect(token);
    EXPECT_EQ(raised, 5);
}

// Twelve joins give clips 0 to 9 and then 9 twice more, as the clip number stops rising after the
// tenth piece.
TEST_F(BoardTest, EachJoinPlaysTheSelectingClipOfItsPositionUpToTheTenth) {
    auto r = engine.resources.LoadPrefab("Prefabs/Common/SoundBase");
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(engine.resources.Instantiate(**r).ok());
    Build(LevelText({"11 11 11 11 11 11", "11 11 11 11 11 11"}), {"3 3 3 3 3 3", "3 3 3 3 3 3"});
    Draw({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 1}});
    // Other sounds may be recorded too, so only names starting with the selecting prefix are kept.
    // The prefix has 17 characters, and cutting it leaves just the number.
    std::vector<std::string> selecting;
    for (const auto& p : engine.audio.recorder().played)
        if (p.clip.rfind("sounds/selecting_", 0) == 0) selecting.push_back(p.clip.substr(17));
    EXPECT_THAT(selecting, ElementsAre("0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "9", "9"));
}

// Segment 2 runs from the second piece to the third, so a segment ends at the piece with its own
// index. After a step back or a release, one more frame must pass before the visible count drops.
TEST_F(BoardTest, TheLineHasASegmentPerChainPieceBetweenNeighbours) {
    Build(LevelText(k3x3), {"0 0 0", "1 1 1", "1 1 1"});
    Draw({{0, 0}, {1, 0}, {2, 0}});
    runner.Frames(1);  // the line is drawn before the frame's input is read
    Line* line = lm->line.get();
    EXPECT_EQ(line->VisibleCount(), 3);
    ASSERT_GE(line->lines.size(), 3u);
    fern::LineRenderer* last = line->lines[2].get();
    ASSERT_EQ(last->positionCount(), 2);
    EXPECT_EQ(last->GetPosition(0), At(1, 0)->transform()->position());
    EXPECT_EQ(last->GetPosition(1), At(2, 0)->transform()->position());
    MoveTo({1, 0});
    runner.Frames(1);
    EXPECT_EQ(line->VisibleCount(), 2);
    Release({1, 0});
    runner.Frames(1);
    EXPECT_EQ(line->VisibleCount(), 0);
}

// The pieces are put straight into the list without a drag, so the line has to go from nothing to
// three segments in a single frame.
TEST_F(BoardTest, TheLineGrowsSeveralSegmentsAtOnceWhenItMustCatchUp) {
    Build(LevelText(k3x3), {"0 0 0", "1 1 1", "1 1 1"});
    for (int col = 0; col < 3; ++col)
        lm->destroyAnyway.emplace_back(At(col, 0));
    runner.Frames(1);
    EXPECT_EQ(lm->line->VisibleCount(), 3);
}

// A release in play would drop this chain of two. While paused, both the move and the release are
// ignored, and the line goes on showing two segments.
TEST_F(BoardTest, WithoutPlayingTheChainWaitsAndKeepsItsPieces) {
    Build(LevelText(k3x3), {"0 0 0", "1 1 1", "1 1 1"});
    Draw({{0, 0}, {1, 0}});
    lm->gameStatus(GameState::Pause);
    MoveTo({2, 0});
    Release({2, 0});
    runner.Frames(1);
    EXPECT_THAT(Chain(), ElementsAre(P{0, 0}, P{1, 0}));
    EXPECT_EQ(lm->line->VisibleCount(), 2);
}

}  // namespace
}  // namespace fizz::testing
