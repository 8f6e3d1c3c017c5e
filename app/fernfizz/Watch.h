// Watch: `fernfizz --watch FILE` plays a scenario — a recording, one written by hand, or one
// line of `fernfizz-sim play` output — in the window at real speed, through the same session
// and frames as `fernfizz-sim replay`, so it ends where the replay ends. The pointer is drawn as
// a hand; a chain is drawn slowly enough to follow. Space pauses, the right arrow plays one
// move or step, + and - change the speed (a quarter to eight times), Escape ends.
// Not here: reading the scenario or playing its steps (app/sim), the window (engine/sdl).
// Depends on: app/sim (Replay, Session), engine/sdl.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "engine/sdl/Sdl.h"

namespace fizz::app {

struct WatchOptions {
    fern::SdlOptions window;
    /// Frames run as fast as they can, none is shown to a person (tests on the offscreen backend).
    bool unpaced = false;
    /// The speed to start at (1 = real speed).
    double speed = 1;
    /// Where the last frame is saved as a PNG; empty: nowhere.
    std::filesystem::path screenshot;
    /// Gets the end state as soon as the play is over (the window then stays until Escape).
    std::function<void(const std::string&)> ended;
};

/// What a watch ends with: the end state as `fernfizz-sim replay` prints it (exit 0), or the
/// message and exit code (2 a bad scenario, 1 a game that never came to rest or no window).
struct WatchOutcome {
    int exitCode = 0;
    std::string output;
    std::string error;
    bool endedEarly = false;  ///< Escape or the window closed before the end
};

WatchOutcome Watch(const std::filesystem::path& file, const WatchOptions& options);

}  // namespace fizz::app
