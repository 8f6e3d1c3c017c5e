/*
 * Enabling resets lastLeft to -1 so that Watch does not take the old count as current; later runs
 * return early until TargetBlocks changes. With totalCount 10 and 3 left, the numbers written are
 * 7 and 10.
 */
#include "game/ui/TargetBlocksCounter.h"

#include "game/board/LevelManager.h"

namespace fizz {

void TargetBlocksCounter::OnEnable() {
    lastLeft = -1;
    Watch();
}

void TargetBlocksCounter::Watch() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    const int value = lm->TargetBlocks;
    if (value == lastLeft) return;
    lastLeft = value;
    SetTextWithForwardSlash(totalCount - value, totalCount);
    if (value <= 0) TellDone();
}

void TargetBlocksCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<TargetBlocksCounter>("TargetBlocksCounter");
    CounterFields(b).Field("totalCount", &TargetBlocksCounter::totalCount);
}

}  // namespace fizz
