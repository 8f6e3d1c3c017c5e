// PromoOfferView: the promo offer as the player sees it — the sliding promo window of the shop,
// or a small button elsewhere (the map) that opens the shop with it. Both show the time left and
// refresh it every second; once the offer ends a window reads "Now" and a view that may be
// disabled hides itself.
// Not here: the offer's clock (PromoOffer), the pack's purchase (its row's PurchaseButton).
// Depends on: the engine (interface, routines), PromoOffer, Shop, WindowSlide.
#pragma once

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"
#include "game/progress/shop/WindowSlide.h"

namespace fizz {

class PromoOfferView : public fern::Cloneable<PromoOfferView> {
public:
    fern::Ref<fern::Text> ExpirationTimeLabel;
    /// The sliding promo window (false: a button).
    bool isWindow = true;
    bool shortExpirationLabel = false;
    /// Hides the object once the offer has ended.
    bool canBeDisabled = false;
    /// Local position when the window became active: where it waits, off screen.
    fern::Vector3 homePosition;

    /// Refreshes the label (after 0.1 s, then every second) and slides to local (0, 0, 0) in 1 s.
    void ShowWindow();
    /// A window slides back to homePosition in 0.5 s.
    void HideWindow();
    /// Opens the shop with the promo window.
    void OpenPromoWindow();
    /// A window shown or sliding in.
    bool IsShown() const { return shown_; }
    bool IsMoving() const { return slide_.IsMoving(); }

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void StartRefreshing();
    fern::Routine Refresh();
    WindowSlide slide_;
    fern::RoutineHandle refreshing_;
    bool shown_ = false;
};

}  // namespace fizz
