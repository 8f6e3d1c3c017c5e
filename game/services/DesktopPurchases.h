// DesktopPurchases: the in-app store of the desktop game. Buying asks the player in a dialog
// drawn in the game window (product, price, Buy, Cancel) and reports the purchase completed,
// cancelled or — when told to fail (--store-fails) — declined. Nothing is charged anywhere; the
// prices are those the game gives with its products, shown in the store's currency text.
// Not here: recording and granting purchases (the shop), the dialog's look (its prefab).
// Depends on: the engine (services interface, resources), PurchaseDialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "engine/services/Services.h"

namespace fizz {

class PurchaseDialog;

class DesktopPurchases : public fern::IPurchases {
public:
    /// The dialog's resource.
    static constexpr const char* kDialog = "Prefabs/Store/PurchaseDialog";
    /// The dialog object's name.
    static constexpr const char* kDialogName = "PurchaseDialog";

    /// `engine` must outlive this store (an engine owns its services).
    DesktopPurchases(fern::Engine& engine, bool fails) : fails(fails), engine_(engine) {}

    /// The products on sale from now on.
    void InitializeCatalogue(std::vector<fern::ProductDefinition> products) override;
    /// Asks in the dialog; `done` runs with the answer. Fails at once for an unknown product,
    /// while another purchase waits for its answer, or without a dialog to show.
    void Buy(std::string productId, std::function<void(fern::PurchaseResult)> done) override;
    /// The desktop store keeps no purchases: `done` never runs.
    void Restore(std::function<void(fern::PurchaseResult)> done) override;
    std::string PriceText(const std::string& productId) const override;

    /// The dialog while it waits for an answer, or null.
    PurchaseDialog* OpenDialog() const;

    /// Every purchase the player confirms is declined.
    bool fails = false;

private:
    const fern::ProductDefinition* Product(const std::string& productId) const;
    PurchaseDialog* Dialog();
    void Answer(bool bought);

    fern::Engine& engine_;
    std::vector<fern::ProductDefinition> products_;
    fern::Ref<fern::GameObject> dialog_;
    std::string waitingProduct_;
    std::function<void(fern::PurchaseResult)> waiting_;
};

}  // namespace fizz
