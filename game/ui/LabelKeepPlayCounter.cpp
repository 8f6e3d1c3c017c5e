/*
 * Picks the wording by the level's limit kind and writes it on enable; without a LevelManager the
 * text stays as it was.
 */
#include "game/ui/LabelKeepPlayCounter.h"

#include "game/board/LevelManager.h"

namespace fizz {

std::string LabelKeepPlayCounter::Label(LIMIT limitType, int extraMoves, int extraSecs) {
    // Only the amount that matches the limit is used: TIME with 5 moves and 30 secs gives "GET +
    // 30 secs", and every other kind takes the moves wording.
    if (limitType == LIMIT::TIME) return "GET + " + std::to_string(extraSecs) + " secs";
    return "GET + " + std::to_string(extraMoves) + " moves";
}

void LabelKeepPlayCounter::OnEnable() {
    if (LevelManager* lm = LevelManager::THIS)
        SetTextWithString(Label(lm->limitType, lm->ExtraFailedMoves, lm->ExtraFailedSecs));
}

void LabelKeepPlayCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<LabelKeepPlayCounter>("LabelKeepPlayCounter");
    CounterFields(b);
}

}  // namespace fizz
