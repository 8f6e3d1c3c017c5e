// Time: the game clock of one Engine.
// What it is for: game time (scaled), real time, the fixed step and the frame counter.
// Times are doubles so a virtual clock stepped in 0.02 s frames stays exact enough for
// waits to resume on the frame that reaches them.
// What it does not do: it is advanced only by Engine::Frame; nothing reads the system clock here.
// Depends on: nothing.
#pragma once

#include <cstdint>

namespace fern {

/// Clock values as seen by game code. Written by the engine; read-only for components,
/// except timeScale, which game code sets (0 freezes game time, fixed steps, timed waits,
/// animators and tweens that run on game time).
struct Time {
    double time = 0;               ///< game seconds since start (scaled); the fixed time inside a fixed step
    double deltaTime = 0;          ///< scaled frame time, capped; fixedDeltaTime inside a fixed step
    double fixedDeltaTime = 0.02;  ///< game seconds per fixed step
    float timeScale = 1;           ///< game speed; 0 stops the game clock
    double maximumDeltaTime = 1.0 / 3.0;  ///< cap on one frame's real time
    double unscaledTime = 0;              ///< real seconds of frames since start
    double unscaledDeltaTime = 0;         ///< real seconds of this frame (capped)
    double realtimeSinceStartup = 0;      ///< real seconds since start, uncapped
    double fixedTime = 0;                 ///< time of the last fixed step
    std::int64_t frameCount = 0;          ///< frames begun so far
    bool inFixedStep = false;             ///< true while FixedUpdate and fixed-step routines run
};

}  // namespace fern
