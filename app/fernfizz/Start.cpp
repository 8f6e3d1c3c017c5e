#include "app/fernfizz/Start.h"

#include <cstdio>

#include "app/fernfizz/ShowcaseTouch.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"

namespace fizz::app {

void RegisterTypes(fern::Engine& engine) {
    fern::RegisterUiTypes(engine.types);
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
}

fern::Result<void> StartGame(fern::Engine& engine, const Options& options) {
    if (options.level > 0)
        engine.log.Info("--level " + std::to_string(options.level) +
                        ": levels cannot be opened yet; showing the showcase");
    auto scene = engine.resources.LoadScene("showcase");
    if (!scene.ok()) return scene.error();
    return fern::Ok();
}

}  // namespace fizz::app
