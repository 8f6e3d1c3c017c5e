// LevelManager: the calls the resolution makes into goals, scoring, timed bombs, ingredients and
// flowers. Each does only what is true today; the work that fills them in replaces these bodies.
#include "game/board/LevelManager.h"
#include "game/match/Item.h"

namespace fizz {

// The floating score number arrives with the scoring work; the points count already.
void LevelManager::PopupScore(int value, fern::Vector3 /*pos*/, int /*color*/) {
    Score += value;
}

// Goal counting and the flight of the picture to its counter arrive with the goals.
void LevelManager::CheckCollectedTarget(fern::GameObject* /*obj*/) {}

// The chain's gathered stripes fire from its last piece once the extra pieces are built.
void LevelManager::DestroyGatheredExtraItems(Item* /*item*/) {}

// Ingredients are queued at the bottom row once ingredient collection is built.
void LevelManager::CheckIngredient() {}

// Flowers are thrown from every sixth chain piece once the flower pool is built.
void LevelManager::ThrowFlower(Item* /*from*/) {}

// The win and loss check arrives with the goals and limits.
void LevelManager::CheckWinLose() {}

// Timed bombs are placed again once timed bombs are built.
fern::Routine LevelManager::InitBombs() {
    co_return;
}

}  // namespace fizz
