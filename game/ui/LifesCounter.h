// LifesCounter: the player's lives, read through the store's GetLife (which holds them to the
// cap), rewritten when they change.
// Not here: the refill countdown (LIFESAddCounter).
// Depends on: game/ui/Counter.h, game/progress/InitScript.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class LifesCounter : public fern::Cloneable<LifesCounter, Counter> {
public:
    int lastLifes = -1;  ///< the value shown last
    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Watch() override;
};

}  // namespace fizz
