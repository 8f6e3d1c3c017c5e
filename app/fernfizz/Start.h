// Start: the program's start-up steps, each small so the game's own start-up plugs in here.
// What it is for: registering the component classes, opening the player's store and loading
// the first scene. What it does not do: no window, no frame loop (main.cpp).
// Depends on: engine/engine, game/GameTypes.h, app/fernfizz/Options.h.
#pragma once

#include <string>

#include "app/fernfizz/Options.h"
#include "engine/engine/Engine.h"

namespace fizz::app {

/// Registers the component classes the scenes use: the game's and the program's own (the
/// engine's, interface included, are registered by the Engine itself).
void RegisterTypes(fern::Engine& engine);

/// Opens engine.prefs in options.dataDir (or the player's data folder). A folder that cannot be
/// used is reported and the store is kept in memory: the game runs, progress is not saved.
/// What the player must be told about the store (one line has gone to standard error), or an
/// empty text; and whether the store is kept in the data folder (false: in memory only).
struct OpenedPrefs {
    bool stored = false;
    std::string notice;
};
OpenedPrefs OpenPrefs(fern::Engine& engine, const Options& options);
/// The folder of the player's data: options.dataDir or the default one.
std::filesystem::path DataDir(const Options& options);

/// Loads the first scene: the start scene (the game as a player starts it), the showcase, or
/// with options.level the game with that level's pre-play popup. options.pieces go on the
/// first board built.
fern::Result<void> StartGame(fern::Engine& engine, const Options& options);

/// Shows OpenPrefs' notice in the game window, when there is one.
void ShowStoreNotice(fern::Engine& engine, const std::string& notice);

}  // namespace fizz::app
