// LevelManager: the goal displays of the level panel and the goal tiles they hold.
#include <string>

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/play/TargetGUI.h"
#include "game/ui/CountIngrCounter.h"
#include "game/ui/CountIngrForMenuCounter.h"
#include "game/ui/TargetBlocksCounter.h"
#include "game/ui/TargetBombsCounter.h"
#include "game/ui/TargetCagesCounter.h"

namespace fizz {

namespace {

void Show(const fern::Ref<fern::GameObject>& o, bool on) {
    if (fern::GameObject* g = o.get()) g->SetActive(on);
}

// A display's counter learns its total while the display is hidden, so that showing it writes
// the first text with the right total.
template <typename C>
void GiveTotal(const fern::Ref<fern::GameObject>& display, int total) {
    if (fern::GameObject* d = display.get())
        if (C* counter = d->GetComponentInChildren<C>(true)) counter->totalCount = total;
}

// The picture of a tile: the tile's own pictures for the goals without a piece of their own.
fern::SpriteRef PictureOf(const TargetGUI& gui, const LevelManager& lm, std::size_t entry) {
    switch (lm.target) {
        case Target::SCORE:
            return gui.star;
        case Target::BOMBS:
            return gui.bomb;
        case Target::BLOCKS:
            return gui.block;
        case Target::CAGES:
            return gui.cage;
        case Target::ITEMS: {
            // List values are one above their index in colours: 1 picks picture 0, while 0 gives
            // -1, the same as an entry past the end of collectItems, and yields no picture.
            const int colour =
                entry < lm.collectItems.size() ? static_cast<int>(lm.collectItems[entry]) - 1 : -1;
            return colour >= 0 && colour < static_cast<int>(gui.colours.size())
                       ? gui.colours[static_cast<std::size_t>(colour)]
                       : nullptr;
        }
        case Target::COLLECT:
            return entry < lm.ingrTarget.size() ? lm.ingrTarget[entry].sprite : nullptr;
    }
    return nullptr;
}

}  // namespace

// Can run again for another goal: the displays are hidden and the old tiles destroyed before the
// one for the current target is built, so nothing of the previous goal stays.
void LevelManager::InitTargets() {
    for (auto* display :
         {&blocksObject, &ingrObject, &scoreTargetObject, &cageTargetObject, &bombTargetObject})
        Show(*display, false);
    for (auto& tile : listIngredientsGUIObjects)
        if (fern::GameObject* t = tile.get()) engine().Destroy(t);
    listIngredientsGUIObjects.clear();
    if (target == Target::COLLECT || target == Target::ITEMS) {
        Show(blocksObject, false);
        if (fern::GameObject* panel = ingrObject.get()) CreateCollectableTarget(panel, target, false);
    } else {
        Show(ingrObject, false);
    }
    // A BLOCKS goal with no blocks to clear shows no display.
    if (target == Target::BLOCKS && TargetBlocks >= 1) {
        GiveTotal<TargetBlocksCounter>(blocksObject, TargetBlocks);
        Show(blocksObject, true);
    } else if (target == Target::CAGES) {
        GiveTotal<TargetCagesCounter>(cageTargetObject, TargetCages);
        Show(cageTargetObject, true);
    } else if (target == Target::BOMBS) {
        StartRoutine(InitBombs());
        GiveTotal<TargetBombsCounter>(bombTargetObject, bombsCollect);
        Show(bombTargetObject, true);
    } else if (target == Target::SCORE) {
        Show(scoreTargetObject, true);
    }
}

// Lays out one tile for each entry with a positive count, centred in parent. The goal is read from
// the member target. Tiles for a dialog join the same list as the panel's, so the next InitTargets
// destroys them too.
void LevelManager::CreateCollectableTarget(fern::GameObject* parent, Target /*tar*/, bool ForDialog) {
    if (!parent || !targetTile) return;
    parent->SetActive(true);
    // The goals without entries of their own ask through entry 0.
    auto one = [this](int count) {
        // An existing entry 0 only has its count replaced. Score and bomb goals use 1 here, just
        // enough to pass the count test below and get a single tile.
        if (ingrTarget.empty()) ingrTarget.emplace_back();
        ingrTarget[0].count = count;
    };
    if (target == Target::SCORE || target == Target::BOMBS) one(1);
    if (target == Target::BLOCKS) one(TargetBlocks);
    if (target == Target::CAGES) one(TargetCages);

    // Counted ahead because the width of the whole row is needed to place the first tile.
    int n = 0;
    for (const CollectedIngredients& e : ingrTarget)
        if (e.count > 0) ++n;
    const float spacing = ForDialog ? 200.0f : 100.0f;
    float tileWidth = 100.0f;
    float width = 0;

    int k = 0;
    for (std::size_t i = 0; i < ingrTarget.size(); ++i) {
        const CollectedIngredients& e = ingrTarget[i];
        if (e.count <= 0) continue;
        // The tile comes hidden: its counters start when it is shown, set up.
        fern::GameObject* tile = engine().resources.Instantiate(targetTile, parent->transform());
        // Tiles made before a failure stay in place and in the list.
        if (!tile) return;
        tile->SetActive(false);
        auto* tileRect = tile->GetComponent<fern::RectTransform>();
        if (k == 0) {
            if (tileRect) tileWidth = tileRect->sizeDelta.x;
            // The row spans n - 1 steps plus one tile. Three tiles 100 wide at the panel's spacing
            // of 100 give 300; two in a dialog, at 200, also give 300.
            width = spacing * static_cast<float>(n - 1) + tileWidth;
            if (auto* rect = parent->GetComponent<fern::RectTransform>()) rect->sizeDelta.x = width;
        }
        // Uses the entry's index, not the tile's place in the row: with entry 1 empty, the tiles
        // are Ingr0 and Ingr2. The counter below tracks the same index, so the two must stay in
        // step.
        tile->name = "Ingr" + std::to_string(i);
        listIngredientsGUIObjects.emplace_back(tile);
        if (TargetGUI* gui = tile->GetComponent<TargetGUI>()) {
            gui->SetBack(ForDialog);
            gui->SetSprite(PictureOf(*gui, *this, i));
        }
        if (fern::Transform* count = tile->transform()->Find("CountIngr")) {
            if (auto* counter = count->gameObject()->GetComponent<CountIngrCounter>()) {
                counter->ingrTrackNumber = static_cast<int>(i);
                counter->totalCount = e.count;
            }
            // Renamed only after the lookup above, which needs the name CountIngr.
            if (target == Target::BLOCKS) count->gameObject()->name = "TargetBlocks";
            if (target == Target::CAGES) count->gameObject()->name = "TargetCages";
            if (target == Target::BOMBS) count->gameObject()->name = "TargetBombs";
        }
        // For a score goal the menu counter gets the number of stars, since the entry's count of 1
        // is only there to produce the tile.
        if (fern::Transform* forMenu = tile->transform()->Find("CountIngrForMenu"))
            if (auto* counter = forMenu->gameObject()->GetComponent<CountIngrForMenuCounter>())
                counter->totalCount(target == Target::SCORE ? static_cast<int>(starsTargetCount) : e.count);
        tile->transform()->localScale = fern::Vector3(1, 1, 1);
        // Counting with k leaves no gap for skipped entries. In a row 300 wide with tiles 100 wide
        // and 100 apart, x is -150 + 50 = -100, then 0, then 100.
        const float x = spacing * static_cast<float>(k) - width * 0.5f + tileWidth * 0.5f;
        if (tileRect)
            tileRect->anchoredPosition = fern::Vector2(x, 0);
        else
            tile->transform()->localPosition = fern::Vector3(x, 0, 0);
        tile->SetActive(true);
        ++k;
    }
}

std::vector<fern::GameObject*> LevelManager::GoalPanelTiles() const {
    std::vector<fern::GameObject*> tiles;
    // These two goals have a tile per entry, while each of the others has one display standing for
    // the whole goal. Hidden ones are left out, so the result may be empty.
    if (target == Target::COLLECT || target == Target::ITEMS) {
        for (const auto& tile : listIngredientsGUIObjects)
            if (fern::GameObject* t = tile.get(); t && t->activeInHierarchy()) tiles.push_back(t);
        return tiles;
    }
    for (const auto* display : {&blocksObject, &scoreTargetObject, &cageTargetObject, &bombTargetObject})
        if (fern::GameObject* d = display->get(); d && d->activeInHierarchy()) tiles.push_back(d);
    return tiles;
}

}  // namespace fizz
