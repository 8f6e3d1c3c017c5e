/*
 * Hides its object on enable unless built for an Apple platform, and sends a successful restore
 * through the same completion as a purchase.
 */
#include "game/progress/shop/RestoreButton.h"

#include "game/progress/shop/PurchaseButton.h"

namespace fizz {

bool RestoreButton::PlatformShowsIt() {
#if defined(__APPLE__)
    return true;
#else
    return false;
#endif
}

void RestoreButton::OnEnable() {
    if (!PlatformShowsIt()) gameObject()->SetActive(false);
}

void RestoreButton::Restore() {
    fern::Engine& e = engine();
    // Captures the engine and not the button, which the answer does not need.
    e.services.purchases->Restore([&e](fern::PurchaseResult result) {
        if (result.ok) PurchaseButton::Completed(e, result.productId);
    });
}

void RestoreButton::Register(fern::TypeRegistry& types) {
    types.Register<RestoreButton>("RestoreButton").Method("Restore", &RestoreButton::Restore);
}

}  // namespace fizz
