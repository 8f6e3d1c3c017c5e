/*
 * Keeps the VIP badge's label current and opens the VIP window. A routine started on enable
 * rewrites the label every 60 seconds, and OnVipPointsChange does so at once through the shared
 * instance. The window is made on the first press and kept in vipInfo for later ones.
 */
#include "game/progress/shop/VipButton.h"

#include "game/progress/shop/VipStatus.h"

namespace fizz {

thread_local VipButton* VipButton::instance = nullptr;

VipButton::~VipButton() {
    // A badge that woke later owns the handle by now and keeps it.
    if (instance == this) instance = nullptr;
}

void VipButton::Awake() {
    instance = this;
}

void VipButton::OnEnable() {
    StartRoutine(KeepRefreshed());
}

fern::Routine VipButton::KeepRefreshed() {
    co_await fern::WaitRealSeconds(0.01);
    while (true) {
        Refresh();
        co_await fern::WaitRealSeconds(60);
    }
}

void VipButton::Refresh() {
    if (fern::Text* label = vipPointText.get()) label->text = std::to_string(VipStatus::VipPoints(engine()));
}

void VipButton::OnVipPointsChange() {
    if (instance) instance->Refresh();
}

void VipButton::ShowVipInfo() {
    fern::Engine& e = engine();
    // The failure paths below return with vipInfo still empty, so the next press tries again.
    if (!vipInfo) {
        fern::GameObject* canvas = e.Find("CanvasGlobal");
        auto prefab = e.resources.LoadPrefab(kVipInfo);
        if (!canvas || !prefab.ok()) {
            e.log.Error(prefab.ok() ? std::string("no CanvasGlobal for the VIP window") : prefab.error().message);
            return;
        }
        auto made = e.resources.Instantiate(**prefab, canvas->transform());
        if (!made.ok()) {
            e.log.Error(made.error().message);
            return;
        }
        vipInfo = *made;
        // Kept inactive while it is placed and scaled; the last line switches on new and kept
        // windows alike.
        vipInfo->SetActive(false);
        vipInfo->transform()->localPosition = fern::Vector3(0, 0, 0);
        vipInfo->transform()->localScale = fern::Vector3::one();
    }
    vipInfo->SetActive(true);
}

void VipButton::Register(fern::TypeRegistry& types) {
    types.Register<VipButton>("VipButton")
        .Field("vipPointText", &VipButton::vipPointText)
        .Method("ShowVipInfo", &VipButton::ShowVipInfo);
}

}  // namespace fizz
