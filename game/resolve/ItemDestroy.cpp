// Item: the destruction sequence and the special effects a piece sets off when it goes.
#include <array>
#include <cmath>

#include "engine/anim/Animation.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/common/SoundBase.h"
#include "game/match/Item.h"
#include "game/resolve/ItemAnimEvents.h"

namespace fizz {

namespace {

// The anim field wins; the component on the piece's own object is the fallback. Null means there
// is no animator, and Trigger then does nothing.
fern::Animator* AnimatorOf(const Item& piece) {
    if (fern::Animator* a = piece.anim.get()) return a;
    return piece.GetComponent<fern::Animator>();
}

void Trigger(const Item& piece, std::string_view name) {
    if (fern::Animator* a = AnimatorOf(piece)) a->SetTrigger(name);
}

bool IsStriped(ItemsTypes t) {
    return t == ItemsTypes::HORIZONTAL_STRIPPED || t == ItemsTypes::VERTICAL_STRIPPED;
}

// The tile of the petal sheet that matches a piece colour.
int ParticleTile(int color) {
    // Indexed by colour: colour 2 gives tile 4. A colour outside 0 to 5 falls back to tile 0,
    // which is also the tile of colour 4.
    constexpr std::array<int, 6> tiles{3, 2, 4, 1, 0, 5};
    return color >= 0 && color < static_cast<int>(tiles.size()) ? tiles[static_cast<std::size_t>(color)] : 0;
}

// Effects live with the board, so leaving the level takes them away too.
fern::Transform* EffectParent(const LevelManager* lm) {
    // Null when there is no board or it has no field.
    return lm && lm->GameField ? lm->GameField->transform() : nullptr;
}

// A detached object plays its one-shot clip, whichever player it carries.
void PlayClip(fern::GameObject& go, std::string_view name) {
    if (auto* a = go.GetComponent<fern::Animation>())
        a->Play(name);
    else if (auto* a2 = go.GetComponent<fern::Animator>())
        a2->Play(name);
}

}  // namespace

// Starts the exit at most once at a time. The destroying flag is set before the routine begins, so
// a further call, such as one from a crossing line or a neighbouring package, returns at once;
// this is what ends chains of pieces that hit each other.
void Item::DestroyItem(bool showScore, const std::string& /*anim_name*/, bool /*explEffect*/, bool directly) {
    if (destroying || !gameObject()->activeInHierarchy()) return;
    destroying = true;
    // The cell counts as empty for gravity and refill while the piece still plays its exit.
    if (Square* cell = square.get(); cell && cell->item.get() == this) cell->item = nullptr;
    StartRoutine(DestroyCor(showScore, directly));
}

// Runs the exit in order: animation and cage test, time bonus, score and goals, the wait for the
// explosion, the block of the cell, the piece's special effect, and last a successor if NextType
// asks for one.
fern::Routine Item::DestroyCor(bool showScore, bool directly) {
    Trigger(*this, "IdleStop");
    if (IsStriped(CurrentType)) {
        Trigger(*this, "destroy");
    } else if (CurrentType == ItemsTypes::PACKAGE) {
        Trigger(*this, "destroy");
        co_await fern::WaitSeconds(0.1);
        ShowFirework();
    }

    // Ingredients and chocobombs skip both the cage test and the explosion.
    if (CurrentType != ItemsTypes::INGREDIENT && CurrentType != ItemsTypes::CHOCOBOMB) {
        Square* cell = square.get();
        if (cell && cell->type == SquareTypes::WIREBLOCK && cell->cageHP > 0) {
            // The cage holds: the piece stays where it is and nothing is counted.
            destroying = false;
            // Reverses the release made in DestroyItem, so that cell and piece point at each other
            // again and a later hit can start over.
            cell->item = this;
            co_return;
        }
        Trigger(*this, "destroy");
        ShowExplosion();
    }

    LevelManager* lm = LevelManager::THIS;
    if (lm && lm->limitType == LIMIT::TIME) {
        if (fern::Transform* marker = transform()->Find("5sec")) {
            // The marker is moved to the piece's parent because it has to outlive the piece: its
            // clip plays for up to a second after this.
            marker->SetParent(transform()->parent());
            PlayClip(*marker->gameObject(), "5secfly");
            engine().Destroy(marker->gameObject(), 1.0);
            // The bonus counts only while the level is being played; in other states the marker
            // still flies.
            if (lm->gameStatus() == GameState::Playing) lm->Limit += 5;
        }
    }
    if (showScore && lm) lm->PopupScore(lm->scoreForItem, transform()->position(), COLOR);
    if (lm) lm->CheckCollectedTarget(gameObject());

    // Only a plain piece waits. The flag is set through SetAnimationDestroyingFinished when the
    // explosion ends, or at once by ShowExplosion when it could not get an explosion; without that
    // second way the loop would never end.
    if (CurrentType == ItemsTypes::NONE)
        while (!animationFinished)
            co_await fern::WaitFixedStep();

    if (Square* cell = square.get()) cell->DestroyBlock();

    // With directly set, a striped piece clears its own line as it goes. The DestroyItem call at
    // the end of that routine finds destroying already set and adds nothing.
    if (directly && IsStriped(CurrentType))
        StartRoutine(DestroyStrippedCor(false, CurrentType == ItemsTypes::HORIZONTAL_STRIPPED));

    // Fetched again, since the board may have changed or gone during the waits above.
    lm = LevelManager::THIS;
    if (CurrentType == ItemsTypes::PACKAGE) {
        DestroyPackage();
    } else if (CurrentType == ItemsTypes::CHOCOBOMB && lm &&
               lm->gameStatus() == GameState::PreWinAnimations) {
        // With no plain piece left the bomb has no partner and simply goes.
        const std::vector<Item*> partner = lm->GetRandomItems(1);
        // The partner's type decides the effect. CheckChocoBomb ends by destroying this piece,
        // which is ignored here because its exit is already running.
        if (!partner.empty()) CheckChocoBomb(this, partner.front());
    }

    // A piece with a NextType leaves a successor in its cell: a generated piece takes over the
    // type and the colour, then ChangeType is called on it.
    if (NextType != ItemsTypes::NONE) {
        // The cell may have been refilled meanwhile; a second piece must never share it.
        Square* cell = square.get();
        if (cell && !cell->item) {
            if (Item* fresh = cell->GenItem(true)) {
                fresh->NextType = NextType;
                fresh->SetColor(COLOR);
                fresh->ChangeType();
            }
        }
    }

    if (destroying) engine().Destroy(gameObject());
}

// Borrows an explosion from the pool and lends it to this piece through events->item. That link is
// the way back: when the animation ends, ItemAnimEvents reports to the piece stored there, and
// DestroyCor stops waiting.
void Item::ShowExplosion() {
    LevelManager* lm = LevelManager::THIS;
    fern::GameObject* expl = lm ? lm->GetExplFromPool() : nullptr;
    auto* events = expl ? expl->GetComponent<ItemAnimEvents>() : nullptr;
    auto* exploder = expl ? expl->GetComponent<fern::Animator>() : nullptr;
    if (!expl || !events || !exploder) {
        // Nothing will report the end of an explosion, so the exit counts as played now.
        animationFinished = true;
        return;
    }
    const fern::Vector3 at = transform()->position();
    events->item = this;
    expl->transform()->localScale = fern::Vector3::one();
    expl->transform()->SetPosition(at);
    if (fern::GameObject* burst = engine().resources.Instantiate(events->particals, at, EffectParent(lm))) {
        if (auto* ps = burst->GetComponent<fern::ParticleSystem>()) {
            ps->sheetFrame = ParticleTile(COLOR);
            ps->Play();
        }
        // The burst is a separate instance and not part of the pooled object, so it needs its own
        // removal.
        engine().Destroy(burst, 2.0);
    }
    // Quarter turns only: a software renderer copies a sprite turned by a right angle as fast as
    // an unturned one but draws any other angle as triangles at many times the cost, and four
    // turns of a starburst look as varied as any.
    expl->transform()->SetRotation(90.0f * std::floor(engine().cosmetic.Range(0.0f, 360.0f) / 90.0f));
    exploder->SetInteger("color", COLOR);
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySoundsRandom(sound->pops);
}

// A prefab that cannot be loaded or instantiated is logged, and the piece's exit goes on without
// the firework.
void Item::ShowFirework() {
    LevelManager* lm = LevelManager::THIS;
    auto prefab = engine().resources.LoadPrefab("Prefabs/Effects/Firework");
    if (!prefab.ok()) {
        engine().log.Error(prefab.error().message);
        return;
    }
    auto made = engine().resources.Instantiate(**prefab, EffectParent(lm));
    if (!made.ok()) {
        engine().log.Error(made.error().message);
        return;
    }
    fern::GameObject* firework = *made;
    firework->transform()->SetPosition(transform()->position());
    if (auto* ps = firework->GetComponent<fern::ParticleSystem>()) {
        // A colour with no entry in scoresColors leaves the start colour of the prefab.
        if (lm && COLOR >= 0 && COLOR < static_cast<int>(lm->scoresColors.size()))
            ps->startColor = lm->scoresColors[static_cast<std::size_t>(COLOR)];
        ps->Play();
    }
    engine().Destroy(firework, 1.0);
}

// With boost the line is cleared but this piece stays, because the routine then skips its closing
// DestroyItem.
void Item::DestroyHorizontal(bool boost) {
    StartRoutine(DestroyStrippedCor(boost, true));
}

void Item::DestroyVertical(bool boost) {
    StartRoutine(DestroyStrippedCor(boost, false));
}

// Clears the row or the column of this piece, passing over the piece itself. A striped piece that
// is hit gets extraChecked before its own line starts, so lines that cross each other do not set
// one another off without end.
fern::Routine Item::DestroyStrippedCor(bool boost, bool horrizontal) {
    LevelManager* lm = LevelManager::THIS;
    if (SoundBase* sound = SoundBase::Instance) sound->PlayLimitSound(sound->strippedExplosion);
    if (lm) lm->StrippedShow(gameObject(), horrizontal);
    const Square* own = square.get();
    if (lm && own) {
        const std::vector<Square*> line =
            horrizontal ? lm->GetRowSquare(own->row) : lm->GetColumnSquare(own->col);
        for (Square* cell : line) {
            if (!cell) continue;
            Item* other = cell->item.get();
            if (other == this) continue;
            if (!other) {
                // A cell without a piece is hit only if it is one of these three types; other
                // empty cells are passed over.
                if (cell->type == SquareTypes::BLOCK || cell->type == SquareTypes::SOLIDBLOCK ||
                    cell->type == SquareTypes::THRIVING)
                    cell->DestroyBlock();
                continue;
            }
            // These two are left standing, and the line goes on behind them.
            if (other->CurrentType == ItemsTypes::INGREDIENT || other->CurrentType == ItemsTypes::CHOCOBOMB)
                continue;
            // CheckDamage comes first in the test, so it is called for the cell even when another
            // line has already marked the piece.
            if (!cell->CheckDamage(5) || other->extraChecked) continue;
            if (other->CurrentType == ItemsTypes::HORIZONTAL_STRIPPED) {
                other->extraChecked = true;
                // A striped piece that is hit fires across its own type: a HORIZONTAL_STRIPPED one
                // is passed false and clears its column, a VERTICAL_STRIPPED one is passed true
                // and clears its row.
                other->StartRoutine(other->DestroyStrippedCor(false, false));
            } else if (other->CurrentType == ItemsTypes::VERTICAL_STRIPPED) {
                other->extraChecked = true;
                other->StartRoutine(other->DestroyStrippedCor(false, true));
            } else {
                other->DestroyItem(true, "", false, true);
            }
        }
    }
    co_await fern::WaitFixedStep();
    // The piece goes one fixed step after its line. If its exit is already under way, this call
    // returns at once.
    if (!boost) DestroyItem(true, "", false, true);
}

void Item::DestroyPackage() {
    LevelManager* lm = LevelManager::THIS;
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->destroyPackage);
    if (lm)
        if (const Square* own = square.get())
            for (Item* around : lm->GetItemsAround(own)) {
                if (!around || around->CurrentType == ItemsTypes::CHOCOBOMB ||
                    around->CurrentType == ItemsTypes::INGREDIENT)
                    continue;
                // The last argument is false, so a striped neighbour goes without clearing its
                // line. A neighbouring package still goes off, since that does not depend on the
                // argument.
                around->DestroyItem(true, "", false, false);
            }
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->explosion);
    // The type is made plain first, so that an exit started by the next call does not set the
    // package off again. When DestroyCor made this call, destroying is already set and the next
    // line does nothing.
    CurrentType = ItemsTypes::NONE;
    DestroyItem(true, "", false, false);
}

