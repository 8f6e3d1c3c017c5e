/*
 * Rescales a window on each late update so that its unscaled size, plus a margin on every side,
 * fits its canvas.
 */
#include "game/progress/shop/FitToScreen.h"

#include <algorithm>

#include "engine/ui/UI.h"

namespace fizz {

void FitToScreen::LateUpdate() {
    const auto* rect = GetComponent<fern::RectTransform>();
    const fern::Canvas* canvas = rect ? fern::ResolvePlacement(*gameObject()).canvas : nullptr;
    if (!canvas) return;
    const fern::Vector2 room = canvas->size() - fern::Vector2{2 * margin, 2 * margin};
    const fern::Vector2 size = rect->sizeDelta;
    if (size.x <= 0 || size.y <= 0) return;
    // The tighter direction decides for both axes. With a margin of 16, a canvas 720 tall leaves
    // 688, so a window 860 tall gets 0.8 if its width fits. The lower bound keeps the scale
    // positive when the margins use up the canvas.
    const float scale = std::clamp(std::min(room.x / size.x, room.y / size.y), 0.1f, 1.0f);
    transform()->localScale = {scale, scale, 1};
}

void FitToScreen::Register(fern::TypeRegistry& types) {
    types.Register<FitToScreen>("FitToScreen").Field("margin", &FitToScreen::margin);
}

}  // namespace fizz
