/*
 * Runs one routine per view that rewrites the time-left label until the offer ends, and slides a
 * window between its home position and the local origin. A button starts the routine whenever it
 * is enabled, a window only through ShowWindow. Awake has to run before the first slide, because
 * HideWindow returns the object to the position saved there.
 */
#include "game/progress/shop/PromoOfferView.h"

#include "game/progress/shop/PromoOffer.h"

namespace fizz {

void PromoOfferView::Awake() {
    homePosition = transform()->localPosition;
}

void PromoOfferView::OnEnable() {
    if (!isWindow) StartRefreshing();
}

void PromoOfferView::StartRefreshing() {
    // Stopping the earlier routine first keeps a repeated enable or ShowWindow from leaving two
    // loops writing the same label.
    StopRoutine(refreshing_);
    refreshing_ = StartRoutine(Refresh());
}

fern::Routine PromoOfferView::Refresh() {
    co_await fern::WaitRealSeconds(0.1);
    while (true) {
        if (!PromoOffer::Available()) {
            if (isWindow)
                if (fern::Text* label = ExpirationTimeLabel.get()) label->text = "Now";
            if (canBeDisabled) gameObject()->SetActive(false);
            // The loop ends for good here; only another StartRefreshing looks at the offer again.
            co_return;
        }
        if (fern::Text* label = ExpirationTimeLabel.get())
            label->text = PromoOffer::GetExpirationLabel(shortExpirationLabel);
        co_await fern::WaitRealSeconds(1);
    }
}

void PromoOfferView::ShowWindow() {
    StartRefreshing();
    shown_ = true;
    slide_.To(gameObject(), {0, 0, 0}, WindowSlide::kIn);
}

void PromoOfferView::HideWindow() {
    if (!isWindow) return;
    shown_ = false;
    slide_.To(gameObject(), homePosition, WindowSlide::kOut);
}

void PromoOfferView::OpenPromoWindow() {
    PromoOffer::ShowPromoWindow();
}

void PromoOfferView::Register(fern::TypeRegistry& types) {
    types.Register<PromoOfferView>("PromoOfferView")
        .Field("ExpirationTimeLabel", &PromoOfferView::ExpirationTimeLabel)
        .Field("isWindow", &PromoOfferView::isWindow)
        .Field("shortExpirationLabel", &PromoOfferView::shortExpirationLabel)
        .Field("canBeDisabled", &PromoOfferView::canBeDisabled)
        .Method("ShowWindow", &PromoOfferView::ShowWindow)
        .Method("HideWindow", &PromoOfferView::HideWindow)
        .Method("OpenPromoWindow", &PromoOfferView::OpenPromoWindow);
}

}  // namespace fizz
