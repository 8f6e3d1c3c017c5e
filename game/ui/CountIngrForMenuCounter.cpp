/*
 * Writes its label when the amount is set, not by a per-frame look.
 */
#include "game/ui/CountIngrForMenuCounter.h"

#include "game/board/LevelManager.h"

namespace fizz {

void CountIngrForMenuCounter::totalCount(int value) {
    totalCount_ = value;
    LevelManager* lm = LevelManager::THIS;
    // The stored amount stays the one passed in, even when the label shows bombsCollect. Without a
    // LevelManager the passed value is shown.
    SetTextWithNumber(lm && lm->target == Target::BOMBS ? lm->bombsCollect : value);
}

void CountIngrForMenuCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<CountIngrForMenuCounter>("CountIngrForMenuCounter");
    // The cast picks the setter from the two totalCount overloads; the bare name would be
    // ambiguous.
    CounterFields(b).Method("SetTotalCount", static_cast<void (CountIngrForMenuCounter::*)(int)>(
                                                 &CountIngrForMenuCounter::totalCount));
}

}  // namespace fizz
