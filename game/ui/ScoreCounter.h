// ScoreCounter: the level's score as a number, written at once when shown and then whenever
// the score changes.
// Not here: adding points (the board controller's scoring).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class ScoreCounter : public fern::Cloneable<ScoreCounter, Counter> {
public:
    int lastScore = -1;  ///< the value shown last
    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Watch() override;
};

}  // namespace fizz
