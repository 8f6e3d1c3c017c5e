/*
 * Puts one purchase question to the player and passes back one answer. Ask shows the object; Buy,
 * Cancel and Escape all end in Answer, which hides it and uses up the callback, so `answered` must
 * be set again for each showing.
 */
#include "game/services/PurchaseDialog.h"

namespace fizz {

void PurchaseDialog::Ask(const std::string& product, const std::string& price) {
    if (fern::Text* t = productLabel.get()) t->text = product;
    if (fern::Text* t = priceLabel.get()) t->text = price;
    gameObject()->SetActive(true);
}

void PurchaseDialog::Buy() {
    Answer(true);
}

void PurchaseDialog::Cancel() {
    Answer(false);
}

void PurchaseDialog::Update() {
    if (engine().input.GetKeyUp(fern::KeyCode::Escape)) Cancel();
}

void PurchaseDialog::Answer(bool bought) {
    // Hidden before the callback runs, so a callback that calls Ask leaves the dialog visible.
    gameObject()->SetActive(false);
    // The answer may ask again (another purchase), which sets a new callback.
    auto tell = std::move(answered);
    answered = nullptr;
    if (tell) tell(bought);
}

void PurchaseDialog::Register(fern::TypeRegistry& types) {
    types.Register<PurchaseDialog>("PurchaseDialog")
        .Field("productLabel", &PurchaseDialog::productLabel)
        .Field("priceLabel", &PurchaseDialog::priceLabel)
        .Method("Buy", &PurchaseDialog::Buy)
        .Method("Cancel", &PurchaseDialog::Cancel);
}

}  // namespace fizz
