/*
 * Checks the preview of the cells a chain would hit, as it changes while the chain is drawn. Most
 * tests drag over a 5 × 5 board and compare the highlighted cells with a picture in text. Striped
 * pieces in the chain light lines through its head, and striped pieces standing in those lines add
 * lines of their own. HighlightManager holds both groups in lists shared by all boards, extraItems
 * and crossedExtraItems, so several tests also check that they are emptied.
 */
#include <gmock/gmock.h>

#include "BoardFixture.h"

namespace fizz::testing {
namespace {

const std::vector<std::string> k5x5 = {"11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11",
                                       "11 11 11 11 11"};

// Comparing the whole board as text catches cells lit by mistake as well as cells left dark.
class PreviewTest : public BoardTest {
protected:
    /// The highlighted cells as rows of '#' and '.'.
    std::vector<std::string> Lit() const {
        // Rows form the outer loop, so Lit()[0] is row 0, and the picture takes the size of the
        // current board.
        std::vector<std::string> rows;
        for (int row = 0; row < lm->maxRows; ++row) {
            std::string r;
            for (int col = 0; col < lm->maxCols; ++col)
                r += Cell(col, row)->hightlighted ? '#' : '.';
            rows.push_back(r);
        }
        return rows;
    }
};

using Rows = std::vector<std::string>;

TEST_F(PreviewTest, APlainChainHighlightsNothing) {
    Build(LevelText(k5x5), {"0 0 0 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"});
    Draw({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(Lit(), (Rows{".....", ".....", ".....", ".....", "....."}));
}

// The striped piece stays at (0, 0), yet the lit row is the head's: row 1 with the head at (1, 1),
// then row 2 at (2, 2). The old row must go dark as the head moves.
TEST_F(PreviewTest, OneHorizontalStripedPieceLightsTheHeadsRowWhereverItStands) {
    Build(LevelText(k5x5), {"0h 1 1 1 1", "1 0 1 1 1", "1 1 0 1 1", "1 1 1 1 1", "1 1 1 1 1"});
    Draw({{0, 0}, {1, 1}});
    EXPECT_EQ(Lit(), (Rows{".....", "#####", ".....", ".....", "....."}));
    MoveTo({2, 2});
    EXPECT_EQ(Lit(), (Rows{".....", ".....", "#####", ".....", "....."}));
}

// Two vertical pieces light a row as well as a column, so their number decides here and not their
// directions. The head at (2, 0) gives row 0 and column 2.
TEST_F(PreviewTest, TwoStripedPiecesOfAnyKindsLightTheHeadsRowAndColumn) {
    const struct {
        const char* what;
        Rows pieces;
    } cases[] = {
        {"horizontal and vertical", {"0h 0v 0 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"}},
        {"two vertical", {"0v 0v 0 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(LevelText(k5x5), c.pieces);
        Draw({{0, 0}, {1, 0}, {2, 0}});
        EXPECT_EQ(Lit(), (Rows{"#####", "..#..", "..#..", "..#..", "..#.."}));
        Release({2, 0});
        // The release committed three pieces and blocked the board, and the next case could not
        // join anything until this is undone.
        lm->DragBlocked(false);
    }
}

TEST_F(PreviewTest, CrossedStripedPiecesAddTheirOwnLinesInTurn) {
    // The chain's horizontal piece lights row 0; the vertical piece at (3, 0) adds column 3; the
    // horizontal piece at (3, 3) adds row 3; the vertical piece at (1, 3) adds column 1.
    Build(LevelText(k5x5), {"0h 0 1 1v 1", "1 1 1 1 1", "1 1 1 1 1", "1 1v 1 2h 1", "1 1 1 1 1"});
    // The three crossed pieces are those at (3, 0), (3, 3) and (1, 3). Their colours differ from
    // the chain's, so colour plays no part in being crossed.
    Draw({{0, 0}, {1, 0}});
    EXPECT_EQ(Lit(), (Rows{"#####", ".#.#.", ".#.#.", "#####", ".#.#."}));
    EXPECT_EQ(HighlightManager::crossedExtraItems.size(), 3u);
}

TEST_F(PreviewTest, AStripedPieceOfTheChainIsNeverFollowedAsCrossed) {
    // The chain's vertical piece at (0, 0) stands in the lit row 0; followed as a crossed piece it
    // would add column 0.
    Build(LevelText(k5x5), {"0v 0h 0 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"});
    Draw({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(Lit(), (Rows{"#####", "..#..", "..#..", "..#..", "..#.."}));
    EXPECT_TRUE(HighlightManager::crossedExtraItems.empty());
}

// With the head at (0, 1), the vertical piece lights column 0, and the horizontal one at (0, 2) is
// crossed and adds row 2. Once it joins, the head's own row and column give the same picture, so
// only the emptied crossed list shows the change.
TEST_F(PreviewTest, AStripedPieceAheadOfTheChainIsCrossedUntilItJoins) {
    Build(LevelText(k5x5), {"0v 1 1 1 1", "0 1 1 1 1", "0h 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"});
    Draw({{0, 0}, {0, 1}});
    EXPECT_EQ(Lit(), (Rows{"#....", "#....", "#####", "#....", "#...."}));
    EXPECT_EQ(HighlightManager::crossedExtraItems.size(), 1u);
    MoveTo({0, 2});
    EXPECT_EQ(Lit(), (Rows{"#....", "#....", "#####", "#....", "#...."}));
    EXPECT_TRUE(HighlightManager::crossedExtraItems.empty());
}

// Going back to (1, 0) removes the plain head, and the striped piece keeps row 0 lit. Going back
// to (0, 0) removes the striped piece and the preview with it.
TEST_F(PreviewTest, GoingBackOverAStripedPieceRemovesItsLine) {
    Build(LevelText(k5x5), {"0 0h 0 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"});
    Draw({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(Lit()[0], "#####");
    MoveTo({1, 0});
    EXPECT_EQ(Lit()[0], "#####");
    MoveTo({0, 0});
    EXPECT_EQ(Lit(), (Rows{".....", ".....", ".....", ".....", "....."}));
    EXPECT_TRUE(HighlightManager::extraItems.empty());
}

// The cage at (3, 0) lies in lit row 0 but outside the chain. The release drops a chain of two, so
// a drag that commits nothing must reset the cage too.
TEST_F(PreviewTest, ACageInALitLineShowsAsActiveUntilThePreviewIsCleared) {
    Build(LevelText({"11 11 11 13 11", "11 11 11 11 11", "11 11 11 11 11"}),
          {"0h 0 1 1 1", "1 1 1 1 1", "1 1 1 1 1"});
    Draw({{0, 0}, {1, 0}});
    EXPECT_TRUE(Cell(3, 0)->cageActive);
    Release({1, 0});
    EXPECT_FALSE(Cell(3, 0)->cageActive);
    EXPECT_EQ(Lit(), (Rows{".....", ".....", "....."}));
}

// Three pieces commit here, which covers the other outcome of a release.
TEST_F(PreviewTest, EveryReleaseClearsThePreview) {
    Build(LevelText(k5x5), {"0h 0 0 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1", "1 1 1 1 1"});
    Draw({{0, 0}, {1, 0}, {2, 0}});
    Release({2, 0});  // committed
    EXPECT_EQ(Lit()[0], ".....");
    EXPECT_TRUE(HighlightManager::extraItems.empty());
}

// The cage, the highlight and the listed item are set by hand, without a drag. Passing false must
// leave all three alone; passing true clears them.
TEST_F(PreviewTest, TheBoardControllersClearingActsOnlyForABoost) {
    Build(LevelText({"11 13 11", "11 11 11"}), {"0 1 1", "1 1 1"});
    Cell(1, 0)->SetActiveCage(true, false);
    Cell(2, 1)->HighLight(true, 0.5f);
    lm->highlightedItems.emplace_back(At(0, 0));
    lm->ClearHighlight(false);
    EXPECT_TRUE(Cell(1, 0)->cageActive);
    EXPECT_TRUE(Cell(2, 1)->hightlighted);
    EXPECT_EQ(lm->highlightedItems.size(), 1u);
    lm->ClearHighlight(true);
    EXPECT_FALSE(Cell(1, 0)->cageActive);
    EXPECT_FALSE(Cell(2, 1)->hightlighted);
    EXPECT_TRUE(lm->highlightedItems.empty());
}

}  // namespace
}  // namespace fizz::testing
