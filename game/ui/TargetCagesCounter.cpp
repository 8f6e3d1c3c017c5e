/*
 * Watch turns the cages left into cages broken and acts only when the number changes. Because
 * lastLeft is stored first, TellDone runs on the change to zero and not on each later Watch.
 */
#include "game/ui/TargetCagesCounter.h"

#include "game/board/LevelManager.h"

namespace fizz {

void TargetCagesCounter::OnEnable() {
    lastLeft = -1;
    Watch();
}

void TargetCagesCounter::Watch() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    const int value = lm->TargetCages;
    if (value == lastLeft) return;
    lastLeft = value;
    SetTextWithForwardSlash(totalCount - value, totalCount);
    if (value <= 0) TellDone();
}

void TargetCagesCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<TargetCagesCounter>("TargetCagesCounter");
    CounterFields(b).Field("totalCount", &TargetCagesCounter::totalCount);
}

}  // namespace fizz
