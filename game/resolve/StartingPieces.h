// StartingPieces: a board's starting pieces as rows of space-separated tokens, for reproducing
// a board (scenarios, `fernfizz --pieces`, test fixtures): "." no piece, a colour digit, the
// digit and H, V, P or T (striped across, striped down, package, timed bomb), "C" a colour
// bomb, "I" and an index an ingredient.
// Not here: the level itself (cells and blockers come from the level file).
// Depends on: the engine (results), game/board (LevelManager, Square), game/match/Item.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Base.h"
#include "engine/core/Signal.h"
#include "game/board/BoardTypes.h"

namespace fizz {

class LevelManager;

/// One token of the rows: whether a piece stands there, its kind and its colour (for an
/// ingredient, its index).
struct StartingPiece {
    bool present = false;
    ItemsTypes type = ItemsTypes::NONE;
    int color = 0;
};

class StartingPieces {
public:
    /// Reads the rows; an error names the row (from 1), the token and what is wrong.
    static fern::Result<StartingPieces> Parse(const std::vector<std::string>& rows);
    /// Reads rows from a text, one per line; empty lines are skipped. Errors start with `source`.
    static fern::Result<StartingPieces> ParseText(std::string_view text, std::string_view source);

    /// Checks the rows against a loaded level: one row per board row, one token per column, no
    /// piece on a cell that cannot hold one, colours within the level's colours.
    fern::Result<void> Fits(const LevelManager& lm) const;
    /// Replaces every piece of the built board by these pieces, in place and at rest. Plain
    /// colours and timed bombs take their final look when the new pieces start (next frame).
    /// Call after Fits.
    void Place(LevelManager& lm) const;

    /// Reads the rows from `file` and puts them on the built board of `lm` (Fits, then Place).
    /// The error names the file and, for a bad token or a misfit, the row.
    static fern::Result<void> PlaceFromFile(LevelManager& lm, const std::filesystem::path& file);

    /// Puts these pieces on the next board built (when the level is loaded, LevelManager's
    /// OnLevelLoaded), once. A board they do not fit is left as it is and `misfit` gets the error.
    /// Returns the subscription: disconnecting it from OnLevelLoaded gives the pieces up.
    fern::SignalToken PlaceOnNextBoard(std::function<void(const fern::Error&)> misfit) const;

    /// The token at (col, row); a default (absent) piece off the rows.
    StartingPiece At(int col, int row) const;
    int rowCount() const { return static_cast<int>(rows_.size()); }

private:
    std::vector<std::vector<StartingPiece>> rows_;
};

}  // namespace fizz
