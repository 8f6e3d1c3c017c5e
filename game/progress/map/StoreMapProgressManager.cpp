/*
 * Loads, stores and deletes a level's stars through GetLevelKey, so the three calls agree on the
 * entry.
 */
#include "game/progress/map/StoreMapProgressManager.h"

#include "game/progress/PrefKeys.h"

namespace fizz {

std::string StoreMapProgressManager::GetLevelKey(int level) {
    return PrefKeys::LevelStarsKey(level);
}

int StoreMapProgressManager::LoadLevelStarsCount(int level) {
    return prefs_.GetInt(GetLevelKey(level));
}

void StoreMapProgressManager::SaveLevelStarsCount(int level, int starsCount) {
    // Overwrites without comparing: a lower count replaces a higher one.
    prefs_.SetInt(GetLevelKey(level), starsCount);
}

void StoreMapProgressManager::ClearLevelProgress(int level) {
    prefs_.DeleteKey(GetLevelKey(level));
}

}  // namespace fizz
