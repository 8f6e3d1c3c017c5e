/*
 * Prepares the lives shop each time it is enabled, writing the refill price on its label and
 * matching the buy button to the level's purchase setting.
 */
#include "game/ui/menus/LifeShop.h"

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"

namespace fizz {

void LifeShop::OnEnable() {
    if (fern::Transform* price = transform()->Find("Image/BuyLife/Price"))
        if (auto* text = price->gameObject()->GetComponent<fern::Text>()) text->text = std::to_string(CostIfRefill);
    // Without a level the button keeps its current state.
    if (fern::Transform* buy = transform()->Find("Image/BuyLife"))
        if (const LevelManager* lm = LevelManager::THIS) buy->gameObject()->SetActive(lm->enableInApps);
}

void LifeShop::Register(fern::TypeRegistry& types) {
    types.Register<LifeShop>("LifeShop").Field("CostIfRefill", &LifeShop::CostIfRefill);
}

}  // namespace fizz
