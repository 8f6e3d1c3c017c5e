// Scenario: what `fernfizz-sim replay` plays — a level (file or text), a seed, optional starting
// pieces and a list of chains — read from a JSON object.
// Not here: playing it (Replay).
// Depends on: engine/base (results), nlohmann-json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Base.h"

namespace fizz::sim {

/// One cell of a chain: column, row.
using Cell = std::pair<int, int>;

struct Scenario {
    std::string levelSource;  ///< the level file's path, or "levelText"
    std::string levelText;
    std::uint64_t seed = 1;
    std::optional<std::vector<std::string>> pieces;  ///< starting pieces, one row of tokens each
    std::vector<std::vector<Cell>> moves;            ///< chains, each drawn in order
};

/// Reads a scenario. A relative "level" path is looked up from the working directory, then
/// from `baseDir`. The error says which key is wrong and why.
fern::Result<Scenario> ParseScenario(const std::string& json, const std::filesystem::path& baseDir);

}  // namespace fizz::sim
