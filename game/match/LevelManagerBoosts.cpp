// LevelManager: the armed boost and when stock is spent, the in-play buttons' lock, the
// pre-game boosts at the start of a level and the tap boosts used on a cell.
#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"
#include "game/match/BoostAnimation.h"
#include "game/progress/InitScript.h"

namespace fizz {

// Falling back to the empty icon lets callers read a type without first asking whether a boost is
// armed; the result can still be null if neither reference is set.
BoostIcon* LevelManager::ActivatedBoost() const {
    if (BoostIcon* armed = activatedBoost.get()) return armed;
    return emptyBoostIcon.get();
}

// A null value ends the current boost: in Playing one of its type is spent, in any other state it
// is dropped without touching the stock. Either way the buttons are unlocked.
void LevelManager::ActivatedBoost(BoostIcon* value) {
    if (!value) {
        if (BoostIcon* armed = activatedBoost.get(); armed && GameStatus == GameState::Playing)
            if (InitScript* store = InitScript::Instance) store->SpendBoost(armed->type);
        UnLockBoosts();
    }
    // Assigned before locking, because LockBoosts reads this field to leave the armed button
    // usable.
    activatedBoost = value;
    if (value) LockBoosts();
    if (BoostIcon* armed = activatedBoost.get();
        armed && (armed->type == BoostType::ExtraMoves || armed->type == BoostType::ExtraTime)) {
        // The amount follows the level's limit, not the boost's type: a limit of 12 moves becomes
        // 17, and any other limit of 40 becomes 70.
        Limit += limitType == LIMIT::MOVES ? 5 : 30;
        // These boosts need no cell, so they end at once. The nested call clears the field, so the
        // test above fails there and the recursion stops.
        ActivatedBoost(nullptr);
    }
}

void LevelManager::LockBoosts() {
    const BoostIcon* armed = activatedBoost.get();
    for (const auto& ref : InGameBoosts)
        if (BoostIcon* button = ref.get(); button && button != armed) button->LockBoost();
}

void LevelManager::UnLockBoosts() {
    for (const auto& ref : InGameBoosts)
        if (BoostIcon* button = ref.get()) button->UnLockBoost();
}

// Relies on the order of InGameBoosts: entry 0 is shown for a moves limit, entry 1 for any other.
void LevelManager::ShowLimitBoost() {
    const bool moves = limitType == LIMIT::MOVES;
    for (std::size_t i = 0; i < 2 && i < InGameBoosts.size(); ++i)
        if (BoostIcon* button = InGameBoosts[i].get()) button->gameObject()->SetActive(moves == (i == 0));
}

void LevelManager::SetPreBoosts() {
    InitScript* store = InitScript::Instance;
    bool mixing = false;
    if (BoostColorfullBomb > 0) {
        if (store) store->SpendBoost(BoostType::Colorful_bomb);
        // A failed effect leaves mixing false, so the last branch still starts play.
        mixing = CreateEffect("Prefabs/Effects/colorful_mix", fern::Vector3(0, -5, 0)) != nullptr;
        BoostColorfullBomb = 0;
    }
    if (BoostStriped > 0) {
        // One unit of stock is spent, however many pieces BoostStriped converts.
        if (store) store->SpendBoost(BoostType::Stripes);
        for (Item* piece : GetRandomItems(BoostStriped)) {
            piece->NextType = engine().random.Range(0, 2) == 0 ? ItemsTypes::VERTICAL_STRIPPED
                                                               : ItemsTypes::HORIZONTAL_STRIPPED;
            piece->ChangeType();
        }
        BoostStriped = 0;
        // Stripes start play even when the mix effect was made; with the mix alone the state is
        // left unchanged here.
        gameStatus(GameState::Playing);
    } else if (!mixing) {
        gameStatus(GameState::Playing);
    }
}

void LevelManager::UseArmedBoost(Square* square) {
    BoostIcon* armed = activatedBoost.get();
    if (!armed || !square) return;
    SoundBase* sound = SoundBase::Instance;
    const char* effect = nullptr;
    switch (armed->type) {
        case BoostType::Bomb:
            if (sound) sound->PlaySound(sound->boostBomb);
            effect = "Prefabs/Effects/bomb";
            break;
        case BoostType::Shovel:
            effect = "Prefabs/Effects/shovel";
            break;
        case BoostType::Energy:
            if (sound) sound->PlaySound(sound->boostBomb);
            effect = "Prefabs/Effects/energy";
            break;
        default:
            return;
    }
    DragBlocked(true);
    fern::GameObject* made = CreateEffect(effect, square->transform()->position());
    if (!made) {
        // Without its effect nothing would ever act and free the board: the boost stays armed.
        DragBlocked(false);
        return;
    }
    made->transform()->SetRotation(square->transform()->rotation());
    if (auto* sprite = made->GetComponentInChildren<fern::SpriteRenderer>(true)) sprite->sortingOrder = 5;
    if (auto* anim = made->GetComponent<BoostAnimation>()) anim->square = square;
    // Noted before the next call, which clears activatedBoost. The stock is spent only there,
    // after the effect exists, so a failed effect costs nothing.
    waitingBoost = armed;
    ActivatedBoost(nullptr);
}

fern::GameObject* LevelManager::CreateEffect(std::string_view path, fern::Vector3 position) {
    auto prefab = engine().resources.LoadPrefab(path);
    if (!prefab.ok()) {
        engine().log.Error(prefab.error().message);
        return nullptr;
    }
    auto made = engine().resources.Instantiate(**prefab, GameField ? GameField->transform() : nullptr);
    if (!made.ok()) {
        engine().log.Error(made.error().message);
        return nullptr;
    }
    (*made)->transform()->SetPosition(position);
    return *made;
}

}  // namespace fizz
