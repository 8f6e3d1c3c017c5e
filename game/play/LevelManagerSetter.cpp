// LevelManager: the one setter of the play state.
#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"

namespace fizz {

void LevelManager::gameStatus(GameState state) {
    GameStatus = state;
    RunEntryActions(state);
    if (InitScript* store = InitScript::Instance) store->CheckAdsEvents(state);
}

}  // namespace fizz
