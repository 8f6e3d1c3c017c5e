// Square: hits on layers and cages, the break-away of a layer, and the drop of a cell's piece.
#include <algorithm>

#include "engine/anim/Animation.h"
#include "engine/anim/Tween.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/common/SoundBase.h"
#include "game/match/Item.h"

namespace fizz {

namespace {

// Kinds that occupy the cell itself, so they break when a cell beside them is hit. A cell of such
// a kind does not pass the hit on.
bool FillsCell(SquareTypes t) {
    return t == SquareTypes::SOLIDBLOCK || t == SquareTypes::THRIVING;
}

// The kind a layer object names through its own cell record.
SquareTypes LayerType(const fern::GameObject* layer) {
    // A null layer, or one without a Square component, counts as EMPTY.
    const Square* record = layer ? layer->GetComponent<Square>() : nullptr;
    return record ? record->type : SquareTypes::EMPTY;
}

fern::Transform* EffectParent(const LevelManager* lm) {
    return lm && lm->GameField ? lm->GameField->transform() : nullptr;
}

// A layer other than a block layer spins and flies off under simple physics.
void FlyOff(fern::GameObject& layer) {
    // The Animator is preferred, and the Animation component is tried when there is none. A layer
    // with neither still flies, without the spin.
    if (auto* a = layer.GetComponent<fern::Animator>())
        a->Play("BrickRotate");
    else if (auto* a2 = layer.GetComponent<fern::Animation>())
        a2->Play("BrickRotate");
    if (auto* r = layer.GetComponent<fern::SpriteRenderer>()) r->sortingOrder = 4;
    auto* body = layer.GetComponent<fern::Rigidbody2D>();
    // A body the layer already carries is reused, so one is added just when it is missing.
    if (!body) body = layer.AddComponent<fern::Rigidbody2D>();
    fern::Random& random = layer.engine().cosmetic;
    const float x = random.insideUnitCircle().x * static_cast<float>(random.Range(30, 200));
    const float y = static_cast<float>(random.Range(100, 150));
    body->AddRelativeForce({x, y});
}

}  // namespace

// Breaks the top layer of this cell. When the cell is not itself a filling block, the filling
// blocks around it are hit first, even if this cell has no layer. Those neighbours fail the same
// test in their own call, so the recursion ends after one step.
void Square::DestroyBlock() {
    if (type == SquareTypes::UNDESTROYABLE) return;
    if (!FillsCell(type))
        for (Square* next : GetAllNeghbors())
            if (FillsCell(next->type)) next->DestroyBlock();
    // Entries whose object is already gone are dropped, so that back() below is a live layer.
    while (!block.empty() && !block.back())
        block.pop_back();
    if (block.empty()) return;

    LevelManager* lm = LevelManager::THIS;
    fern::GameObject* layer = block.back().get();
    const fern::Vector3 at = transform()->position();
    switch (type) {
        case SquareTypes::BLOCK:
            if (lm) {
                lm->CheckCollectedTarget(layer);
                lm->PopupScore(lm->scoreForBlock, at, 0);
                --lm->TargetBlocks;
            }
            // The layer is hidden at once, while its object stays until the delayed Destroy below.
            if (auto* r = layer->GetComponent<fern::SpriteRenderer>()) r->SetEnabled(false);
            break;
        case SquareTypes::WIREBLOCK:
            // A cage with hit points left keeps its layer and scores nothing. CheckDamage is what
            // lowers cageHP towards zero.
            if (cageHP > 0) return;
            if (lm) {
                --lm->TargetCages;
                lm->PopupScore(lm->scoreForWireBlock, at, 0);
            }
            break;
        case SquareTypes::SOLIDBLOCK:
            if (lm) lm->PopupScore(lm->scoreForSolidBlock, at, 0);
            break;
        case SquareTypes::THRIVING:
            if (lm) lm->PopupScore(lm->scoreForThrivingBlock, at, 0);
            break;
        default:
            // Other kinds leave before the pop, so their layer and type stay.
            return;
    }

    if (type != SquareTypes::BLOCK) {
        if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->block_destroy);
        if (type == SquareTypes::THRIVING) {
            layer->SetActive(false);
            if (fern::GameObject* boom = engine().resources.Instantiate(boomTemplate, at, EffectParent(lm)))
                engine().Destroy(boom, 1.0);
        } else {
            FlyOff(*layer);
        }
    }
    engine().Destroy(layer, 1.5);
    block.pop_back();
    // The layer underneath decides what the cell becomes, so this must follow the pop.
    type = block.empty() ? SquareTypes::EMPTY : LayerType(block.back().get());
}

// Returns true when no cage holds the cell or when this damage uses up its hit points. With cageHP
// 3, damage 2 leaves 1 and returns false, and damage 5 leaves 0 and returns true. The layer itself
// stays until DestroyBlock.
bool Square::CheckDamage(int damage) {
    if (type != SquareTypes::WIREBLOCK || cageHP < 0) return true;
    // The early return above keeps cageHP at zero or more, which std::clamp needs for a valid
    // range.
    const int will = std::clamp(cageHP - damage, 0, cageHP);
    OldcageHP = cageHP;
    BurstIceParticles();
    cageHP = std::max(OldcageHP - damage, 0);
    MirrorsChanged();
    return will == 0;
}

// The damage is the number of entries in destroyAnyway plus the extra, so 4 entries and an extra 1
// deal 5. This changes the cage and is no mere query: each call takes hit points again.
bool Square::IsCageGoingToBroke(int extraDamage) {
    const LevelManager* lm = LevelManager::THIS;
    const int chain = lm ? static_cast<int>(lm->destroyAnyway.size()) : 0;
    cageActive = false;
    MirrorsChanged();
    return CheckDamage(chain + extraDamage);
}

void Square::BurstIceParticles() {
    const LevelManager* lm = LevelManager::THIS;
    if (!block.empty())
        if (fern::GameObject* cage = block.back().get())
            engine().Module<fern::Tweens>().Shake(cage, fern::Vector3(0.3f, 0.3f, 0), 0.2f);
    if (fern::GameObject* hit =
            engine().resources.Instantiate(iceTemplate, transform()->position(), EffectParent(lm)))
        engine().Destroy(hit, 1.0);
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->iceCrack);
}

// Returns true once the piece has been handed to CheckNeedToFall, and false when it has to stay.
bool Square::FallOut() {
    const LevelManager* lm = LevelManager::THIS;
    Item* piece = item.get();
    if (!lm || !piece || type == SquareTypes::WIREBLOCK) return false;
    Square* target = GetNeighborBottom(false);
    if (!target) return false;
    if (target->IsNone()) {
        // Through the gaps to the next cell of the column that exists.
        target = nullptr;
        // Rows grow downwards and row + 1 was just found to be a gap, so the search starts at row
        // + 2. From row 3 with gaps at 4 and 5, the target is row 6.
        for (int r = row + 2; r < lm->maxRows && !target; ++r)
            if (Square* s = lm->GetSquare(col, r); s && !s->IsNone()) target = s;
        if (!target) return false;
    }
    if (!target->CanFallInto() || target->item) return false;
    piece->CheckNeedToFall(target);
    return true;
}

}  // namespace fizz
