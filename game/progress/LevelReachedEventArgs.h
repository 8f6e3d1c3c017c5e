// LevelReachedEventArgs: the argument of the level map's events (a level tapped, the
// character arrived at a level).
// Not here: the map itself.
// Depends on: nothing.
#pragma once

namespace fizz {

struct LevelReachedEventArgs {
    int Number = 0;  ///< the level number
};

}  // namespace fizz
