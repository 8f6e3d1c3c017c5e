/*
 * Turns the store's answer about a product into grants and a result panel. OnPurchaseComplete
 * invokes the bindings in shopBuyEvent; the grant methods they are wired to each add a line to
 * purchasedItems and pass the amount to InitScript when it exists. The collected lines then go to
 * ShopCallbackView, so the list has to be emptied before the grants and shown after them.
 */
#include "game/progress/shop/ShopReward.h"

#include "game/common/SoundBase.h"
#include "game/progress/InitScript.h"
#include "game/progress/shop/PromoOffer.h"
#include "game/progress/shop/Shop.h"
#include "game/progress/shop/ShopCallbackView.h"

namespace fizz {

void ShopReward::OnPurchaseComplete(const std::string& product) {
    purchasedItems.clear();
    // Taken by value, so the amount filled in below does not change the wired event.
    for (fern::MethodBinding binding : shopBuyEvent) {
        // A binding without an amount is called with 1; one that carries its own keeps it.
        if (std::holds_alternative<std::monostate>(binding.arg)) binding.arg = 1;
        // A grant that fails is only logged, and the ones after it still run.
        if (!binding.Invoke()) engine().log.Warning(product + ": a grant of the product reaches nothing");
    }
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->cash);
    ShopCallbackView::Show(purchasedItems);
    if (product == kPromoPack) {
        PromoOffer::OnPromoOfferClaimed();
        Shop::HidePromoOfferWindow();
    }
}

void ShopReward::OnPurchaseFailed(const std::string& product, fern::PurchaseFailure reason) {
    engine().log.Info(product + ": purchase failed (" + fern::NameOf(reason) + ")");
    ShopCallbackView::Show(reason);
}

void ShopReward::AddGems(int count) {
    purchasedItems.emplace_back(ShopItemIDs::gems, count);
    if (InitScript* store = InitScript::Instance) store->AddGems(count);
}

// Shared by the seven boost grants: one id picks both the panel's row and, through BoostOf, the
// stock to raise, so the two stay in step.
void ShopReward::AddBoost(ShopItemIDs row, int count) {
    purchasedItems.emplace_back(row, count);
    if (InitScript* store = InitScript::Instance) store->AddBoost(BoostOf(row), count);
}

void ShopReward::AddExtraMovesBoost(int count) {
    AddBoost(ShopItemIDs::ExtraMoves, count);
}
void ShopReward::AddStripesBoost(int count) {
    AddBoost(ShopItemIDs::Stripes, count);
}
void ShopReward::AddExtraTimeBoost(int count) {
    AddBoost(ShopItemIDs::ExtraTime, count);
}
void ShopReward::AddBombBoost(int count) {
    AddBoost(ShopItemIDs::Bomb, count);
}
void ShopReward::AddColorfulBombBoost(int count) {
    AddBoost(ShopItemIDs::Colorful_bomb, count);
}
void ShopReward::AddShovelBoost(int count) {
    AddBoost(ShopItemIDs::Shovel, count);
}
void ShopReward::AddEnergyBoost(int count) {
    AddBoost(ShopItemIDs::Energy, count);
}

void ShopReward::Register(fern::TypeRegistry& types) {
    // The grant methods are listed because scenes wire shopBuyEvent to them.
    types.Register<ShopReward>("ShopReward")
        .Field("shopBuyEvent", &ShopReward::shopBuyEvent)
        .Method("OnPurchaseComplete", &ShopReward::OnPurchaseComplete)
        .Method("AddGems", &ShopReward::AddGems)
        .Method("AddExtraMovesBoost", &ShopReward::AddExtraMovesBoost)
        .Method("AddStripesBoost", &ShopReward::AddStripesBoost)
        .Method("AddExtraTimeBoost", &ShopReward::AddExtraTimeBoost)
        .Method("AddBombBoost", &ShopReward::AddBombBoost)
        .Method("AddColorfulBombBoost", &ShopReward::AddColorfulBombBoost)
        .Method("AddShovelBoost", &ShopReward::AddShovelBoost)
        .Method("AddEnergyBoost", &ShopReward::AddEnergyBoost);
}

}  // namespace fizz
