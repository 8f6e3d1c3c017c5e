// ShopItemsController: the shop's product list with its more/less switch. The short list (the
// basic rows) shows first; the switch slides it out to the right and the long list in, row by
// row, and back. A press of the switch locks it for a second.
// Not here: what a row sells (PurchaseButton, ShopReward).
// Depends on: the engine (interface, tweens, routines).
#pragma once

#include <vector>

#include "engine/anim/Tween.h"
#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class ShopItemsController : public fern::Cloneable<ShopItemsController> {
public:
    // ---- set with the scene ----
    float DefaultDelay = 0.2f;  ///< before the first row moves (s)
    float DelayRise = 0.1f;     ///< more for each following row (s)
    float AnimationTime = 0.3f;  ///< one row's move (s)
    /// The basic rows move together instead of two by two.
    bool areBasicItemsInGrid = true;
    std::vector<fern::Ref<fern::GameObject>> basicItems;
    /// Where each basic row stood before it slid out.
    std::vector<fern::Vector3> basicItemsStartPosition;
    std::vector<fern::Ref<fern::GameObject>> items;
    fern::Ref<fern::ScrollRect> scrollBar;
    /// Local x a row slides out to; y stays the row's own.
    fern::Vector3 hidePosition{700, 0, 0};
    bool itemsHidden = true;
    fern::Ref<fern::Button> moreLessButton;
    fern::Ref<fern::Text> moreLessLabel;

    /// true: the long list jumps out at once. false: the switch — the shown list slides out and
    /// the other slides in.
    void SwitchMoreLess(bool hide);
    /// The switch's click: SwitchMoreLess(false), then the switch rests for a second.
    void OnSwitchPressed();
    /// A row slides, or waits to.
    bool IsMoving() const;

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    /// Slides every basic row out; returns the delay at which the last one starts.
    float SlideOutBasic();
    void SlideOutItems();
    void SlideInItems();
    void SlideInBasic();
    float BasicDelay(std::size_t k) const;
    void SlideRow(fern::GameObject* row, fern::Vector3 to, float delay, bool hidesRow);
    void SetScrolling(bool on);
    fern::Routine After(float seconds, void (ShopItemsController::*then)());
    fern::Routine SwitchRest();

    std::vector<fern::Tween> moves_;
    int waiting_ = 0;  // routines about to slide rows
    fern::SignalToken switchToken_ = 0;
};

}  // namespace fizz
