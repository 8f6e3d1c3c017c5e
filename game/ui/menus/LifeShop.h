// LifeShop: writes the price of a full refill of lives on the lives shop when it is shown, and
// hides the buy button when purchases are off. The buy button reads the price back.
// Not here: the purchase itself (AnimationManager::BuyLife).
// Depends on: the engine's interface, game/board (LevelManager).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class LifeShop : public fern::Cloneable<LifeShop> {
public:
    int CostIfRefill = 12;  ///< gems for all lives

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
};

}  // namespace fizz
