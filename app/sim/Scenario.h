// Scenario: what `fernfizz-sim replay` plays — how the game starts (a level straight away, or
// the app as a player starts it), the store it starts with, a level (file or text) and its
// number, a seed, optional starting pieces, and either a list of chains or a list of steps —
// read from a JSON object.
// Not here: playing it (Replay), what each step kind does (Steps).
// Depends on: engine/base (results), nlohmann-json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Base.h"
#include "engine/base/Math.h"
#include "engine/io/DateTime.h"

namespace fern {
enum class HouseVideoScript;
}

namespace fizz::sim {

/// One cell of a chain: column, row.
using Cell = std::pair<int, int>;

/// One step of a scripted session: its kind ("press", "button", ...) and its value.
struct Step {
    std::string kind;
    nlohmann::json value;
};

/// Device facts a session runs with (the test fake's); unset ones keep the fake's.
struct DeviceFacts {
    std::optional<fern::Vector2> screen;  ///< pixels, width and height
    std::optional<int> memoryMB;
    std::optional<fern::Rect> safeArea;  ///< pixels from the lower-left corner
};

/// How the desktop store's dialog is answered in a session.
enum class PurchaseAnswer { Complete, Cancel, Fail };

struct Scenario {
    enum class Start { Level, App };
    Start start = Start::Level;           ///< "level": the level at once; "app": as the game starts
    std::optional<fern::DateTime> clock;  ///< the wall clock the session starts at; unset: its own
    PurchaseAnswer purchases = PurchaseAnswer::Complete;
    std::string levelSource;  ///< the level file's path, or "levelText"; empty: none given
    std::string levelText;
    int levelNumber = 1;  ///< the number the level plays as
    std::uint64_t seed = 1;
    /// Preference keys and values written to the fresh store before the start, in file order.
    std::vector<std::pair<std::string, nlohmann::json>> store;
    std::optional<std::vector<std::string>> pieces;  ///< starting pieces, one row of tokens each
    std::vector<std::vector<Cell>> moves;            ///< chains, each drawn in order
    std::vector<Step> steps;                         ///< or: steps, each run in order
    bool scripted = false;                           ///< "steps" was given (maybe empty)
    /// "videos": how every video ends, or per placement (unnamed ones are not ready); none given:
    /// no video is ready.
    std::optional<fern::HouseVideoScript> videos;
    std::map<std::string, fern::HouseVideoScript> videoPlacements;
    std::string settingsUrl;            ///< "settingsUrl": where the game downloads its settings file
    std::optional<DeviceFacts> device;  ///< "device"
    std::string promoUrl;               ///< "promoUrl": the cross-promotion catalogue

    bool hasLevel() const { return !levelSource.empty(); }
};

/// Reads a scenario. A relative "level" path is looked up from the working directory, then
/// from `baseDir`. The error says which key is wrong and why.
fern::Result<Scenario> ParseScenario(const std::string& json, const std::filesystem::path& baseDir);

/// A chain [[c, r], ...]; the error starts with the place of the bad part ("[2]: a cell is ...").
fern::Result<std::vector<Cell>> ReadCells(const nlohmann::json& chain);
/// A cell [c, r]; the error starts with ": ".
fern::Result<Cell> ReadCell(const nlohmann::json& cell);

/// A UTC date-time written "2025-01-01T12:00:00Z" (the Z may be left out); the error says why not.
fern::Result<fern::DateTime> ReadClock(const nlohmann::json& value);

/// "[c, r]" for messages.
std::string CellText(Cell cell);

/// A step as the scenario wrote it, for messages: "steps[2] {"button":"MenuPlay.Play"}".
std::string DescribeStep(std::size_t index, const Step& step);

}  // namespace fizz::sim
