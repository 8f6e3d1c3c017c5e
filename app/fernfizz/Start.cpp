/*
 * Takes the program from parsed options to its first scene in steps that the caller puts in order:
 * OpenPrefs, RegisterTypes, StartGame, then ShowStoreNotice. OpenPrefs settles the store, the
 * desktop services and two download addresses, which it leaves in static members of game classes.
 * A store that cannot be opened only yields a notice, while a scene, level or pieces file that
 * fails is returned as an error.
 */
#include "app/fernfizz/Start.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/fernfizz/ShowcaseTouch.h"
#include "game/GameTypes.h"
#include "game/board/DevelopmentLevel.h"
#include "game/board/LevelManager.h"
#include "game/progress/StoreNotice.h"
#include "game/resolve/StartingPieces.h"
#include "game/services/Advertising.h"
#include "game/services/DesktopServices.h"
#include "game/services/crosspromotion/CPModel.h"

namespace fizz::app {

void RegisterTypes(fern::Engine& engine) {
    fizz::RegisterGameTypes(engine.types);
    ShowcaseTouch::Register(engine.types);
}

// Also used for the recordings folder, so that the store and the recordings share one place.
std::filesystem::path DataDir(const Options& options) {
    return options.dataDir.empty() ? fern::PlayerPrefs::DefaultDataDir() : options.dataDir;
}

OpenedPrefs OpenPrefs(fern::Engine& engine, const Options& options) {
    const std::filesystem::path dir = DataDir(options);
    auto opened = engine.prefs.Open(dir, &engine.log);
    std::string notice = engine.prefs.Notice();
    if (!opened.ok()) {
        std::fprintf(stderr, "fernfizz: %s; progress will not be saved\n",
                     fern::Escaped(opened.error().message).c_str());
        engine.prefs.OpenInMemory();
        // Replaces whatever the store reported with a text fit for the player; the details have
        // just gone to standard error.
        notice = "Progress cannot be saved: the game's data folder cannot be used.";
    } else if (!notice.empty()) {
        std::fprintf(stderr, "fernfizz: %s (data folder '%s')\n", notice.c_str(),
                     fern::Escaped(dir.native()).c_str());
    }
    // Analytics go to the same data folder as the store.
    fern::HouseVideoSettings videos = fizz::GameHouseVideo();
    videos.noAds = options.noAds;
    fizz::InstallDesktopServices(engine, dir, std::move(videos), options.storeFails);
    std::string settings = options.settingsUrl;
    // The option wins over the environment. It cannot have been given empty, as ParseOptions
    // refuses that, so empty means absent.
    if (settings.empty())
        if (const char* env = std::getenv("FERNFIZZ_SETTINGS_URL")) settings = env;
    fizz::Advertising::settingsAddress = settings;
    const char* promo = std::getenv("FERNFIZZ_PROMO_URL");
    // The option first, then the variable, then an empty address. The test of promo is needed
    // because a string must not be built from a null pointer.
    fizz::CPModel::DefaultConfigFileUrl = !options.promoUrl.empty() ? options.promoUrl : promo ? promo : "";
    return {opened.ok(), notice};
}

void ShowStoreNotice(fern::Engine& engine, const std::string& notice) {
    if (!notice.empty()) fizz::StoreNotice::Show(engine, notice);
}

namespace {

// The pieces are checked against the level opened with --level before the game starts; they go
// on the board when it is built.
fern::Result<void> PiecesOnFirstBoard(fern::Engine& engine, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fern::Error{file.string() + ": cannot be read"};
    std::ostringstream text;
    text << in.rdbuf();
    auto rows = fizz::StartingPieces::ParseText(text.str(), file.string());
    if (!rows.ok()) return rows.error();
    // The fit can be checked now only if a level is loaded. Otherwise a misfit comes out through
    // the callback below, which logs it and does not stop the game.
    if (const fizz::LevelManager* lm = fizz::LevelManager::THIS; lm && lm->levelLoaded)
        if (auto fits = rows->Fits(*lm); !fits.ok()) return fern::Error{file.string() + ": " + fits.error().message};
    // The callback runs after this function has returned, so it keeps its own copy of the file
    // name; engine is held by reference and must outlive it.
    rows->PlaceOnNextBoard([&engine, name = file.string()](const fern::Error& misfit) {
        engine.log.Error(name + ": " + misfit.message);
    });
    return fern::Ok();
}

}  // namespace

fern::Result<void> StartGame(fern::Engine& engine, const Options& options) {
    // Tested first, so --showcase wins when --level is given too.
    if (options.showcase) {
        auto scene = engine.resources.LoadScene("showcase");
        if (!scene.ok()) return scene.error();
        return fern::Ok();
    }
    if (options.level > 0) {
        // The level is opened before the pieces are read, so that they can be checked against it.
        if (auto opened = fizz::OpenPrePlayForDevelopment(engine, options.level); !opened.ok()) return opened;
        if (options.pieces.empty()) return fern::Ok();
        return PiecesOnFirstBoard(engine, options.pieces);
    }
    auto scene = engine.resources.LoadScene("start");
    if (!scene.ok()) return scene.error();
    return fern::Ok();
}

}  // namespace fizz::app
