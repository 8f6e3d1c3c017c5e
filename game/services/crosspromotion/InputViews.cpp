/*
 * Translates pointer, timer and toggle activity into notifications whose names start with the
 * element's prefix. The pointer view compares each frame with the state it kept from the last one,
 * the timer runs as a routine from OnEnable, and the toggle view forwards a signal for as long as
 * it is enabled.
 */
#include "game/services/crosspromotion/InputViews.h"

#include <cmath>

#include "engine/physics/Physics.h"

namespace fizz {

// ---- raycast ----

bool CPRaycastView::Hit() const {
    const fern::Camera* camera = engine().graphics.MainCamera();
    if (!camera) return false;
    const fern::Vector3 world = camera->ScreenToWorldPoint(engine().input.mousePosition());
    for (const fern::Collider2D* c : gameObject()->GetComponents<fern::Collider2D>())
        if (c->isActiveAndEnabled() &&
            std::fabs(transform()->position().z - camera->transform()->position().z) <= distance &&
            c->OverlapPoint({world.x, world.y}))
            return true;
    return false;
}

void CPRaycastView::Update() {
    const fern::Input& input = engine().input;
    const bool hit = Hit();
    // Only a change is announced. over_ starts false, so a pointer already over the collider on
    // the first frame sends "@over".
    if (hit != over_) {
        over_ = hit;
        Notify(prefix + (hit ? "@over" : "@out"));
    }
    if (input.GetMouseButtonDown() && hit) {
        pressed_ = true;
        Notify(prefix + "@down");
    }
    if (input.GetMouseButton() && hit) Notify(prefix + "@hold");
    if (input.GetMouseButtonUp()) {
        if (hit) Notify(prefix + "@up");
        if (hit && pressed_) Notify(prefix + "@click");
        // Cleared on every release, also one outside, so a press that was dragged off cannot turn
        // a later release into a click.
        pressed_ = false;
    }
}

void CPRaycastView::Register(fern::TypeRegistry& types) {
    types.Register<CPRaycastView>("CPRaycastView")
        .Field("prefix", &CPRaycastView::prefix)
        .Field("distance", &CPRaycastView::distance);
}

// ---- timer ----

void CPTimerView::OnEnable() {
    StartRoutine(Run());
}

fern::Routine CPTimerView::Run() {
    // With count 3 and duration 2, steps 1, 2 and 3 are sent after about 2, 4 and 6 seconds, and
    // the completion follows the third at once. A count of 0 or below never leaves the loop.
    for (int step = 1; count <= 0 || step <= count; ++step) {
        if (realTime)
            co_await fern::WaitRealSeconds(duration);
        else
            co_await fern::WaitSeconds(duration);
        Notify(prefix + "@timer.step", step);
    }
    Notify(prefix + "@timer.complete");
}

void CPTimerView::Register(fern::TypeRegistry& types) {
    types.Register<CPTimerView>("CPTimerView")
        .Field("prefix", &CPTimerView::prefix)
        .Field("duration", &CPTimerView::duration)
        .Field("count", &CPTimerView::count)
        .Field("realTime", &CPTimerView::realTime);
}

// ---- toggle ----

void CPToggleView::OnEnable() {
    toggle_ = GetComponent<fern::Toggle>();
    if (toggle_) token_ = toggle_->onToggled.Connect([this](bool on) { Notify(prefix + "@change", on); });
}

void CPToggleView::OnDisable() {
    // Token 0 means not connected, as when the object had no toggle at OnEnable.
    if (toggle_ && token_ != 0) toggle_->onToggled.Disconnect(token_);
    token_ = 0;
}

void CPToggleView::Register(fern::TypeRegistry& types) {
    types.Register<CPToggleView>("CPToggleView").Field("prefix", &CPToggleView::prefix);
}

}  // namespace fizz
