// DevelopmentLevel: opens a level's board straight away, without the map and the pre-play
// popup, for `fernfizz --level N` and for looking at levels while designing them.
// Not here: the play states' own path into a level (PrepareGame, WaitForPopup).
// Depends on: the engine, game/board/LevelManager.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

/// Loads the game scene, stores `level` as the level to open, reads its file and builds its
/// board as a level start does. The error names the level file and its problem. Call before
/// the first frame; the board slides in over the next second.
fern::Result<void> OpenLevelForDevelopment(fern::Engine& engine, int level);

/// The numbers of the level files ("Levels/<n>") in the asset folders, ascending.
std::vector<int> LevelNumbers(const fern::Resources& resources);

}  // namespace fizz
