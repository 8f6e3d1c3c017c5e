/*
 * Writes LevelManager's FailedCost into the label each time it is enabled; without a LevelManager
 * the old text stays.
 */
#include "game/ui/PriceKeepPlayCounter.h"

#include "game/board/LevelManager.h"

namespace fizz {

void PriceKeepPlayCounter::OnEnable() {
    if (LevelManager* lm = LevelManager::THIS) SetTextWithNumber(lm->FailedCost);
}

void PriceKeepPlayCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<PriceKeepPlayCounter>("PriceKeepPlayCounter");
    CounterFields(b);
}

}  // namespace fizz
