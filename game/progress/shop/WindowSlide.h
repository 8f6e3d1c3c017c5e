// WindowSlide: how the shop's windows and panels come and go — a slide of their local position
// with the ease-in-out-back curve, on real time so a paused game does not hold the shop still.
// Not here: where each window waits (the views keep their home positions).
// Depends on: the engine's tweens.
#pragma once

#include "engine/anim/Tween.h"

namespace fizz {

class WindowSlide {
public:
    /// Seconds of a slide into view and back out of it.
    static constexpr float kIn = 1.0f;
    static constexpr float kOut = 0.5f;

    /// Slides `window` to `to` (local position) in `seconds`, replacing a slide under way.
    void To(fern::GameObject* window, fern::Vector3 to, float seconds);
    /// True while a slide runs.
    bool IsMoving() const { return tween_.IsActive(); }

private:
    fern::Tween tween_;
};

}  // namespace fizz
