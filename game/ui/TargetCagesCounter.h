// TargetCagesCounter: cages broken of those the level started with, as "2/6"; the goal tile
// is told when no cage is left.
// Not here: breaking cages (the blockers of the resolution).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class TargetCagesCounter : public fern::Cloneable<TargetCagesCounter, Counter> {
public:
    int totalCount = 0;  ///< cages at the start of the level
    int lastLeft = -1;   ///< the count of cages left shown last

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Watch() override;
};

}  // namespace fizz
