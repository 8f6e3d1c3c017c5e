/*
 * Receives the animation event EndAnimGamField and moves the level manager, if there is one, on to
 * the PrepareBoosts state.
 */
#include "game/board/GameFieldAnim.h"

#include "game/board/LevelManager.h"

namespace fizz {

void GameFieldAnim::EndAnimGamField() {
    if (LevelManager::THIS) LevelManager::THIS->gameStatus(GameState::PrepareBoosts);
}

void GameFieldAnim::Register(fern::TypeRegistry& types) {
    types.Register<GameFieldAnim>("GameFieldAnim").Method("EndAnimGamField", &GameFieldAnim::EndAnimGamField);
}

}  // namespace fizz
