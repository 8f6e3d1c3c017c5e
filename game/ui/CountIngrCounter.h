// CountIngrCounter: how much of one goal entry is collected, as "3/10"; the goal tile is told
// when nothing of it is still needed.
// Not here: counting the entry (the goal flights of the board controller).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class CountIngrCounter : public fern::Cloneable<CountIngrCounter, Counter> {
public:
    int ingrTrackNumber = 0;  ///< the goal entry followed
    int totalCount = 0;       ///< the entry's amount at the start of the level
    int lastRest = -1;        ///< the still-needed count shown last

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Watch() override;
};

}  // namespace fizz
