// Playing a shipped level in a test: its board's pieces set up around a few marked cells, a
// chain drawn with the pointer, and a goal forced to be met.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/testing/Runner.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/resolve/StartingPieces.h"

namespace fizz::test {

/// The board's pieces: `marks` ("col row token") on a filler of colours 1 to 3 that leaves row
/// 0 and the marked cells free of colour 0. Placed on the built board.
inline void PlaceAround(LevelManager& lm, const std::vector<std::string>& marks) {
    std::vector<std::vector<std::string>> tokens(static_cast<std::size_t>(lm.maxRows));
    for (int row = 0; row < lm.maxRows; ++row)
        for (int col = 0; col < lm.maxCols; ++col) {
            const Square* cell = lm.GetSquare(col, row);
            const bool empty = !cell || cell->IsNone() || !cell->CanGoInto();
            tokens[static_cast<std::size_t>(row)].push_back(empty ? "."
                                                                  : std::to_string(1 + (col + row) % 3));
        }
    for (const std::string& mark : marks) {
        std::istringstream in(mark);
        int col = 0, row = 0;
        std::string token;
        in >> col >> row >> token;
        tokens[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = token;
    }
    std::vector<std::string> rows;
    for (const auto& row : tokens) {
        std::string line;
        for (const std::string& t : row)
            line += (line.empty() ? "" : " ") + t;
        rows.push_back(line);
    }
    auto pieces = StartingPieces::Parse(rows);
    ASSERT_TRUE(pieces.ok()) << pieces.error().message;
    const auto fits = pieces->Fits(lm);
    ASSERT_TRUE(fits.ok()) << fits.error().message;
    pieces->Place(lm);
}

/// Presses on the first cell, moves through the others and releases, a frame each.
inline void DrawChain(fern::Runner& runner, const LevelManager& lm,
                      const std::vector<std::pair<int, int>>& cells) {
    fern::Vector3 at;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        at = lm.GetSquare(cells[k].first, cells[k].second)->transform()->position();
        if (k == 0)
            runner.PointerDownAt(at);
        else
            runner.PointerMoveAt(at);
        runner.Frames(1);
    }
    runner.PointerUpAt(at);
    runner.Frames(1);
}

/// What the goal counters watch, set as when the level's goal is met.
inline void MeetGoal(LevelManager& lm) {
    for (CollectedIngredients& entry : lm.ingrTarget)
        entry.count = 0;
    lm.TargetBlocks = 0;
    lm.TargetCages = 0;
    lm.TargetBombs = lm.bombsCollect;
    lm.stars = static_cast<int>(lm.starsTargetCount);
}

}  // namespace fizz::test
