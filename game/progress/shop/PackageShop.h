// PackageShop: a bundle that grants gems and six kinds of boost at once (no energy), with the
// amounts set on the scene. On a product row the grants also become rows of the result panel.
// Not here: the purchase (PurchaseButton), the panel (ShopCallbackView).
// Depends on: the engine, the player store (InitScript), ShopReward.
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class PackageShop : public fern::Cloneable<PackageShop> {
public:
    int GemnsNumber = 0;
    int BoostExtraMovesNumber = 0;
    int BoostStripesNumber = 0;
    int BoostExtraTimeNumber = 0;
    int BoostBombNumber = 0;
    int BoostColorfulBombNumber = 0;
    int BoostShovelNumber = 0;

    /// Adds the gems and the six boost amounts to the player's store.
    void UnlockPackage();

    static void Register(fern::TypeRegistry& types);
};

}  // namespace fizz
