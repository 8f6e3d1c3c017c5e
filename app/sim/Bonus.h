// Bonus: the map's bonus features in scripted sessions — opening the wheel, the chest or the
// daily calendar as their map buttons do, and their state in the output.
// Not here: the features themselves (game/progress/rewards).
// Depends on: app/sim/Session, the game's rewards.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine/Engine.h"

namespace fizz::sim {

class Session;

/// The features an "open" step names: "wheel", "chest", "daily".
bool IsBonusName(const std::string& name);
/// Presses the feature's map button.
fern::Result<void> OpenBonus(Session& session, const std::string& name);
/// {"wheel": {"ready", "label"}, "chest": {"ready", "label"}, "daily": {"open", "day"}}.
nlohmann::ordered_json BonusState(const fern::Engine& engine);
/// True while a wheel spins, an opened chest shows its prize or the ten-level check waits for the map.
bool BonusPlaying(const fern::Engine& engine);

}  // namespace fizz::sim
