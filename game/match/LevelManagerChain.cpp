// LevelManager: the per-frame chain input (back key, the line, drawing and release) and the
// board-wide highlight clearing used by the boosts.
#include <algorithm>
#include <cmath>

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"
#include "game/match/HighlightManager.h"

namespace fizz {

namespace {

// Distance between two cells as (col, row) vectors: 1 or √2 for the eight neighbours.
float CellDistance(const Square* a, const Square* b) {
    if (!a || !b) return 1e9f;
    const float dc = static_cast<float>(a->col - b->col), dr = static_cast<float>(a->row - b->row);
    return std::sqrt(dc * dc + dr * dr);
}

bool IsStriped(ItemsTypes t) {
    return t == ItemsTypes::HORIZONTAL_STRIPPED || t == ItemsTypes::VERTICAL_STRIPPED;
}

bool IsTapBoost(const BoostIcon* armed) {
    const BoostType t = armed ? armed->type : BoostType::None;
    return t == BoostType::Bomb || t == BoostType::Shovel || t == BoostType::Energy;
}

// A period of 0 (a scene that sets extraItemEvery to cancel the cage shift) lights nothing.
bool OnPeriod(std::size_t length, float period) {
    return period != 0 && std::fmod(static_cast<float>(length), period) == 0;
}

}  // namespace

void LevelManager::Update() {
    const fern::Input& in = engine().input;
    // While a popup is up the back key is the popup's.
    if (in.GetKeyUp(fern::KeyCode::Escape) && !AnyPopupShown()) {
        if (GameStatus == GameState::Playing)
            ShowGlobalPopup("MenuPause");
        else if (GameStatus == GameState::Map)
            engine().Quit();
    }
    DrawLine();
    if (GameStatus != GameState::Playing) return;
    const fern::Camera* cam = fern::Camera::main(engine());
    if (!cam) return;
    const fern::Vector3 world = cam->ScreenToWorldPoint(in.mousePosition());
    if (in.GetMouseButton())
        DrawStep(world);
    else if (in.GetMouseButtonUp())
        ReleaseStep(world);
}

void LevelManager::DrawLine() {
    Line* l = line.get();
    if (!l) return;
    // Pieces cleared while the chain is still listed leave no segment behind.
    const auto existing = std::count_if(destroyAnyway.begin(), destroyAnyway.end(),
                                        [](const fern::Ref<Item>& it) { return static_cast<bool>(it); });
    l->SetVertexCount(static_cast<int>(existing));
    int k = 0;
    for (const auto& it : destroyAnyway)
        if (Item* piece = it.get()) l->AddPoint(piece->transform()->position(), k++);
}

void LevelManager::DrawStep(fern::Vector3 world) {
    // A press the interface takes (the promo offer's shop over a new player's first board, a
    // popup's button) is not play: the first level's tutorial stays until the board is touched.
    if (!engine().Module<fern::UiSystem>().IsPointerOverGameObject()) OnStartPlay.Emit();
    fern::Collider2D* hit = engine().physics.OverlapPoint({world.x, world.y}, engine().GetMask({"Item"}));
    if (!hit) return;
    Item* piece = hit->gameObject()->GetComponentInParent<Item>();
    if (!piece) return;
    if (piece->CurrentType == ItemsTypes::INGREDIENT || IsTapBoost(ActivatedBoost())) return;
    if (selectedColor != -1 && selectedColor != piece->COLOR) return;
    if (extraCageAddItem < 0) extraCageAddItem = 0;
    selectedColor = piece->COLOR;
    if (dragBlocked || GameStatus != GameState::Playing) return;

    const std::size_t n = destroyAnyway.size();
    Item* head = n > 0 ? destroyAnyway.back().get() : nullptr;
    Square* cell = piece->square.get();
    if (n >= 2) offset = CellDistance(head ? head->square.get() : nullptr, cell);

    const auto at = std::find_if(destroyAnyway.begin(), destroyAnyway.end(),
                                 [piece](const fern::Ref<Item>& it) { return it.get() == piece; });
    const bool inChain = at != destroyAnyway.end();
    if (inChain || offset >= 2.0f) {
        if (!inChain) return;
        if (OnPeriod(n, extraItemEvery + static_cast<float>(extraCageAddItem)) && cell && cell->cageHP >= 1)
            --extraCageAddItem;
        if (n < 2) return;
        if (destroyAnyway[n - 2].get() == piece && head) {
            // Back one step: the head leaves the chain.
            if (IsStriped(head->CurrentType)) {
                auto kind = std::find(gatheredTypes.begin(), gatheredTypes.end(), head->CurrentType);
                if (kind != gatheredTypes.end()) gatheredTypes.erase(kind);
            }
            head->SleepItem();
            if (Square* headCell = head->square.get()) headCell->SetActiveCage(false, false);
            HighlightManager::DeselectItem(head, piece);
            destroyAnyway.pop_back();
        }
        return;
    }

    if (n >= 1) {
        offset = CellDistance(head ? head->square.get() : nullptr, cell);
        if (offset >= 2.0f) {
            offset = 0;
            return;
        }
    }

    destroyAnyway.emplace_back(piece);
    const std::size_t length = destroyAnyway.size();
    if (SoundBase* sound = SoundBase::Instance) {
        const std::size_t entry = std::min<std::size_t>(length - 1, 9);
        if (entry < sound->selecting.size()) sound->PlaySound(sound->selecting[entry]);
    }
    if (OnPeriod(length, extraItemEvery + static_cast<float>(extraCageAddItem))) {
        // A caged piece cannot carry the light: it passes to the next piece.
        if (cell && cell->cageHP >= 1)
            ++extraCageAddItem;
        else
            piece->SetLight();
    }
    if (IsStriped(piece->CurrentType)) gatheredTypes.push_back(piece->CurrentType);
    HighlightManager::SelectItem(piece);
    if (cell) cell->SetActiveCage(true, false);
    piece->AwakeItem();
}

void LevelManager::ReleaseStep(fern::Vector3 world) {
    // A release on a popup's button (the boost shop opened over the board) is not a tap on the
    // cell beneath it.
    const bool onInterface = engine().Module<fern::UiSystem>().IsPointerOverGameObject();
    if (fern::Collider2D* hit =
            onInterface ? nullptr
                        : engine().physics.OverlapPoint({world.x, world.y}, engine().GetMask({"Default"})))
        if (Square* cell = hit->gameObject()->GetComponentInParent<Square>())
            if (Item* piece = cell->item.get();
                piece && piece->CurrentType != ItemsTypes::INGREDIENT && IsTapBoost(ActivatedBoost()))
                UseArmedBoost(cell);

    selectedColor = -1;
    offset = 0;
    if (destroyAnyway.size() < 3) {
        for (const auto& it : destroyAnyway)
            if (Item* piece = it.get()) {
                piece->SleepItem();
                if (Square* cell = piece->square.get()) cell->SetActiveCage(false, false);
            }
        destroyAnyway.clear();
        gatheredTypes.clear();
    } else {
        DragBlocked(true);
        StartRoutine(FallingDown());
        if (limitType == LIMIT::MOVES) --Limit;
        ++moveID;
    }
    HighlightManager::StopAndClearAll();
}

void LevelManager::ClearHighlight(bool boost) {
    if (!boost) return;
    highlightedItems.clear();
    for (int col = 0; col < maxCols; ++col)
        for (int row = 0; row < maxRows; ++row)
            if (Square* s = GetSquare(col, row)) {
                s->SetActiveCage(false, false);
                s->HighLight(false, HighlightManager::kHighlightColor);
            }
}

}  // namespace fizz
