/*
 * Compares the level's stars with the last value shown and, on a change, rewrites the label and
 * checks it against the target.
 */
#include "game/ui/CountStarCounter.h"

#include "game/board/LevelManager.h"

namespace fizz {

void CountStarCounter::OnEnable() {
    // Forces a write on the look below. If no LevelManager exists yet, the marker stays -1 and a
    // later frame's look does the first write.
    lastStars = -1;
    Watch();
}

void CountStarCounter::Watch() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    const int value = lm->stars;
    if (value == lastStars) return;
    lastStars = value;
    SetTextWithForwardSlash(value, static_cast<int>(lm->starsTargetCount));
    if (value == static_cast<int>(lm->starsTargetCount)) TellDone();
}

void CountStarCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<CountStarCounter>("CountStarCounter");
    CounterFields(b);
}

}  // namespace fizz
