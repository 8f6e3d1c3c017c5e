/*
 * Keeps the list of striped pieces in the chain and rebuilds the board's highlight from it after
 * each change. Selecting and deselecting both clear the board, adjust the list and light lines
 * through the new head's cell. Lighting a line can find further striped pieces, whose own lines
 * are lit in the same way, so the row, column and crossing functions call each other recursively.
 */
#include "game/match/HighlightManager.h"

#include <algorithm>

#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

namespace fizz {

thread_local std::vector<fern::Ref<Item>> HighlightManager::extraItems;
thread_local std::vector<fern::Ref<Item>> HighlightManager::crossedExtraItems;

namespace {

bool Contains(const std::vector<fern::Ref<Item>>& list, const Item* item) {
    return std::any_of(list.begin(), list.end(),
                       [item](const fern::Ref<Item>& r) { return r.get() == item; });
}

bool IsStriped(const Item* item) {
    return item && (item->CurrentType == ItemsTypes::HORIZONTAL_STRIPPED ||
                    item->CurrentType == ItemsTypes::VERTICAL_STRIPPED);
}

void LightLine(const std::vector<Square*>& cells) {
    for (Square* s : cells) {
        if (!s) continue;
        s->HighLight(true, HighlightManager::kHighlightColor);
        // The recursion ends because CheckCrossedItem records a piece before its line is lit: a
        // second line through the same piece gets false and goes no further.
        if (HighlightManager::CheckCrossedItem(s)) HighlightManager::LightExtraItem(s->item.get());
    }
}

}  // namespace

void HighlightManager::SelectItem(Item* item) {
    ClearHighlight();
    if (IsStriped(item)) extraItems.emplace_back(item);
    LightItem(item);
}

void HighlightManager::DeselectItem(Item* deleteItem, Item* item) {
    ClearHighlight();
    if (IsStriped(deleteItem)) {
        auto it = std::find_if(extraItems.begin(), extraItems.end(),
                               [deleteItem](const fern::Ref<Item>& r) { return r.get() == deleteItem; });
        // The chain can hold several striped pieces, so just this one leaves; the others still
        // shape the preview drawn below.
        if (it != extraItems.end()) extraItems.erase(it);
    }
    LightItem(item);
}

void HighlightManager::StopAndClearAll() {
    extraItems.clear();
    ClearHighlight();
}

void HighlightManager::Reset() {
    extraItems.clear();
    crossedExtraItems.clear();
}

void HighlightManager::ClearHighlight(bool /*boost*/) {
    // Emptied before the level check, so the list is forgotten even when there is no board to
    // clear.
    crossedExtraItems.clear();
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    for (Square* s : lm->GetSquares())
        s->HighLight(false, kHighlightColor);
}

void HighlightManager::LightItem(Item* item) {
    // Pieces destroyed since they joined no longer count.
    std::erase_if(extraItems, [](const fern::Ref<Item>& r) { return !r; });
    if (!item) return;
    Square* head = item->square.get();
    if (!head) return;
    // The line runs through the head, not through the striped piece: with one horizontal piece in
    // row 2 and the head in row 5, row 5 lights up. From two pieces on, their directions no longer
    // matter, so two horizontal ones also light the head's column.
    if (extraItems.size() == 1) {
        const ItemsTypes kind = extraItems.front()->CurrentType;
        if (kind == ItemsTypes::HORIZONTAL_STRIPPED)
            LightRow(head);
        else if (kind == ItemsTypes::VERTICAL_STRIPPED)
            LightColumn(head);
    } else if (extraItems.size() >= 2) {
        LightCross(head);
    }
}

void HighlightManager::LightRow(Square* square) {
    LevelManager* lm = LevelManager::THIS;
    if (lm && square) LightLine(lm->GetRowSquare(square->row));
}

void HighlightManager::LightColumn(Square* square) {
    LevelManager* lm = LevelManager::THIS;
    if (lm && square) LightLine(lm->GetColumnSquare(square->col));
}

void HighlightManager::LightCross(Square* square) {
    LightRow(square);
    LightColumn(square);
}

void HighlightManager::LightExtraItem(Item* item) {
    if (!item) return;
    if (item->CurrentType == ItemsTypes::HORIZONTAL_STRIPPED)
        LightRow(item->square.get());
    else if (item->CurrentType == ItemsTypes::VERTICAL_STRIPPED)
        LightColumn(item->square.get());
}

bool HighlightManager::CheckCrossedItem(Square* square) {
    if (!square || !square->IsExtraItem()) return false;
    Item* piece = square->item.get();
    // Pieces of the chain are left out because their effect is already drawn from the head's cell.
    if (Contains(crossedExtraItems, piece) || Contains(extraItems, piece)) return false;
    crossedExtraItems.emplace_back(piece);
    return true;
}

}  // namespace fizz
