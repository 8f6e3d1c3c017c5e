/*
 * Sends a product to the purchase service and turns the answer into a recorded and then granted
 * purchase, or into a failure passed to the row's ShopReward. Purchase raises waiting_; the
 * callback clears it and stamps answeredFrame_, and AnyWaiting reads both. Completed works from
 * the product id alone, so it does not depend on the button that asked.
 */
#include "game/progress/shop/PurchaseButton.h"

#include <algorithm>

#include "game/progress/InitScript.h"
#include "game/progress/shop/PurchaseRecord.h"
#include "game/progress/shop/Shop.h"
#include "game/progress/shop/ShopReward.h"

namespace fizz {

// No answer has come yet: -1 matches no frame count, so AnyWaiting then depends on waiting_ alone.
thread_local long long PurchaseButton::answeredFrame_ = -1;

void PurchaseButton::OnEnable() {
    ShowPrice();
}

void PurchaseButton::ShowPrice() {
    fern::Text* label = priceLabel.get();
    if (!label) return;
    const std::string text = engine().services.purchases->PriceText(productId);
    // An empty price text leaves the label as it was.
    if (!text.empty()) label->text = text;
}

ShopReward* PurchaseButton::Reward() const {
    return gameObject()->GetComponentInParent<ShopReward>();
}

void PurchaseButton::Purchase() {
    if (waiting_ || productId.empty()) return;
    // Set before Buy, so that an answer given inside that call clears the flag instead of being
    // overwritten by it.
    waiting_ = true;
    fern::Engine& e = engine();
    fern::Ref<PurchaseButton> self(this);
    // The callback keeps its own copy of the product id and checks the Ref for null, so a purchase
    // is still completed when its button is gone by the time the store answers.
    e.services.purchases->Buy(productId, [&e, self, product = productId](fern::PurchaseResult result) {
        PurchaseButton* button = self.get();
        if (button) button->waiting_ = false;
        answeredFrame_ = static_cast<long long>(e.time.frameCount);
        if (result.ok) {
            Completed(e, product);
            return;
        }
        e.log.Info(product + ": " + result.error);
        if (ShopReward* reward = button ? button->Reward() : nullptr) reward->OnPurchaseFailed(product, result.failure);
    });
}

void PurchaseButton::Completed(fern::Engine& engine, const std::string& productId) {
    PurchaseRecord& record = engine.Module<PurchaseRecord>();
    auto recorded = record.Append(productId);
    if (!recorded.ok()) {
        // Nothing was written, so nothing can be granted twice: grant now, unrecorded.
        engine.log.Error("purchase of " + productId + " not recorded: " + recorded.error().message);
        if (PurchaseButton* button = Find(engine, productId))
            if (ShopReward* reward = button->Reward()) {
                InitScript::SaveBatch batch(engine);
                reward->OnPurchaseComplete(productId);
            }
        return;
    }
    // Passes unless a fault hook is set and returns false; the purchase then stays recorded and
    // ungranted for a later GrantRecordedPurchases.
    if (!record.StepAllowed("recorded")) return;
    Shop::GrantRecordedPurchases(engine);
}

std::vector<fern::ProductDefinition> PurchaseButton::Catalogue(fern::Engine& engine) {
    std::vector<fern::ProductDefinition> products;
    for (const PurchaseButton* b : engine.FindObjectsOfType<PurchaseButton>(true)) {
        if (b->productId.empty()) continue;
        // The first button found supplies the details: if two carry the same id at 1.99 and 2.99,
        // the store gets one product with the first one's title and price.
        if (std::any_of(products.begin(), products.end(),
                        [b](const fern::ProductDefinition& p) { return p.id == b->productId; }))
            continue;
        products.push_back({.id = b->productId, .title = b->title, .price = b->price, .currency = b->currency});
    }
    return products;
}

bool PurchaseButton::AnyWaiting(fern::Engine& engine) {
    const auto buttons = engine.FindObjectsOfType<PurchaseButton>(true);
    return answeredFrame_ == static_cast<long long>(engine.time.frameCount) ||
           std::any_of(buttons.begin(), buttons.end(), [](const PurchaseButton* b) { return b->waiting_; });
}

PurchaseButton* PurchaseButton::Find(fern::Engine& engine, const std::string& productId) {
    for (PurchaseButton* b : engine.FindObjectsOfType<PurchaseButton>(true))
        if (b->productId == productId) return b;
    return nullptr;
}

void PurchaseButton::Register(fern::TypeRegistry& types) {
    types.Register<PurchaseButton>("PurchaseButton")
        .Field("productId", &PurchaseButton::productId)
        .Field("title", &PurchaseButton::title)
        .Field("price", &PurchaseButton::price)
        .Field("currency", &PurchaseButton::currency)
        .Field("priceLabel", &PurchaseButton::priceLabel)
        .Method("Purchase", &PurchaseButton::Purchase);
}

}  // namespace fizz
