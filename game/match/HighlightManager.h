// HighlightManager: the chain's effect preview. While the player draws a chain holding striped
// pieces, every cell of the lines those pieces will fire from the chain's head pulses grey, and
// striped pieces outside the chain that such a line crosses add their own line in turn.
// Not here: firing the lines (resolution code), the chain itself (LevelManager).
// Depends on: game/board (LevelManager's grid, Square's highlight), game/match/Item.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class Item;
class Square;

/// Static state only: one preview per thread's game.
class HighlightManager {
public:
    /// The striped pieces of the current chain, in the order they joined.
    static thread_local std::vector<fern::Ref<Item>> extraItems;
    /// Striped pieces outside the chain that the current preview's lines cross.
    static thread_local std::vector<fern::Ref<Item>> crossedExtraItems;

    /// After `item` joined the chain: rebuilds the preview around it.
    static void SelectItem(Item* item);
    /// After the chain went back one step: `deleteItem` left it, `item` is the new head.
    static void DeselectItem(Item* deleteItem, Item* item);
    /// On every release: forgets the chain's striped pieces and clears the board.
    static void StopAndClearAll();
    /// Forgets the crossed pieces and takes the highlight off every cell (`boost` is not consulted).
    static void ClearHighlight(bool boost = false);

    /// Lights the lines through the head's cell for the chain's striped pieces.
    static void LightItem(Item* item);
    static void LightRow(Square* square);
    static void LightColumn(Square* square);
    /// Row first, then column.
    static void LightCross(Square* square);
    /// Lights the own line of a crossed striped piece.
    static void LightExtraItem(Item* item);
    /// True (and the piece is remembered as crossed) when the cell holds a striped piece that is
    /// neither crossed already nor in the chain.
    static bool CheckCrossedItem(Square* square);

    /// Forgets both lists without looking at their pieces (the board is going away).
    static void Reset();

    /// The preview's grey on a highlighted cell.
    static constexpr float kHighlightColor = 0.5f;
};

/// Held by the board controller: when it is destroyed the preview forgets the board's pieces,
/// so no handle outlives the engine that owns them.
struct HighlightManagerScope {
    HighlightManagerScope() = default;
    HighlightManagerScope(const HighlightManagerScope&) = delete;
    HighlightManagerScope& operator=(const HighlightManagerScope&) = delete;
    ~HighlightManagerScope() { HighlightManager::Reset(); }
};

}  // namespace fizz
