// LevelManager: the goal displays of the level panel and the goal tiles they hold.
#include <string>

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/play/TargetGUI.h"

namespace fizz {

namespace {

void Show(const fern::Ref<fern::GameObject>& o, bool on) {
    if (fern::GameObject* g = o.get()) g->SetActive(on);
}

}  // namespace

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
    if (target == Target::BLOCKS && TargetBlocks >= 1) {
        Show(blocksObject, true);
    } else if (target == Target::CAGES) {
        Show(cageTargetObject, true);
    } else if (target == Target::BOMBS) {
        StartRoutine(InitBombs());
        Show(bombTargetObject, true);
    } else if (target == Target::SCORE) {
        Show(scoreTargetObject, true);
    }
}

void LevelManager::CreateCollectableTarget(fern::GameObject* parent, Target /*tar*/, bool ForDialog) {
    if (!parent || !targetTile) return;
    parent->SetActive(true);
    auto one = [this](int count) {
        if (ingrTarget.empty()) ingrTarget.emplace_back();
        ingrTarget[0].count = count;
    };
    if (target == Target::SCORE || target == Target::BOMBS) one(1);
    if (target == Target::BLOCKS) one(TargetBlocks);
    if (target == Target::CAGES) one(TargetCages);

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
        fern::GameObject* tile = engine().resources.Instantiate(targetTile, parent->transform());
        if (!tile) return;
        auto* tileRect = tile->GetComponent<fern::RectTransform>();
        if (k == 0) {
            if (tileRect) tileWidth = tileRect->sizeDelta.x;
            width = spacing * static_cast<float>(n - 1) + tileWidth;
            if (auto* rect = parent->GetComponent<fern::RectTransform>()) rect->sizeDelta.x = width;
        }
        tile->name = "Ingr" + std::to_string(i);
        TargetGUI* gui = tile->GetComponent<TargetGUI>();
        listIngredientsGUIObjects.emplace_back(tile);
        if (gui) {
            gui->SetBack(ForDialog);
            gui->entry = static_cast<int>(i);
            gui->total = target == Target::SCORE ? static_cast<int>(starsTargetCount) : e.count;
            if (fern::Image* picture = gui->image.get()) {
                // The tile carries the pictures of the goals that have no piece of their own.
                fern::SpriteRef image = nullptr;
                switch (target) {
                    case Target::SCORE:
                        image = gui->star;
                        break;
                    case Target::BOMBS:
                        image = gui->bomb;
                        break;
                    case Target::BLOCKS:
                        image = gui->block;
                        break;
                    case Target::CAGES:
                        image = gui->cage;
                        break;
                    case Target::ITEMS: {
                        const int colour =
                            i < collectItems.size() ? static_cast<int>(collectItems[i]) - 1 : -1;
                        if (colour >= 0 && colour < static_cast<int>(gui->colours.size()))
                            image = gui->colours[static_cast<std::size_t>(colour)];
                        break;
                    }
                    case Target::COLLECT:
                        image = e.sprite;
                        break;
                }
                picture->sprite = image;
            }
        }
        if (fern::Transform* count = tile->transform()->Find("CountIngr")) {
            if (target == Target::BLOCKS) count->gameObject()->name = "TargetBlocks";
            if (target == Target::CAGES) count->gameObject()->name = "TargetCages";
            if (target == Target::BOMBS) count->gameObject()->name = "TargetBombs";
        }
        tile->transform()->localScale = fern::Vector3(1, 1, 1);
        const float x = spacing * static_cast<float>(k) - width * 0.5f + tileWidth * 0.5f;
        if (tileRect)
            tileRect->anchoredPosition = fern::Vector2(x, 0);
        else
            tile->transform()->localPosition = fern::Vector3(x, 0, 0);
        ++k;
    }
}

}  // namespace fizz
