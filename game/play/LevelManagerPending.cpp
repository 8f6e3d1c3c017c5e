// LevelManager: stand-ins for the parts of the board controller that other subsystems bring
// (the boosts). Each does only what keeps the game consistent without its subsystem, and is
// removed from this file when the real one is written.
#include "game/board/LevelManager.h"

namespace fizz {

void LevelManager::SetPreBoosts() {
    // No boost can have been bought before the level yet, so play begins at once.
    gameStatus(GameState::Playing);
}

BoostType LevelManager::ArmedBoostType() const {
    return BoostType::None;
}

void LevelManager::UseArmedBoost(Square* /*square*/) {}

void LevelManager::ClearArmedBoost() {}

}  // namespace fizz
