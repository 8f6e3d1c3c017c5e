// LevelManager: the board-wide special effects — colour conversion, the double colour bomb
// sweep, the colour mix, the board wipe — and the explosion pool and line flash they use.
#include "engine/anim/Animation.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

namespace fizz {

namespace {

// Retypes, recolours or clears many pieces at once and supplies the short-lived visuals that go
// with it. Pieces are gathered into a list before they are changed, and the double sweep and the
// recolouring run as routines that spread the work over time. Retyping to NONE also queues pieces
// in destroyAnyway, which FallingDown walks, and one half of the double sweep starts that routine
// itself. Explosion objects are reused, with the sprite's enabled flag as the mark of being taken,
// while line flashes are created and destroyed each time.
bool IsStriped(ItemsTypes t) {
    return t == ItemsTypes::HORIZONTAL_STRIPPED || t == ItemsTypes::VERTICAL_STRIPPED;
}

// Hands back a list of its own, so callers can retype or destroy pieces while looping over it.
std::vector<Item*> TaggedPieces(const fern::Engine& engine) {
    std::vector<Item*> out;
    for (fern::GameObject* go : engine.FindGameObjectsWithTag("Item"))
        if (Item* piece = go->GetComponent<Item>()) out.push_back(piece);
    return out;
}

fern::SpriteRenderer* SpriteOf(fern::GameObject* obj) {
    return obj ? obj->GetComponent<fern::SpriteRenderer>() : nullptr;
}

}  // namespace

void LevelManager::SetTypeByColor(int p, ItemsTypes nextType) {
    for (Item* piece : TaggedPieces(engine())) {
        if (piece->COLOR != p) continue;
        // The direction is drawn for each piece, so asking for either stripe gives a mix of both.
        if (IsStriped(nextType))
            piece->NextType = engine().random.Range(0, 2) == 0 ? ItemsTypes::VERTICAL_STRIPPED
                                                               : ItemsTypes::HORIZONTAL_STRIPPED;
        else
            piece->NextType = nextType;
        piece->ChangeType();
        // FallingDown passes over queued pieces whose NextType is not NONE, so only this case is
        // worth queueing.
        if (nextType == ItemsTypes::NONE) destroyAnyway.push_back(piece);
    }
}

void LevelManager::DestroyDoubleBomb(int col) {
    StartRoutine(DestroyDoubleBombCor(col));
    StartRoutine(DestroyDoubleBombCorBack(col));
}

fern::Routine LevelManager::DestroyDoubleBombCor(int col) {
    // Starts on column col itself, while the backward routine starts at col - 1, so no column is
    // swept by both.
    for (int i = col; i <= maxCols - 1; ++i) {
        for (Item* piece : GetColumn(i))
            if (piece) piece->DestroyItem(true, "", false, false);
        co_await fern::WaitSeconds(0.3);
    }
    // The side with more columns to clear hands over to the resolution routine.
    if (col <= maxCols - 1 - col) StartRoutine(FallingDown());
}

fern::Routine LevelManager::DestroyDoubleBombCorBack(int col) {
    for (int i = col - 1; i >= 0; --i) {
        for (Item* piece : GetColumn(i))
            if (piece) piece->DestroyItem(true, "", false, false);
        co_await fern::WaitSeconds(0.3);
    }
    // Exact opposite of the test in DestroyDoubleBombCor, so one resolution starts per sweep. With
    // 9 columns, col 4 leaves 5 columns to the right half and 4 here, and the right half starts
    // it; col 5 leaves 4 and 5, and this one does.
    if (maxCols - 1 - col < col) StartRoutine(FallingDown());
}

void LevelManager::SetColorToRandomItems() {
    StartRoutine(SetColorToRandomItemsCor());
}

fern::Routine LevelManager::SetColorToRandomItemsCor() {
    const int p = engine().random.Range(0, colorLimit);
    std::vector<fern::Ref<Item>> chosen;
    // A third, rounded down: 20 pieces give 6, fewer than 3 give none. Refs are kept because a
    // piece can disappear during the waits below.
    for (Item* piece : GetRandomItems(static_cast<int>(GetItems().size()) / 3))
        chosen.emplace_back(piece);
    for (const fern::Ref<Item>& ref : chosen) {
        co_await fern::WaitSeconds(0.01);
        Item* piece = ref.get();
        if (!piece) continue;
        piece->SetColor(p);
        if (auto* a = piece->GetComponent<fern::Animator>()) a->SetTrigger("appear");
    }
}

void LevelManager::DestroyItems(bool withoutEffects) {
    for (Item* piece : TaggedPieces(engine())) {
        if (piece->CurrentType == ItemsTypes::INGREDIENT) continue;
        if (withoutEffects)
            piece->SmoothDestroy();
        else
            piece->DestroyItem(false, "", false, false);
    }
}

fern::GameObject* LevelManager::GetExplFromPool() {
    for (const fern::Ref<fern::GameObject>& ref : itemExplPool) {
        fern::GameObject* obj = ref.get();
        fern::SpriteRenderer* sprite = SpriteOf(obj);
        // A free object is hidden: its sprite is off, or the whole object is put away.
        if (!sprite || (obj->activeInHierarchy() && sprite->enabled())) continue;
        if (!obj->activeSelf()) obj->SetActive(true);
        // Showing the sprite also reserves the object: another call passes over it until
        // HideDelayed switches the sprite off.
        sprite->SetEnabled(true);
        StartRoutine(HideDelayed(obj));
        return obj;
    }
    return nullptr;
}

fern::Routine LevelManager::HideDelayed(fern::Ref<fern::GameObject> obj) {
    co_await fern::WaitSeconds(1.0);
    fern::GameObject* go = obj.get();
    if (!go) co_return;
    if (auto* a = go->GetComponent<fern::Animator>()) {
        a->SetTrigger("stop");
        a->SetInteger("color", 10);
    }
    // The object itself stays active; the disabled sprite alone makes it free for GetExplFromPool
    // again.
    if (fern::SpriteRenderer* sprite = SpriteOf(go)) sprite->SetEnabled(false);
}

void LevelManager::StrippedShow(fern::GameObject* obj, bool horrizontal) {
    if (!obj) return;
    fern::Transform* parent = GameField ? GameField->transform() : nullptr;
    fern::GameObject* flash =
        engine().resources.Instantiate(stripesEffect, obj->transform()->position(), parent);
    if (!flash) return;
    if (!horrizontal) flash->transform()->SetRotation(90);
    engine().Destroy(flash, 1.0);
}

}  // namespace fizz
