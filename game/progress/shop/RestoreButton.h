// RestoreButton: the restore-purchases button. It shows only on Apple platforms (desktop, phone,
// television), where a store gives earlier purchases back; a restored purchase is completed
// as a new one would be.
// Not here: the store's restore (the purchase service).
// Depends on: the engine (services), PurchaseButton.
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class RestoreButton : public fern::Cloneable<RestoreButton> {
public:
    /// True on the platforms that show the button.
    static bool PlatformShowsIt();
    /// Asks the store for earlier purchases.
    void Restore();

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
};

}  // namespace fizz
