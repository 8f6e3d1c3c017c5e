// GemsCounter: the player's gem balance, rewritten when it changes.
// Not here: earning or spending gems (the player store).
// Depends on: game/ui/Counter.h, game/progress/InitScript.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class GemsCounter : public fern::Cloneable<GemsCounter, Counter> {
public:
    int lastGems = -1;  ///< the value shown last
    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Watch() override;
};

}  // namespace fizz