// The order of the arguments matters: item1 must be the chocobomb, or nothing happens. A plain
// item2 has its colour destroyed, a striped or package one hands its colour to SetTypeByColor, and
// a second chocobomb leads to DestroyDoubleBomb with the column of item1. The bomb itself then
// goes without a score.
void Item::CheckChocoBomb(Item* item1, Item* item2) {
    if (!item1 || !item2) return;
    if (item1->CurrentType == ItemsTypes::INGREDIENT || item2->CurrentType == ItemsTypes::INGREDIENT ||
        item1->CurrentType != ItemsTypes::CHOCOBOMB)
        return;
    LevelManager* lm = LevelManager::THIS;
    switch (item2->CurrentType) {
        case ItemsTypes::NONE:
            DestroyColor(item2->COLOR);
            break;
        case ItemsTypes::VERTICAL_STRIPPED:
        case ItemsTypes::HORIZONTAL_STRIPPED:
            // Both stripe directions ask for the horizontal type.
            if (lm) lm->SetTypeByColor(item2->COLOR, ItemsTypes::HORIZONTAL_STRIPPED);
            break;
        case ItemsTypes::PACKAGE:
            if (lm) lm->SetTypeByColor(item2->COLOR, ItemsTypes::PACKAGE);
            break;
        case ItemsTypes::CHOCOBOMB:
            if (lm)
                if (const Square* cell = item1->square.get()) lm->DestroyDoubleBomb(cell->col);
            break;
        default:
            break;
    }
    item1->DestroyItem(false, "", false, false);
}

