// PurchaseButton: a button that buys one store product. It carries the product's identifier and
// what the game tells the store about it (title and price), shows the store's own price text,
// and hands the store's answer to the ShopReward of its row: a completed purchase is recorded
// first (PurchaseRecord) and then granted; a failed one shows the failure.
// Not here: the grants (ShopReward), the store's dialog (the purchase service).
// Depends on: the engine (services, interface), ShopReward, PurchaseRecord, Shop.
#pragma once

#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "engine/services/Services.h"
#include "engine/ui/UI.h"

namespace fizz {

class ShopReward;

class PurchaseButton : public fern::Cloneable<PurchaseButton> {
public:
    // ---- set with the scene: the product catalogue ----
    std::string productId;
    std::string title;  ///< the product's name in the store's dialog
    float price = 0;    ///< in `currency`
    std::string currency = "USD";
    /// Where the store's price text goes ("$0.99").
    fern::Ref<fern::Text> priceLabel;

    /// Asks the store to buy the product (bound to the button's click). Ignored while this
    /// button's purchase waits for the store's answer.
    void Purchase();
    /// Writes the store's price text into priceLabel.
    void ShowPrice();
    /// The reward of this button's row (on its object or a parent), or null.
    ShopReward* Reward() const;

    /// The products of every purchase button there is, each once, for the store.
    static std::vector<fern::ProductDefinition> Catalogue(fern::Engine& engine);
    /// True while a purchase of some button waits for the store's answer, and in the frame the
    /// answer came (a back key that cancelled the store's dialog is not the shop's too).
    static bool AnyWaiting(fern::Engine& engine);
    /// A purchase button of this product, shown or not; null when none.
    static PurchaseButton* Find(fern::Engine& engine, const std::string& productId);
    /// What a completed purchase leads to, whoever made it: it is recorded, then every recorded
    /// purchase not yet granted is granted by the open shop (the next start grants it otherwise).
    static void Completed(fern::Engine& engine, const std::string& productId);

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;

private:
    bool waiting_ = false;
    static thread_local long long answeredFrame_;
};

}  // namespace fizz
