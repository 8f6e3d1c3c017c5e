/*
 * Fills the continue offer from the current level on enabling: price, button picture, button
 * visibility and the two goal marks. Without a level everything stays as it was.
 */
#include "game/ui/menus/PreFailed.h"

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/ui/menus/MenuCommon.h"

namespace fizz {

void PreFailed::OnEnable() {
    const LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    // Taken from the level before the label is written, so the label shows the level's price and
    // not a value set on the object.
    FailedCost = lm->FailedCost;
    if (fern::Transform* price = transform()->Find("Buy/Price"))
        if (auto* text = price->gameObject()->GetComponent<fern::Text>()) text->text = std::to_string(FailedCost);
    // Every limit other than MOVES uses the second picture.
    const std::size_t picture = lm->limitType == LIMIT::MOVES ? 0 : 1;
    if (fern::Image* image = buyButton.get(); image && picture < buyButtons.size())
        image->sprite = buyButtons[picture];
    if (fern::Transform* buy = transform()->Find("Buy")) buy->gameObject()->SetActive(lm->enableInApps);
    // Pair 1 marks the score of the first star, pair 2 the level's goal.
    Mark(1, lm->Score >= lm->star1);
    Mark(2, lm->GoalMet());
}

void PreFailed::Mark(int pair, bool met) {
    if (fern::Transform* check = transform()->Find(menus::Numbered("Banner/Targets/TargetCheck", pair)))
        check->gameObject()->SetActive(met);
    if (fern::Transform* uncheck = transform()->Find(menus::Numbered("Banner/Targets/TargetUnCheck", pair)))
        uncheck->gameObject()->SetActive(!met);
}

void PreFailed::Register(fern::TypeRegistry& types) {
    types.Register<PreFailed>("PreFailed")
        .Field("buyButtons", &PreFailed::buyButtons)
        .Field("buyButton", &PreFailed::buyButton)
        .Field("FailedCost", &PreFailed::FailedCost);
}

}  // namespace fizz
