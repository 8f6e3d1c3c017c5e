// BoardInvariants: checks the board's bookkeeping between pieces and cells, for tests and the
// playtester: every piece that is not leaving is held by its own cell, no cell is claimed by two
// pieces, no piece stands on a gap or a filled cell, and the board is free once a move ended.
// It also tells when a board is at rest (nothing moving, nothing pending).
// Not here: rules of play; the checker only reads.
// Depends on: game/board (LevelManager, Square), game/match/Item.
#pragma once

#include <string>
#include <vector>

namespace fizz {

class LevelManager;

class BoardInvariants {
public:
    /// Every broken rule, one line each naming the cell; empty when the board is sound. With
    /// `moveEnded` the board must also accept a new chain (DragBlocked clear).
    static std::vector<std::string> Check(const LevelManager& lm, bool moveEnded);
    /// True when no move is being resolved and nothing moves: DragBlocked clear, no piece
    /// destroying, fading or away from its cell, no picture flying to a goal counter, and the
    /// play state not one that resolves on its own (PreWinAnimations, PreFailedBomb, RegenLevel).
    static bool AtRest(const LevelManager& lm);
};

}  // namespace fizz
