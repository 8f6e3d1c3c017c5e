// LevelManager: the settling of the board — the drop pass, the fall start, the diagonal slide
// sweep, the settled test — and the spread of growing blocks at the end of a move.
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

namespace fizz {

void LevelManager::DropPass() {
    // Rows bottom up move a piece one cell per pass; 20 passes settle boards of up to 21 rows.
    // A pass that moves nothing leaves the board as the next one would find it: it is settled.
    for (int pass = 0; pass < 20; ++pass) {
        bool moved = false;
        for (int col = 0; col < maxCols; ++col)
            for (int row = maxRows - 1; row >= 0; --row)
                if (Square* cell = GetSquare(col, row)) moved = cell->FallOut() || moved;
        if (!moved) break;
    }
}

void LevelManager::StartFallingItems() {
    for (int col = 0; col < maxCols; ++col)
        for (int row = maxRows - 1; row >= 0; --row) {
            Square* cell = GetSquare(col, row);
            if (!cell || cell->IsNone()) continue;
            if (Item* piece = cell->item.get()) piece->StartFalling();
        }
}

bool LevelManager::SlideSweep() {
    bool moved = false;
    for (int col = 0; col < maxCols; ++col)
        for (int row = maxRows - 1; row >= 0; --row) {
            Square* cell = GetSquare(col, row);
            if (!cell || cell->IsNone()) continue;
            if (Item* piece = cell->item.get())
                if (piece->GetNearEmptySquares()) moved = true;
        }
    return moved;
}

bool LevelManager::IsAllItemsFallDown() {
    if (GameStatus == GameState::PreWinAnimations) return true;
    for (fern::GameObject* go : engine().TaggedObjects("Item")) {
        if (go->destroying()) continue;
        const Item* piece = go->GetComponent<Item>();
        if (!piece || piece->falling) return false;
    }
    return true;
}

void LevelManager::GrowThriving() {
    for (int col = 0; col < maxCols; ++col)
        for (int row = maxRows - 1; row >= 0; --row) {
            const Square* cell = GetSquare(col, row);
            if (!cell || cell->type != SquareTypes::THRIVING) continue;
            for (Square* next : GetSquaresAround(cell)) {
                // One chance in five, drawn only for cells a falling piece may enter.
                if (!next || !next->CanFallInto()) continue;
                if (engine().random.Range(0, 5) != 0) continue;
                if (next->type != SquareTypes::EMPTY) continue;
                const Item* piece = next->item.get();
                if (!piece || piece->CurrentType != ItemsTypes::NONE) continue;
                CreateObstacles(next->col, next->row, next->gameObject(), SquareTypes::THRIVING);
                return;
            }
        }
}

}  // namespace fizz
