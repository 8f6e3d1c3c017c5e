// TipsManager: the hint finder. While the board is idle in Playing it looks for three pieces
// of one colour that can be linked, in a fixed list of 23 three-cell shapes, and plays their
// "tip" animation; a board with no such shape asks the board controller to reshuffle.
// Not here: the reshuffle itself (LevelManager::NoMatches), the tutorial hand.
// Depends on: the engine (routines, animator), game/board (LevelManager, Square), game/match/Item.
#pragma once

#include <array>
#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class Item;
class Square;

class TipsManager : public fern::Cloneable<TipsManager> {
public:
    /// The hint finder of the running game scene.
    static thread_local TipsManager* THIS;

    TipsManager() = default;
    TipsManager(const TipsManager&) = default;
    ~TipsManager() override;

    /// A hint was shown since the current search began.
    bool gotTip = false;
    /// Hint displays running; a second one ends at once.
    int corCount = 0;
    /// The pieces of the last shape found, moving piece first.
    std::vector<fern::Ref<Item>> nextMoveItems;
    /// Scans begun so far; each starts nextMoveItems afresh (the first-level tutorial waits for one).
    int scanCount = 0;
    /// Shape (1 … 23) of the last hint found; 0 when the last scan found none.
    int lastShape = 0;
    /// "tip" animations played so far (one per hinted piece).
    int tipsPlayed = 0;
    /// Times a search found no chain and asked the board controller to reshuffle.
    int noMatchesRequests = 0;

    /// One cell of a shape, as an offset from the origin cell (rows grow downwards).
    struct Offset {
        int dc, dr;
    };
    /// Shapes 1 … 22 in search order; the first cell is the moving one. Shape 23 is special.
    static const std::array<std::array<Offset, 3>, 22> kShapes;

    /// The search routine: waits for an idle board in Playing, scans it once, then shows the
    /// hint or asks for a reshuffle.
    fern::Routine CheckPossibleCombines();
    /// Scans the board now; true when a shape was found (nextMoveItems and lastShape hold it).
    bool FindCombine();
    /// Starts the hint display routine for these pieces.
    void showTip(std::vector<fern::Ref<Item>> items);
    /// Appends the cell's piece to nextMoveItems when the cell exists and holds a piece of
    /// colour COLOR that, if `moveThis`, is not in a cage.
    void CheckSquare(Square* square, int COLOR, bool moveThis);
    /// The cell (col, row); null off the board.
    Square* GetSquare(int row, int col) const;
    /// The pieces of the last hint.
    const std::vector<fern::Ref<Item>>& GetCombine() const { return nextMoveItems; }
    /// Starts a new search routine on this component.
    void StartSearch();

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;

private:
    fern::Routine ShowTipCor(std::vector<fern::Ref<Item>> items);
    bool TryShape(const Square& origin, int shape, int color);
    bool TryCrossShape(const Square& origin, int color);
};

}  // namespace fizz
