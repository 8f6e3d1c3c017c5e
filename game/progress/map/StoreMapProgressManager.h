// StoreMapProgressManager: the map's stars kept in the preference store, one int per level under
// "Level.007.StarsCount".
// Not here: saving the store to disk (the player store saves it with its own changes).
// Depends on: engine/io/Prefs.h, game/progress/map/IMapProgressManager.h.
#pragma once

#include <string>

#include "engine/io/Prefs.h"
#include "game/progress/map/IMapProgressManager.h"

namespace fizz {

class StoreMapProgressManager final : public IMapProgressManager {
public:
    /// Works on `prefs`, which must outlive this manager.
    explicit StoreMapProgressManager(fern::PlayerPrefs& prefs) : prefs_(prefs) {}

    /// The key of a level's stars: "Level.007.StarsCount".
    static std::string GetLevelKey(int level);

    int LoadLevelStarsCount(int level) override;
    void SaveLevelStarsCount(int level, int starsCount) override;
    void ClearLevelProgress(int level) override;

    /// The store this manager works on.
    const fern::PlayerPrefs& prefs() const { return prefs_; }

private:
    fern::PlayerPrefs& prefs_;
};

}  // namespace fizz
