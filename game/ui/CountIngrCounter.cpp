/*
 * Turns what is still needed of one goal entry into a collected/total label and reports to the
 * goal tile when that rest reaches zero. Enabling forgets the last value and looks at once; later
 * looks come from the base class's LateUpdate.
 */
#include "game/ui/CountIngrCounter.h"

#include "game/board/LevelManager.h"

namespace fizz {

namespace {

// A goal entry the level does not have needs nothing.
int RestOf(const LevelManager& lm, int entry) {
    if (entry < 0 || entry >= static_cast<int>(lm.ingrTarget.size())) return 0;
    return lm.ingrTarget[static_cast<std::size_t>(entry)].count;
}

}  // namespace

void CountIngrCounter::OnEnable() {
    lastRest = -1;
    Watch();
}

void CountIngrCounter::Watch() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    const int value = RestOf(*lm, ingrTrackNumber);
    if (value == lastRest) return;
    lastRest = value;
    // With totalCount 10 and 3 still needed this writes "7/10". An entry the level lacks has rest
    // 0, so its first look shows the full total and reports done.
    SetTextWithForwardSlash(totalCount - value, totalCount);
    if (value == 0) TellDone();
}

void CountIngrCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<CountIngrCounter>("CountIngrCounter");
    CounterFields(b)
        .Field("ingrTrackNumber", &CountIngrCounter::ingrTrackNumber)
        .Field("totalCount", &CountIngrCounter::totalCount);
}

}  // namespace fizz
