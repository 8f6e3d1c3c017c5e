/*
 * Answers whether pieces may enter a cell, finds its neighbours through the LevelManager's grid,
 * creates its piece and runs its highlight. Without a LevelManager the neighbour lookups and
 * GenItem give null. Highlighting a cage also marks it active and remembers its strength. Cage
 * state reaches its per-frame mirrors through Update and LateUpdate, which pause themselves after
 * each copy, so code that changes cageHP or cageActive must call MirrorsChanged to wake them.
 */
#include "game/board/Square.h"

#include "game/board/LevelManager.h"
#include "game/match/Item.h"

namespace fizz {

// A cage is not in this list, so a piece may be placed into it, although CanFallInto keeps falling
// pieces out.
bool Square::CanGoInto() const {
    switch (type) {
        case SquareTypes::NONE:
        case SquareTypes::SOLIDBLOCK:
        case SquareTypes::UNDESTROYABLE:
        case SquareTypes::THRIVING:
            return false;
        default:
            return true;
    }
}

bool Square::CanFallInto() const {
    switch (type) {
        case SquareTypes::NONE:
        case SquareTypes::WIREBLOCK:
        case SquareTypes::SOLIDBLOCK:
        case SquareTypes::UNDESTROYABLE:
        case SquareTypes::THRIVING:
            return false;
        default:
            return true;
    }
}

bool Square::IsHaveDestroybleObstacle() const {
    return type == SquareTypes::SOLIDBLOCK || type == SquareTypes::THRIVING;
}

bool Square::IsHaveSolidAbove() const {
    const LevelManager* lm = LevelManager::THIS;
    if (!lm) return false;
    // Starts at the cell's own row, so a blocker on this very cell counts too. Row 0 is the top.
    for (int r = row; r >= 0; --r) {
        const Square* s = lm->GetSquare(col, r, false);
        if (!s) continue;
        switch (s->type) {
            case SquareTypes::WIREBLOCK:
            case SquareTypes::SOLIDBLOCK:
            case SquareTypes::UNDESTROYABLE:
            case SquareTypes::THRIVING:
                return true;
            default:
                break;
        }
    }
    return false;
}

bool Square::IsExtraItem() const {
    const Item* it = item.get();
    return it && it->IsExtraItem();
}

Square* Square::GetNeighborLeft(bool safe) const {
    return LevelManager::THIS ? LevelManager::THIS->GetSquare(col - 1, row, safe) : nullptr;
}
Square* Square::GetNeighborRight(bool safe) const {
    return LevelManager::THIS ? LevelManager::THIS->GetSquare(col + 1, row, safe) : nullptr;
}
Square* Square::GetNeighborTop(bool safe) const {
    return LevelManager::THIS ? LevelManager::THIS->GetSquare(col, row - 1, safe) : nullptr;
}
Square* Square::GetNeighborBottom(bool safe) const {
    return LevelManager::THIS ? LevelManager::THIS->GetSquare(col, row + 1, safe) : nullptr;
}

std::vector<Square*> Square::GetAllNeghbors() const {
    std::vector<Square*> out;
    for (Square* s : {GetNeighborBottom(), GetNeighborTop(), GetNeighborLeft(), GetNeighborRight()})
        if (s) out.push_back(s);
    return out;
}

void Square::SetCage(int cageHP_) {
    cageHP = cageHP_;
    // SetCage and each activation save the strength here, so later damage can be compared with the
    // value at that moment.
    OldcageHP = cageHP_;
    MirrorsChanged();
}

void Square::SetActiveCage(bool active, bool _justHighlighted) {
    if (type != SquareTypes::WIREBLOCK) return;
    justHighlighted = _justHighlighted;
    cageActive = active;
    if (active) OldcageHP = cageHP;
    MirrorsChanged();
}

void Square::Tint(float v) const {
    if (auto* r = GetComponent<fern::SpriteRenderer>()) r->color = fern::Color(v, v, v, r->color.a);
}

void Square::HighLight(bool on, float col_) {
    if (on) {
        Tint(col_);
        // A pulse already running is left alone and keeps the brightness it was started with.
        if (!engine().routines.IsRunning(pulse_)) {
            hightlighted = true;  // the pulse checks the flag before its first wait
            pulse_ = StartRoutine(AnimateHighlight(col_));
        }
    } else {
        // Stopped before the tint is reset, so a waiting pulse can't darken the cell again
        // afterwards.
        if (engine().routines.IsRunning(pulse_)) StopRoutine(pulse_);
        pulse_ = {};
        Tint(1);
    }
    hightlighted = on;
    if (type == SquareTypes::WIREBLOCK) {
        justHighlighted = false;
        cageActive = on;
        if (on) OldcageHP = cageHP;
        MirrorsChanged();
    }
}

fern::Routine Square::AnimateHighlight(float col_) {
    Tint(col_);
    while (hightlighted) {
        // With a brightness of 0.8 the cell alternates between 0.8 and 0.7 every 0.3 seconds. The
        // flag is read once per full cycle.
        co_await fern::WaitSeconds(0.3);
        Tint(col_);
        co_await fern::WaitSeconds(0.3);
        Tint(col_ - 0.1f);
    }
}

Item* Square::GenItem(bool falling) {
    LevelManager* lm = LevelManager::THIS;
    if (IsNone() || !lm) return nullptr;
    fern::GameObject* go = engine().resources.Instantiate(lm->itemTemplate, transform()->parent());
    if (!go) return nullptr;
    Item* piece = go->GetComponent<Item>();
    if (!piece) {
        engine().log.Error("the piece template has no Item");
        // The object was already created under the parent, so it is removed again rather than left
        // there without an Item.
        engine().Destroy(go);
        return nullptr;
    }
    go->transform()->localScale = fern::Vector3(0.9f, 0.9f, 0.9f);
    // Cell and piece refer to each other: this link and `item` below must agree.
    piece->square = this;
    fern::Vector3 at = transform()->position() + fern::Vector3(0, 0, -0.2f);
    if (falling) {
        at.y += 3;
        piece->justCreatedItem = true;
    }
    go->transform()->SetPosition(at);
    item = piece;
    return piece;
}

void Square::OnEnable() {
    square = this;
}

void Square::Update() {
    // Copied once and then paused, so canDamage shows the state at the start of the frame even if
    // the chain changes later in it.
    canDamage = cageActive;
    PauseHook(fern::FrameHook::Update, true);
}

void Square::LateUpdate() {
    // Compared before the copy makes the two equal. The counters are woken last, when
    // cageHPPreview already holds the value they show.
    const bool moved = cageHPPreview != cageHP;
    cageHPPreview = cageHP;
    PauseHook(fern::FrameHook::LateUpdate, true);
    if (moved) WakeCageCounters();
}

void Square::MirrorsChanged() {
    // Wakes only the hook whose mirror differs, so a call that changed nothing costs no frame
    // work.
    if (canDamage != cageActive) PauseHook(fern::FrameHook::Update, false);
    if (cageHPPreview != cageHP) PauseHook(fern::FrameHook::LateUpdate, false);
}

void Square::Register(fern::TypeRegistry& types) {
    types.Register<Square>("Square")
        .Field("type", &Square::type)
        .Field("row", &Square::row)
        .Field("col", &Square::col)
        .Field("cageHP", &Square::cageHP)
        .Field("boomTemplate", &Square::boomTemplate)
        .Field("iceTemplate", &Square::iceTemplate);
}

}  // namespace fizz
