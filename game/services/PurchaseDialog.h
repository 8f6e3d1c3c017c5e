// PurchaseDialog: the desktop store's confirmation, drawn in the game window over everything:
// the product, its price, Buy and Cancel. The back key cancels.
// Not here: what the answer leads to (DesktopPurchases).
// Depends on: the engine's interface.
#pragma once

#include <functional>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class PurchaseDialog : public fern::Cloneable<PurchaseDialog> {
public:
    fern::Ref<fern::Text> productLabel;
    fern::Ref<fern::Text> priceLabel;
    /// Told the player's answer (true: Buy) once per showing; set by the store.
    std::function<void(bool bought)> answered;

    /// Shows the dialog for a product.
    void Ask(const std::string& product, const std::string& price);
    /// The buttons.
    void Buy();
    void Cancel();

    static void Register(fern::TypeRegistry& types);

protected:
    void Update() override;

private:
    void Answer(bool bought);
};

}  // namespace fizz
