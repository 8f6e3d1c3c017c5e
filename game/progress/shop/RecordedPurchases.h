// RecordedPurchases: at the start of the game scene, opens the shop when a purchase was
// recorded and never granted (the game stopped between the two), so it is granted now, once.
// Not here: the record (PurchaseRecord), the grant (Shop).
// Depends on: the engine, Shop.
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class RecordedPurchases : public fern::Cloneable<RecordedPurchases> {
public:
    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;
};

}  // namespace fizz