// Goes by colour alone and not by type, over the tagged pieces of the whole scene. Those already
// in their exit ignore the call, and striped ones do not clear their lines because directly is
// false.
void Item::DestroyColor(int p) {
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->colorBombExpl);
    for (fern::GameObject* go : engine().FindGameObjectsWithTag("Item"))
        if (Item* piece = go->GetComponent<Item>(); piece && piece->COLOR == p)
            piece->DestroyItem(true, "", false, false);
}

// The quiet way out, with no score, explosion or hit on the cell's block. It does not start twice,
// nor on top of a running destruction.
void Item::SmoothDestroy() {
    if (leaving_ || destroying || !gameObject()->activeInHierarchy()) return;
    StartRoutine(SmoothDestroyCor());
}

fern::Routine Item::SmoothDestroyCor() {
    leaving_ = true;
    // The cell is released before the wait, so it can take a new piece during the second this one
    // needs to fade. The test keeps a piece that no longer owns the cell from clearing another's
    // link.
    if (Square* cell = square.get(); cell && cell->item.get() == this) cell->item = nullptr;
    // A fading piece stands where a new one already stands; the pointer must find the new one.
    if (auto* collider = GetComponent<fern::Collider2D>()) collider->SetEnabled(false);
    Trigger(*this, "disAppear");
    co_await fern::WaitSeconds(1.0);
    engine().Destroy(gameObject());
}

void Item::PlayDestroyAnimation(const std::string& anim_name) {
    Trigger(*this, anim_name);
}

// Ends the wait of a plain piece in DestroyCor and raises the board's itemsHided flag.
// ShowExplosion sets only animationFinished when it has no explosion to show.
void Item::SetAnimationDestroyingFinished() {
    animationFinished = true;
    if (LevelManager* lm = LevelManager::THIS) lm->itemsHided = true;
}

}  // namespace fizz
