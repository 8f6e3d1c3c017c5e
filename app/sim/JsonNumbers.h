// JsonNumbers: whole numbers of a scenario checked against the range the game can hold, each
// refused with its text as written. The JSON reader keeps integers of up to 64 bits exactly and
// silently turns longer ones into floating point, so those are caught in the text before parsing.
// Not here: what the numbers mean (Scenario, Steps).
// Depends on: engine/base (results), nlohmann-json.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/Base.h"

namespace fizz::sim {

/// Refuses a JSON text holding a whole number (outside strings) that needs more than 64 bits:
/// "line N: <number as written> is outside the 64-bit whole numbers".
fern::Result<void> RefuseLongWholeNumbers(std::string_view jsonText);

/// The value of a whole number from `min` to `max`; otherwise the error
/// "<number as written> is outside <min> to <max>" (or "... is not a whole number").
fern::Result<std::int64_t> WholeIn(const nlohmann::json& number, std::int64_t min, std::int64_t max);

}  // namespace fizz::sim
