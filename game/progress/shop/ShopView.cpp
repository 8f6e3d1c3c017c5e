/*
 * Slides the shop's main window between its waiting place and local zero, and tracks whether it is
 * meant to be shown.
 */
#include "game/progress/shop/ShopView.h"

namespace fizz {

void ShopView::Awake() {
    // Read before any slide, since HideWindow returns here.
    homePosition = transform()->localPosition;
}

void ShopView::ShowWindow() {
    shown_ = true;
    slide_.To(gameObject(), {0, 0, 0}, WindowSlide::kIn);
}

void ShopView::HideWindow() {
    shown_ = false;
    slide_.To(gameObject(), homePosition, WindowSlide::kOut);
}

void ShopView::Register(fern::TypeRegistry& types) {
    types.Register<ShopView>("ShopView")
        .Method("ShowWindow", &ShopView::ShowWindow)
        .Method("HideWindow", &ShopView::HideWindow);
}

}  // namespace fizz
