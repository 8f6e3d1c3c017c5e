// ShopView: the shop's main window. It waits off screen where the scene put it and slides into
// the middle when the shop opens without the promo window.
// Not here: what the window lists (ShopItemsController, the product rows), opening the scene (Shop).
// Depends on: the engine, WindowSlide.
#pragma once

#include "engine/engine/Engine.h"
#include "game/progress/shop/WindowSlide.h"

namespace fizz {

class ShopView : public fern::Cloneable<ShopView> {
public:
    /// Local position when the window became active: where it waits, off screen.
    fern::Vector3 homePosition;

    /// Slides to local (0, 0, 0) in 1 s.
    void ShowWindow();
    /// Slides back to homePosition in 0.5 s.
    void HideWindow();
    /// Shown, or sliding in.
    bool IsShown() const { return shown_; }
    /// A slide runs.
    bool IsMoving() const { return slide_.IsMoving(); }

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;

private:
    WindowSlide slide_;
    bool shown_ = false;
};

}  // namespace fizz
