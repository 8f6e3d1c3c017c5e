// IMapProgressManager: where the map reads and writes the stars of each level. Progress is
// nothing but these stars; a level is open when the one before it has any.
// Not here: the preference-store implementation (StoreMapProgressManager).
// Depends on: nothing.
#pragma once

namespace fizz {

class IMapProgressManager {
public:
    virtual ~IMapProgressManager() = default;
    /// The stored stars of a level; 0 when none are stored.
    virtual int LoadLevelStarsCount(int level) = 0;
    virtual void SaveLevelStarsCount(int level, int starsCount) = 0;
    /// Forgets the stars of a level.
    virtual void ClearLevelProgress(int level) = 0;
};

}  // namespace fizz
