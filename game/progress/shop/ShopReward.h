// ShopReward: what one product grants. It sits on a product row, the owner of the row's purchase
// button; the row's `shopBuyEvent` is wired on the scene to the grant operations below with the
// product's amounts. A completed purchase runs them in order and shows the result panel.
// Not here: the purchase (PurchaseButton and the store), the result panel (ShopCallbackView),
// bundles that grant through the player store at once (PackageShop).
// Depends on: the engine, the player store (InitScript), ShopItemIDs, the promo offer (Part of
// the shop: PromoOffer, Shop).
#pragma once

#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "engine/services/Services.h"
#include "game/progress/shop/ShopItem.h"

namespace fizz {

class ShopReward : public fern::Cloneable<ShopReward> {
public:
    /// The product that ends the promo offer when bought.
    static constexpr const char* kPromoPack = "Promo Pack 02";

    /// Wired on the scene to this product's grants, each with its amount; raised with 1.
    std::vector<fern::MethodBinding> shopBuyEvent;
    /// The rows of the current purchase.
    std::vector<ShopItem> purchasedItems;

    /// The store reported the purchase of `product`: the grants run, then the result panel shows
    /// them; the promo pack also ends the promo offer and hides its window.
    void OnPurchaseComplete(const std::string& product);
    /// The store refused it: the result panel's failure form; nothing is granted.
    void OnPurchaseFailed(const std::string& product, fern::PurchaseFailure reason);

    /// A "gems" row; the gems are added when the player store exists.
    void AddGems(int count);
    /// A row of that boost, and the stock raised by count.
    void AddExtraMovesBoost(int count);
    void AddStripesBoost(int count);
    void AddExtraTimeBoost(int count);
    void AddBombBoost(int count);
    void AddColorfulBombBoost(int count);
    void AddShovelBoost(int count);
    void AddEnergyBoost(int count);

    static void Register(fern::TypeRegistry& types);

private:
    void AddBoost(ShopItemIDs row, int count);
};

}  // namespace fizz
