// ShopCallbackView: the shop's result panel. After a purchase it slides in with "Success" and
// one row per thing granted ("+100" beside the gem), or with "Failed" and the failure text.
// Rewarded videos watched in the shop use the same success form. On a keyboard F1 slides the
// panel in and F2 out.
// Not here: the grants (ShopReward), the purchase itself.
// Depends on: the engine's interface, ShopItemIDs, WindowSlide.
#pragma once

#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "engine/services/Services.h"
#include "engine/ui/UI.h"
#include "game/progress/shop/ShopItem.h"
#include "game/progress/shop/WindowSlide.h"

namespace fizz {

class ShopCallbackView : public fern::Cloneable<ShopCallbackView> {
public:
    /// The panel of the open shop.
    static thread_local ShopCallbackView* instance;
    /// Development builds name the failure's reason instead of the player's text.
#ifdef NDEBUG
    static inline thread_local bool developmentBuild = false;
#else
    static inline thread_local bool developmentBuild = true;
#endif
    /// The failure form's text for players.
    static constexpr const char* kFailedText = "Unable to make purchase. \n Please try again!";

    ShopCallbackView() = default;
    ShopCallbackView(const ShopCallbackView&) = default;
    ~ShopCallbackView() override;

    // ---- set with the scene ----
    fern::Ref<fern::Text> title;
    fern::Ref<fern::Text> failedDescription;
    fern::Ref<fern::Text> successDescription;
    /// One row per ShopItemIDs name (the object's name), each with a child text "CountLabel".
    std::vector<fern::Ref<fern::GameObject>> items;
    /// Local position when the panel became active: where it waits, off screen.
    fern::Vector3 homePosition;
    /// Where the shown rows go, two to a line: the y of the middle of their block, the step
    /// down from line to line and each column's distance from the middle (a row alone on its
    /// line is centred).
    float rowsMiddle = 40;
    float rowStep = 72;
    float columnOffset = 100;

    /// The success form of the open shop's panel with these rows; nothing without an open shop.
    static void Show(const std::vector<ShopItem>& purchasedItems);
    /// The failure form, naming the reason in development builds.
    static void Show(fern::PurchaseFailure reason);
    /// Slides the panel back to homePosition in 0.5 s.
    void Hide();
    /// Slides the panel to local (0, 0, 0) in 1 s, as it is.
    void SlideIn();

    /// Shown, or sliding in.
    bool IsShown() const { return shown_; }
    /// A slide runs.
    bool IsMoving() const { return slide_.IsMoving(); }
    /// The title shown ("Success", "Failed").
    std::string TitleText() const;
    /// The rows shown, in the order of `items`, with their texts: {"gems", "+100"}.
    std::vector<std::pair<std::string, std::string>> ShownRows() const;

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void Update() override;

private:
    void ShowSuccess(const std::vector<ShopItem>& purchasedItems);
    void ShowFailure(fern::PurchaseFailure reason);
    void HideRows();
    void LayOutRows();
    WindowSlide slide_;
    bool shown_ = false;
};

}  // namespace fizz
