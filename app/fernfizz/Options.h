// Options: the command line of the fernfizz program.
// What it is for: turning argv into settings the start-up reads, with a clear error for a bad
// option. What it does not do: no defaults that need the environment (the data folder and the
// seed are settled at start-up).
// Depends on: engine/base (Result).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/base/Base.h"

namespace fizz::app {

struct Options {
    int width = 540;  ///< --window WxH (logical points)
    int height = 960;
    bool windowGiven = false;
    bool fullscreen = false;
    std::optional<std::uint64_t> seed;  ///< --seed N; unset: from the clock (1 for screenshots)
    std::filesystem::path dataDir;      ///< --data-dir DIR; empty: the player's data folder
    int level = 0;                      ///< --level N: open that level's pre-play popup; 0: none
    bool showcase = false;              ///< --showcase: the art showcase instead of the game
    std::filesystem::path pieces;       ///< --pieces FILE: the first pieces of that level
    std::string promoUrl;               ///< --promo-url URL; empty: FERNFIZZ_PROMO_URL
    std::filesystem::path record;       ///< --record FILE: the game written down as it is played
    std::filesystem::path watch;        ///< --watch FILE: a scenario played in the window
    bool mute = false;
    std::filesystem::path screenshot;  ///< --screenshot FILE: render, save a PNG, exit
    int frames = 0;                    ///< --frames N; with --screenshot 30 when unset
    bool software = false;             ///< --software: no GPU renderer
    bool storeFails = false;           ///< --store-fails: every purchase is declined
    bool verbose = false;              ///< --verbose: log to stderr, timings and frame rate
    bool noAds = false;                ///< --no-ads: no video is ever ready
    std::string settingsUrl;           ///< --settings-url URL; empty: FERNFIZZ_SETTINGS_URL or none
    bool help = false;
};

/// Reads the options after argv[0]. An Error says which option is wrong and why.
fern::Result<Options> ParseOptions(int argc, const char* const* argv);

/// The --help text.
std::string Usage();

}  // namespace fizz::app
