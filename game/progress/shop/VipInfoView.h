// VipInfoView: the VIP window's content — the countdown to the end of the status and the VIP
// points, refreshed every second — with a way into the shop to buy more days.
// Not here: the status (VipStatus), making the window (VipButton).
// Depends on: the engine (interface, routines), VipStatus, Shop.
#pragma once

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class VipInfoView : public fern::Cloneable<VipInfoView> {
public:
    fern::Ref<fern::Text> countdownText;
    fern::Ref<fern::Text> vipPointText;

    /// Opens the shop without the promo window.
    void ShowShop();
    /// Closes the window.
    void Hide();

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Update() override;

private:
    fern::Routine KeepRefreshed();
};

}  // namespace fizz
