#include "app/fernfizz/Start.h"

#include <cstdio>

#include "app/fernfizz/ShowcaseTouch.h"
#include "game/GameTypes.h"
#include "game/board/DevelopmentLevel.h"
#include "game/board/LevelManager.h"
#include "game/resolve/StartingPieces.h"
#include "game/services/DesktopServices.h"

namespace fizz::app {

void RegisterTypes(fern::Engine& engine) {
    fizz::RegisterGameTypes(engine.types);
    ShowcaseTouch::Register(engine.types);
}

void OpenPrefs(fern::Engine& engine, const Options& options) {
    const std::filesystem::path dir =
        options.dataDir.empty() ? fern::PlayerPrefs::DefaultDataDir() : options.dataDir;
    auto opened = engine.prefs.Open(dir, &engine.log);
    if (!opened.ok()) {
        std::fprintf(stderr, "fernfizz: %s; progress will not be saved\n", opened.error().message.c_str());
        engine.prefs.OpenInMemory();
    }
    // Analytics go to the same data folder as the store.
    fizz::InstallDesktopServices(engine, dir);
}

fern::Result<void> StartGame(fern::Engine& engine, const Options& options) {
    if (options.level > 0) {
        if (auto opened = fizz::OpenLevelForDevelopment(engine, options.level); !opened.ok()) return opened;
        if (options.pieces.empty() || !fizz::LevelManager::THIS) return fern::Ok();
        return fizz::StartingPieces::PlaceFromFile(*fizz::LevelManager::THIS, options.pieces);
    }
    auto scene = engine.resources.LoadScene("showcase");
    if (!scene.ok()) return scene.error();
    return fern::Ok();
}

}  // namespace fizz::app
