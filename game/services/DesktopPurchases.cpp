/*
 * Sells products through a dialog in the game window and reports the player's answer to the
 * caller. Buy checks the request, stores the callback in waiting_ and opens the dialog, whose
 * answer comes back through Answer. A non-empty waiting_ marks a purchase in progress, so one
 * purchase runs at a time. The dialog is created at the first purchase that needs it and then
 * reused.
 */
#include "game/services/DesktopPurchases.h"

#include "game/services/PurchaseDialog.h"

namespace fizz {

void DesktopPurchases::InitializeCatalogue(std::vector<fern::ProductDefinition> products) {
    products_ = std::move(products);
}

const fern::ProductDefinition* DesktopPurchases::Product(const std::string& productId) const {
    for (const auto& p : products_)
        if (p.id == productId) return &p;
    return nullptr;
}

std::string DesktopPurchases::PriceText(const std::string& productId) const {
    const fern::ProductDefinition* p = Product(productId);
    return p ? fern::StorePriceText(p->price, p->currency) : std::string();
}

void DesktopPurchases::Restore(std::function<void(fern::PurchaseResult)> /*done*/) {}

// Returns the kept dialog while its object lives, and otherwise builds a new one. Null means the
// prefab could not be loaded or instantiated, or carries no PurchaseDialog.
PurchaseDialog* DesktopPurchases::Dialog() {
    if (fern::GameObject* d = dialog_.get()) return d->GetComponent<PurchaseDialog>();
    auto prefab = engine_.resources.LoadPrefab(kDialog);
    if (!prefab.ok()) {
        engine_.log.Error("the store's dialog: " + prefab.error().message);
        return nullptr;
    }
    auto made = engine_.resources.Instantiate(**prefab, nullptr);
    if (!made.ok()) {
        engine_.log.Error("the store's dialog: " + made.error().message);
        return nullptr;
    }
    // The dialog outlives the scene that first asked for it (the shop is unloaded and loaded again).
    engine_.DontDestroyOnLoad(*made);
    (*made)->name = kDialogName;
    (*made)->SetActive(false);
    dialog_ = *made;
    return (*made)->GetComponent<PurchaseDialog>();
}

PurchaseDialog* DesktopPurchases::OpenDialog() const {
    fern::GameObject* d = dialog_.get();
    return d && d->activeSelf() && waiting_ ? d->GetComponent<PurchaseDialog>() : nullptr;
}

void DesktopPurchases::Buy(std::string productId, std::function<void(fern::PurchaseResult)> done) {
    // Failures reach the caller before Buy returns, and waiting_ is left as it was.
    auto fail = [&](fern::PurchaseFailure why, std::string error) {
        if (done) done({.ok = false, .productId = productId, .error = std::move(error), .failure = why});
    };
    const fern::ProductDefinition* product = Product(productId);
    if (!product) return fail(fern::PurchaseFailure::ProductUnavailable, "the store does not sell " + productId);
    // Going on would overwrite the callback of the purchase still waiting.
    if (waiting_) return fail(fern::PurchaseFailure::PurchasePending, "another purchase waits for its answer");
    PurchaseDialog* dialog = Dialog();
    if (!dialog) return fail(fern::PurchaseFailure::StoreUnavailable, "the store's dialog cannot be shown");
    waitingProduct_ = productId;
    waiting_ = std::move(done);
    // An empty callback would look like no purchase at all, so a do-nothing one takes its place.
    if (!waiting_) waiting_ = [](fern::PurchaseResult) {};
    dialog->answered = [this](bool bought) { Answer(bought); };
    dialog->Ask(product->title.empty() ? productId : product->title, PriceText(productId));
}

void DesktopPurchases::Answer(bool bought) {
    // The callback is taken out and waiting_ cleared before it runs, so it may call Buy again at
    // once. The explicit null is needed because a moved-from std::function has an unspecified
    // state.
    auto done = std::move(waiting_);
    waiting_ = nullptr;
    // The product id is copied into the result first, since a new Buy from the callback would
    // replace waitingProduct_.
    fern::PurchaseResult r{.ok = bought && !fails, .productId = waitingProduct_, .error = {}, .failure = {}};
    if (!bought) {
        r.failure = fern::PurchaseFailure::Cancelled;
        r.error = "the player cancelled the purchase";
    } else if (fails) {
        r.failure = fern::PurchaseFailure::Declined;
        r.error = "the store declined the payment (told to fail)";
    }
    if (done) done(std::move(r));
}

}  // namespace fizz
