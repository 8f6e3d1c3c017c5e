// Item: handing a piece to a new cell, starting its flight there, and the diagonal slide.
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

namespace fizz {

void Item::CheckNeedToFall(Square* _square) {
    if (!_square) return;
    Square* old = square.get();
    _square->item = this;
    if (old && old != _square && old->item.get() == this) old->item = nullptr;
    square = _square;
}

void Item::StartFalling() {
    if (falling) return;
    Square* cell = square.get();
    if (!cell) return;
    // Most pieces of a pass are already at their cell: their flight would end before its first
    // wait, leaving only these two flags, so it is not made (when it could be started at all).
    const fern::GameObject* self = gameObject();
    if (self->activeInHierarchy() && !self->destroying() &&
        fern::Vector3::Distance(transform()->position(), cell->transform()->position()) <= kLandedDistance) {
        falling = false;
        justCreatedItem = false;
        return;
    }
    StartRoutine(FallingCor(cell, true));
}

bool Item::GetNearEmptySquares() {
    const LevelManager* lm = LevelManager::THIS;
    const Square* start = square.get();
    if (!lm || !start || start->type == SquareTypes::WIREBLOCK) return false;
    bool moved = false;
    // One diagonal step down towards `dc`; the right one is always tried first.
    auto slide = [&](int dc) {
        Square* cell = square.get();
        if (!cell || cell->row >= lm->maxRows - 1) return;
        if (dc > 0 ? cell->col >= lm->maxCols - 1 : cell->col < 1) return;
        Square* target = lm->GetSquare(cell->col + dc, cell->row + 1, true);
        if (!target || !target->CanFallInto() || target->item || falling) return;
        if (cell->item.get() == this) cell->item = nullptr;
        target->item = this;
        square = target;
        StartFalling();
        moved = true;
    };
    slide(1);
    slide(-1);
    return moved;
}

}  // namespace fizz
