// VipButton: the VIP badge on the map, showing the VIP points (days left). Pressed, it shows the
// VIP window, made from its resource on first use and placed under "CanvasGlobal".
// Not here: the status (VipStatus), the window's content (VipInfoView).
// Depends on: the engine (interface, resources, routines), VipStatus.
#pragma once

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class VipButton : public fern::Cloneable<VipButton> {
public:
    /// The VIP window's resource.
    static constexpr const char* kVipInfo = "Prefabs/Shop/VipInfo";
    static thread_local VipButton* instance;

    fern::Ref<fern::Text> vipPointText;
    /// The VIP window, made on first use.
    fern::Ref<fern::GameObject> vipInfo;

    VipButton() = default;
    VipButton(const VipButton&) = default;
    ~VipButton() override;

    /// Shows the VIP window (making it the first time).
    void ShowVipInfo();
    /// Refreshes the badge's label when there is a badge.
    static void OnVipPointsChange();

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void Refresh();
    fern::Routine KeepRefreshed();
};

}  // namespace fizz
