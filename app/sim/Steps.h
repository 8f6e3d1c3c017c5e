// Steps: the kinds of step a scripted session runs — each checks its value when the scenario
// is read and plays it on a Session. A new kind is a check, a run and one line in the table.
// Not here: reading the scenario (Scenario) or running the list (Replay).
// Depends on: app/sim/Session, nlohmann-json.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/base/Base.h"

namespace fizz::sim {

class Session;

struct StepKind {
    const char* name;
    /// Checks the value of a step of this kind; the error says what the value should be.
    fern::Result<void> (*check)(const nlohmann::json& value);
    /// Plays the step; the error says why it cannot be done.
    fern::Result<void> (*run)(Session& session, const nlohmann::json& value);
    /// The game settles first (every kind but the chain, which waits for the board itself).
    bool settleFirst = true;
};

/// The kind of that name, or null.
const StepKind* FindStepKind(std::string_view name);
/// The names of every kind, for messages: "chain, press, button, ...".
std::string StepKindNames();

}  // namespace fizz::sim
