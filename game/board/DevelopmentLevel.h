// DevelopmentLevel: opens a level without going through the map, for `fernfizz --level N` and
// for looking at levels while designing them: its pre-play popup (Play then starts the level as
// for a player), or its board straight away; and reads level files as the game does outside a
// running game (the level checker, the start-up check).
// Not here: the play states' own path into a level (PrepareGame, WaitForPopup).
// Depends on: the engine, game/board/LevelManager, game/progress/InitScript.
#pragma once

#include <string>
#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

/// Loads the game scene, stores `level` as the level to open, reads its file and builds its
/// board as a level start does. The error names the level file and its problem. Call before
/// the first frame; the board slides in over the next second.
fern::Result<void> OpenLevelForDevelopment(fern::Engine& engine, int level);

/// Loads the game scene, stores `level` as the level to open, reads its file and shows its
/// pre-play popup "MenuPlay", as a tap on the map does. The error names the level file and its
/// problem. Call before the first frame.
fern::Result<void> OpenPrePlayForDevelopment(fern::Engine& engine, int level);

/// The numbers of the level files ("Levels/<n>") in the asset folders, ascending.
std::vector<int> LevelNumbers(const fern::Resources& resources);
/// "there is no level 99; the levels are 1 to 14" (unless `level` is one of `levels`: empty).
std::string NoSuchLevel(const std::vector<int>& levels, int level);

/// Reads level `level` as OpenLevelForDevelopment would, in a scratch engine of its own with
/// the game scene's ingredient catalogue, so nothing is opened or built. A missing level says
/// which levels there are; a bad file names the file, line and problem.
fern::Result<void> CheckLevelForDevelopment(const fern::Resources& resources, int level);

class InitScript;
/// Sets `store`'s ingredient catalogue from the game scene's file, without building the scene,
/// so a level read outside the game knows the ingredients the game does.
fern::Result<void> LoadIngredientCatalogue(fern::Engine& engine, InitScript& store);

}  // namespace fizz
