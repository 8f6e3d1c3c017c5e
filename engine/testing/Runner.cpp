/*
 * Drives the engine by calling Frame with the same step each time, so its clock moves only when a
 * caller asks. Pointer and key methods just queue events, and a following frame has to run before
 * they show. World-position variants project through the main camera and then reuse the screen
 * ones.
 */
#include "engine/testing/Runner.h"

namespace fern {

Runner::Runner(EngineConfig config) : engine(config) {}

void Runner::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        engine.Frame(frameTime);
        if (afterFrame) afterFrame();
    }
}

void Runner::Seconds(double seconds) {
    // Rounds to the nearest whole frame, with a minimum of one: at 1/60 per frame, 0.02 seconds is
    // 1.2 frames and runs 1.
    const int n = static_cast<int>(seconds / frameTime + 0.5);
    Frames(n < 1 ? 1 : n);
}

bool Runner::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    const double end = engine.time.realtimeSinceStartup + maxSeconds;
    while (!done()) {
        // Tested after `done`, so success on the last frame still counts.
        if (engine.time.realtimeSinceStartup >= end) return false;
        engine.Frame(frameTime);
        if (afterFrame) afterFrame();
    }
    return true;
}

void Runner::SetDrawing(bool on) {
    engine.graphics.renderer = on ? &renderer : nullptr;
}

void Runner::PointerDown(Vector2 s) {
    engine.input.Push({InputEvent::Kind::PointerDown, s});
}
void Runner::PointerMove(Vector2 s) {
    engine.input.Push({InputEvent::Kind::PointerMove, s});
}
void Runner::PointerUp(Vector2 s) {
    engine.input.Push({InputEvent::Kind::PointerUp, s});
}

Vector2 Runner::ToScreen(Vector3 world) const {
    const Camera* cam = Camera::main(engine);
    Check(cam != nullptr, "no main camera to aim the pointer through");
    return cam->WorldToScreenPoint(world);
}

void Runner::PointerDownAt(Vector3 w) {
    PointerDown(ToScreen(w));
}
void Runner::PointerMoveAt(Vector3 w) {
    PointerMove(ToScreen(w));
}
void Runner::PointerUpAt(Vector3 w) {
    PointerUp(ToScreen(w));
}

void Runner::Tap(Vector2 s) {
    PointerDown(s);
    // Keeps press and release in separate frames.
    Frames(1);
    PointerUp(s);
    Frames(1);
}

void Runner::KeyDown(KeyCode k) {
    engine.input.Push({InputEvent::Kind::KeyDown, {}, k});
}
void Runner::KeyUp(KeyCode k) {
    engine.input.Push({InputEvent::Kind::KeyUp, {}, k});
}

void Runner::PressKey(KeyCode k) {
    KeyDown(k);
    Frames(1);
    KeyUp(k);
    Frames(1);
}

}  // namespace fern
