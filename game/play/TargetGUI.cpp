#include "game/play/TargetGUI.h"

#include <algorithm>
#include <string>

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"

namespace fizz {

void TargetGUI::SetBack(bool ForDialog) {
    forDialog = ForDialog;
    if (fern::Image* b = back.get()) b->sprite = ForDialog ? dialogBack : panelBack;
}

int TargetGUI::ShownCount() const {
    const LevelManager* lm = LevelManager::THIS;
    if (!lm || forDialog) return total;
    int left = total;
    switch (lm->target) {
        case Target::COLLECT:
        case Target::ITEMS:
            if (entry >= 0 && static_cast<std::size_t>(entry) < lm->ingrTarget.size())
                left = lm->ingrTarget[static_cast<std::size_t>(entry)].count;
            break;
        case Target::BLOCKS:
            left = lm->TargetBlocks;
            break;
        case Target::CAGES:
            left = lm->TargetCages;
            break;
        case Target::BOMBS:
            // A defused bomb counts when its picture lands, so nothing is in the air twice.
            return std::max(0, lm->bombsCollect - lm->TargetBombs);
        case Target::SCORE:
            return total;
    }
    return std::max(0, left + pending);
}

void TargetGUI::Done() {
    if (fern::Text* t = countText.get()) t->gameObject()->SetActive(false);
}

void TargetGUI::OnEnable() {
    if (fern::Text* t = countText.get()) t->gameObject()->SetActive(true);
}

void TargetGUI::Update() {
    if (fern::Text* t = countText.get()) t->text = std::to_string(ShownCount());
}

void TargetGUI::Register(fern::TypeRegistry& types) {
    types.Register<TargetGUI>("TargetGUI")
        .Field("image", &TargetGUI::image)
        .Field("countText", &TargetGUI::countText)
        .Field("back", &TargetGUI::back)
        .Field("dialogBack", &TargetGUI::dialogBack)
        .Field("panelBack", &TargetGUI::panelBack)
        .Field("star", &TargetGUI::star)
        .Field("bomb", &TargetGUI::bomb)
        .Field("block", &TargetGUI::block)
        .Field("cage", &TargetGUI::cage)
        .Field("colours", &TargetGUI::colours)
        .Method("FlightStarted", &TargetGUI::FlightStarted)
        .Method("FlightLanded", &TargetGUI::FlightLanded)
        .Method("Done", &TargetGUI::Done);
}

}  // namespace fizz
