// TargetBombsCounter: timed bombs defused of those the level asks for, as "1/3"; the goal tile
// is told when the count is reached.
// Not here: defusing bombs (the timed bombs of the resolution).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class TargetBombsCounter : public fern::Cloneable<TargetBombsCounter, Counter> {
public:
    int totalCount = 0;    ///< bombs to defuse
    int lastDefused = -1;  ///< the defused count shown last

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Watch() override;
};

}  // namespace fizz
