// TargetBlocksCounter: block layers cleared of those the level started with, as "4/12"; the
// goal tile is told when no block is left.
// Not here: breaking blocks (the blockers of the resolution).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class TargetBlocksCounter : public fern::Cloneable<TargetBlocksCounter, Counter> {
public:
    int totalCount = 0;  ///< block layers at the start of the level
    int lastLeft = -1;   ///< the count of blocks left shown last

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Watch() override;
};

}  // namespace fizz
