// CountStarCounter: stars earned of the stars a SCORE level asks for, as "1/2"; the goal tile
// is told once they are equal.
// Not here: earning stars (the board controller's scoring).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class CountStarCounter : public fern::Cloneable<CountStarCounter, Counter> {
public:
    int lastStars = -1;  ///< the value shown last

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Watch() override;
};

}  // namespace fizz
