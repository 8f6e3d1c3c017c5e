/*
 * TargetBombs already counts upwards, so Watch writes it without subtracting and tells the goal
 * tile once it reaches totalCount. With totalCount 0 and TargetBombs 0, the first Watch after
 * enabling already tells it.
 */
#include "game/ui/TargetBombsCounter.h"

#include "game/board/LevelManager.h"

namespace fizz {

void TargetBombsCounter::OnEnable() {
    lastDefused = -1;
    Watch();
}

void TargetBombsCounter::Watch() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    const int value = lm->TargetBombs;
    if (value == lastDefused) return;
    lastDefused = value;
    SetTextWithForwardSlash(value, totalCount);
    if (value >= totalCount) TellDone();
}

void TargetBombsCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<TargetBombsCounter>("TargetBombsCounter");
    CounterFields(b).Field("totalCount", &TargetBombsCounter::totalCount);
}

}  // namespace fizz
