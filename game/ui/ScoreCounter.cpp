/*
 * Enabling resets lastScore to -1 and runs Watch, which rewrites the text only when LevelManager's
 * Score differs from the value written last.
 */
#include "game/ui/ScoreCounter.h"

#include "game/board/LevelManager.h"

namespace fizz {

void ScoreCounter::OnEnable() {
    lastScore = -1;
    Watch();
}

void ScoreCounter::Watch() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm || lm->Score == lastScore) return;
    lastScore = lm->Score;
    SetTextWithNumber(lastScore);
}

void ScoreCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<ScoreCounter>("ScoreCounter");
    CounterFields(b);
}

}  // namespace fizz
