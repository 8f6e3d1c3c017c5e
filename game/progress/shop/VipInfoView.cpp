/*
 * Shows the VIP countdown and points, which a routine started on enable reads from VipStatus and
 * rewrites every second, and offers the way to the shop.
 */
#include "game/progress/shop/VipInfoView.h"

#include "game/progress/shop/Shop.h"
#include "game/progress/shop/VipStatus.h"

namespace fizz {

void VipInfoView::OnEnable() {
    StartRoutine(KeepRefreshed());
}

fern::Routine VipInfoView::KeepRefreshed() {
    co_await fern::WaitRealSeconds(0.01);
    while (true) {
        if (fern::Text* t = countdownText.get()) t->text = VipStatus::ExpirationCountdown(engine());
        if (fern::Text* t = vipPointText.get()) t->text = "Vip points: " + std::to_string(VipStatus::VipPoints(engine()));
        co_await fern::WaitRealSeconds(1);
    }
}

// FindScene gives a negative result when the shop's scene is not open, and only then does the key
// act here.
void VipInfoView::Update() {
    // The back key closes the window, unless the shop is open over it.
    if (engine().input.GetKeyUp(fern::KeyCode::Escape) && engine().FindScene(Shop::kScene) < 0) Hide();
}

void VipInfoView::ShowShop() {
    Shop::Open(engine(), false);
}

void VipInfoView::Hide() {
    // The window is switched off, not destroyed, so VipButton can show it again, and OnEnable then
    // restarts the refresh.
    gameObject()->SetActive(false);
}

void VipInfoView::Register(fern::TypeRegistry& types) {
    types.Register<VipInfoView>("VipInfoView")
        .Field("countdownText", &VipInfoView::countdownText)
        .Field("vipPointText", &VipInfoView::vipPointText)
        .Method("ShowShop", &VipInfoView::ShowShop)
        .Method("Hide", &VipInfoView::Hide);
}

}  // namespace fizz
