/*
 * Carries out a bomb, shovel or energy boost on the board when its effect animation ends.
 * ShowEffect is only decoration; OnFinished reads the kind from the board's waiting boost, hands
 * the cell to Blast, Dig or Strike, starts the board's settling routine and destroys this object.
 * The three helpers change the board through the cells and pieces themselves, and CheckDamage
 * decides whether a piece may be destroyed.
 */
#include "game/match/BoostAnimation.h"

#include "engine/render/Render.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/common/SoundBase.h"
#include "game/match/BoostIcon.h"
#include "game/match/Item.h"

namespace fizz {

namespace {

// A null result leaves the flash without a parent when there is no board or game field.
fern::Transform* EffectParent(const LevelManager* lm) {
    return lm && lm->GameField ? lm->GameField->transform() : nullptr;
}

}  // namespace

void BoostAnimation::ShowEffect() {
    LevelManager* lm = LevelManager::THIS;
    fern::GameObject* firework =
        lm ? lm->CreateEffect("Prefabs/Effects/Firework", transform()->position()) : nullptr;
    // A firework exists only if lm did, so lm can be used below without another check.
    if (!firework) return;
    if (auto* ps = firework->GetComponent<fern::ParticleSystem>()) {
        const Square* cell = square.get();
        if (const Item* piece = cell ? cell->item.get() : nullptr)
            if (piece->COLOR >= 0 && piece->COLOR < static_cast<int>(lm->scoresColors.size()))
                ps->startColor = lm->scoresColors[static_cast<std::size_t>(piece->COLOR)];
        ps->Play();
    }
    // The firework is removed after one second, whether or not it had particles to colour.
    engine().Destroy(firework, 1.0);
}

void BoostAnimation::OnFinished(BoostType /*boostType*/) {
    LevelManager* lm = LevelManager::THIS;
    if (fern::GameObject* flash =
            engine().resources.Instantiate(appearingEffect, transform()->position(), EffectParent(lm)))
        engine().Destroy(flash, 2.0);
    if (lm) {
        const BoostIcon* waiting = lm->waitingBoost.get();
        // The kind is copied before the waiting boost is cleared, since the icon is not reachable
        // through the board afterwards.
        const BoostType kind = waiting ? waiting->type : BoostType::None;
        lm->waitingBoost = nullptr;
        if (Square* cell = square.get()) {
            if (kind == BoostType::Bomb) Blast(*cell);
            if (kind == BoostType::Shovel) Dig(*cell);
            if (kind == BoostType::Energy) Strike(*cell);
        }
        // The routine is started once the boost has changed the cells, and on the level manager
        // because this object is destroyed at the end of the method.
        lm->StartRoutine(lm->FindMatchDelay());
    }
    // The sound follows the object's name, not the boost kind: a name containing lowercase
    // "shovel" gets the shovel clip, anything else the explosion, energy included.
    if (SoundBase* sound = SoundBase::Instance)
        sound->PlaySound(gameObject()->name.find("shovel") != std::string::npos ? sound->shovel
                                                                                : sound->explosion);
    if (lm) lm->ClearHighlight(true);
    engine().Destroy(gameObject());
}

void BoostAnimation::Blast(Square& centre) {
    // The clamped neighbourhood visits an edge cell more than once: a cage or block there takes
    // a hit on every visit, a piece goes only once (its cell is empty after the first).
    for (Square* cell : LevelManager::THIS->GetSquaresAround(&centre)) {
        if (!cell) continue;
        // Colour bombs and ingredients survive the blast. For them, and for an empty cell, the
        // condition ends before CheckDamage is called, but an obstacle in the cell is still hit
        // below.
        Item* piece = cell->item.get();
        if (piece && piece->CurrentType != ItemsTypes::CHOCOBOMB &&
            piece->CurrentType != ItemsTypes::INGREDIENT && cell->CheckDamage(5))
            piece->DestroyItem(true, "destroy_package", false, false);
        if (cell->IsHaveDestroybleObstacle()) cell->DestroyBlock();
    }
}

void BoostAnimation::Dig(Square& cell) {
    // CheckDamage is called here even when the cell is empty; the piece is looked up only after it
    // agrees.
    if (cell.CheckDamage(5))
        if (Item* piece = cell.item.get()) piece->DestroyItem(false, "", false, true);
    if (cell.IsHaveDestroybleObstacle()) cell.DestroyBlock();
}

void BoostAnimation::Strike(Square& cell) {
    Item* piece = cell.item.get();
    if (!piece) {
        // The lines start from the cell itself: an invisible piece carries them.
        piece = cell.GenItem(false);
        if (!piece) return;
        if (fern::SpriteRenderer* sprite = piece->sprRenderer.get()) sprite->SetEnabled(false);
    }
    // Two line routines run on the piece, differing only in the second flag. They are started even
    // if CheckDamage then refuses to let the piece itself be destroyed.
    piece->StartRoutine(piece->DestroyStrippedCor(true, false));
    piece->StartRoutine(piece->DestroyStrippedCor(true, true));
    if (cell.CheckDamage(5)) piece->DestroyItem(false, "", false, true);
}

void BoostAnimation::Register(fern::TypeRegistry& types) {
    types.Register<BoostAnimation>("BoostAnimation")
        .Field("appearingEffect", &BoostAnimation::appearingEffect)
        .Method("ShowEffect", &BoostAnimation::ShowEffect)
        .Method("OnFinished", &BoostAnimation::OnFinished);
}

}  // namespace fizz
