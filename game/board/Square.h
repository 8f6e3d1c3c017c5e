// Square: one cell of the board grid, also where the level has a gap (kind NONE).
// It knows its position, its kind, its layer objects and its piece, answers the passability
// and neighbour questions that gravity, refill and the colour choice ask, and shows the
// highlight pulse. Not here: breaking layers, cage damage, the drop pass (resolution code).
// Depends on: the engine, game/board/LevelManager (the grid), game/match/Item.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"
#include "game/board/BoardTypes.h"

namespace fizz {

class Cage;
class Item;

class Square : public fern::Cloneable<Square> {
public:
    fern::Ref<Square> square;  ///< the cell itself, set when it becomes active
    fern::Ref<Item> item;      ///< the piece on the cell
    int row = 0;
    int col = 0;
    SquareTypes type = SquareTypes::NONE;            ///< kind of the topmost layer, EMPTY without one
    std::vector<fern::Ref<fern::GameObject>> block;  ///< layer objects, bottom first
    // cageHP and cageActive are copied to their mirrors by the frame hooks, which rest while the
    // mirrors are equal: whatever writes one of the two calls MirrorsChanged.
    int cageHP = 0;
    int cageHPPreview = 0;    ///< cageHP as it was after the last frame's updates
    bool cageActive = false;  ///< the caged piece is in the chain being drawn
    int OldcageHP = 0;
    fern::Template boomTemplate;
    fern::Template iceTemplate;
    bool hightlighted = false;
    bool justHighlighted = false;
    bool canDamage = false;  ///< cageActive as it was at the start of this frame
    /// Wakes the hooks that copy cageActive and cageHP to their mirrors.
    void MirrorsChanged();
    /// A cage counter that shows cageHPPreview; it rests while the value stays, and is woken
    /// when it moves (game/resolve/Cage.cpp).
    void WatchCageCounter(Cage* counter);

    // ---- passability ----
    bool IsNone() const { return type == SquareTypes::NONE; }
    /// A piece may be placed on or move into the cell.
    bool CanGoInto() const;
    /// A falling piece may enter the cell.
    bool CanFallInto() const;
    /// The cell's piece may leave it.
    bool CanGoOut() const { return type != SquareTypes::WIREBLOCK; }
    bool IsHaveDestroybleObstacle() const;
    /// Some cell of this column, from this row up to the top, is a cage or a filling block.
    bool IsHaveSolidAbove() const;
    /// The cell's piece is a striped piece.
    bool IsExtraItem() const;

    // ---- neighbours (through the grid; `safe` clamps to the board instead of null) ----
    Square* GetNeighborLeft(bool safe = false) const;
    Square* GetNeighborRight(bool safe = false) const;
    Square* GetNeighborTop(bool safe = false) const;
    Square* GetNeighborBottom(bool safe = false) const;
    /// The bottom, top, left and right neighbours that exist, gaps included.
    std::vector<Square*> GetAllNeghbors() const;

    // ---- cages and highlight ----
    void SetCage(int cageHP_);
    /// On a cage: marks whether its piece is in the chain being drawn.
    void SetActiveCage(bool active, bool _justHighlighted);
    /// Tints the cell grey (col, col, col) with a slow pulse, or back to white.
    void HighLight(bool on, float col);

    // ---- pieces ----
    /// Creates a piece on the cell; with `falling` it starts 3 units higher and drops in.
    /// Null for a gap. The piece belongs to the cell's parent (GameField).
    Item* GenItem(bool falling = true);

    // ==== Resolution: blockers and the drop of a piece (game/resolve/SquareBlockers.cpp) ====
    /// One hit on this cell: its top layer breaks (a cage only once its strength is 0) and
    /// neighbouring solid and growing blocks take a hit. Unbreakable cells ignore it.
    void DestroyBlock();
    /// Deals `damage` to a cage on this cell; true when there is no cage or it is now at 0.
    bool CheckDamage(int damage);
    /// The same with the length of the chain being cleared plus `extraDamage`; also marks
    /// the cage inactive.
    bool IsCageGoingToBroke(int extraDamage);
    /// The hit effect of a cage: shake, splinters, sound.
    void BurstIceParticles();
    /// Moves this cell's piece one step down (through gaps) when the cell below can take it;
    /// true when it moved.
    bool FallOut();
    /// Nothing: pieces arriving need no action from the cell.
    void FallInto() {}

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;

private:
    fern::Routine AnimateHighlight(float col);
    void Tint(float v) const;
    void WakeCageCounters();
    fern::RoutineHandle pulse_;
    std::vector<fern::Ref<Cage>> cageCounters_;
};

}  // namespace fizz
