/*
 * Slides a window to a local position with a tween it keeps, so the next slide can stop that one.
 */
#include "game/progress/shop/WindowSlide.h"

namespace fizz {

void WindowSlide::To(fern::GameObject* window, fern::Vector3 to, float seconds) {
    if (!window) return;
    // Two live tweens would both write the same position.
    tween_.Kill();
    tween_ = window->engine()
                 .Module<fern::Tweens>()
                 .MoveLocal(window, to, seconds)
                 .SetEase(fern::Ease::InOutBack)
                 .SetUpdate(true);
}

}  // namespace fizz
