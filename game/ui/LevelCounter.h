// LevelCounter: the number of the level to be played ("OpenLevel"), written each time the
// label is shown.
// Not here: choosing the level (the map).
// Depends on: game/ui/Counter.h, game/progress/PrefKeys.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class LevelCounter : public fern::Cloneable<LevelCounter, Counter> {
public:
    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
};

}  // namespace fizz
