// Runner: drives an engine headless on a virtual clock, for tests and the playtester.
// What it is for: step frames or seconds, inject pointer and key events, find objects,
// read the log and what would have been drawn or played.
// What it does not do: no real time, no window; drawing happens only when asked.
// Depends on: engine/engine.
#pragma once

#include <functional>
#include <string_view>

#include "engine/engine/Engine.h"

namespace fern {

class Runner {
public:
    explicit Runner(EngineConfig config = {});
    Engine engine;
    /// Records the draw commands when drawing is on.
    NullRenderer renderer;
    /// Real seconds per frame used by Frames/Seconds (a steady 60 fps by default).
    double frameTime = 1.0 / 60.0;
    /// Called after every frame the runner runs (to draw it in a window, or to watch the game).
    std::function<void()> afterFrame;

    /// Runs `n` frames.
    void Frames(int n = 1);
    /// Runs frames until `seconds` of real time have passed (game time follows the time scale).
    void Seconds(double seconds);
    /// Runs frames until `done` returns true (tested before each frame) or `maxSeconds` of real
    /// time pass; returns whether `done` became true.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds = 60);
    /// Draws every frame into `renderer` (off by default: headless play skips drawing).
    void SetDrawing(bool on);

    /// Pointer events in screen pixels (bottom-left origin); they take effect next frame.
    void PointerDown(Vector2 screen);
    void PointerMove(Vector2 screen);
    void PointerUp(Vector2 screen);
    /// The same at a world position, through the main camera (which must exist).
    void PointerDownAt(Vector3 world);
    void PointerMoveAt(Vector3 world);
    void PointerUpAt(Vector3 world);
    /// Press, one frame, release, one frame.
    void Tap(Vector2 screen);
    /// Key press and release events.
    void KeyDown(KeyCode key);
    void KeyUp(KeyCode key);
    /// Press, one frame, release, one frame.
    void PressKey(KeyCode key);

    /// Shorthands.
    GameObject* Find(std::string_view path) const { return engine.Find(path); }
    bool LogContains(std::string_view fragment) const { return engine.log.Contains(std::string(fragment)); }
    /// Screen pixel (bottom-left origin) of a world point through the main camera.
    Vector2 ToScreen(Vector3 world) const;
};

}  // namespace fern
