// PriceKeepPlayCounter: the gems a lost level costs to continue, written when shown.
// Not here: the payment (the failure popup).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class PriceKeepPlayCounter : public fern::Cloneable<PriceKeepPlayCounter, Counter> {
public:
    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
};

}  // namespace fizz
