// Fuzz target: the scenario reader of fernfizz-sim, then a short replay of what it read (the
// first three chains of at most ten cells, or the first six steps) on the real game, headless.
// Besides the sanitizers it checks that a refused scenario says why and that a replay ends with
// an exit status the program documents.
#include <string>

#include "app/sim/Replay.h"
#include "app/sim/Scenario.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fizz::fuzz::Expect;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A "level" path may name any file; only a regular file within the size cap is read.
    auto scenario = fizz::sim::ParseScenario(text, {});
    if (!scenario.ok()) {
        Expect(!scenario.error().message.empty(), "a refusal without a reason");
        return 0;
    }
    if (scenario->moves.size() > 3) scenario->moves.resize(3);
    for (auto& chain : scenario->moves)
        if (chain.size() > 10) chain.resize(10);
    // Scripted sessions as short: six steps, waits of a few seconds, chains of ten cells.
    if (scenario->steps.size() > 6) scenario->steps.resize(6);
    for (fizz::sim::Step& step : scenario->steps) {
        if (step.kind == "wait" && step.value.get<double>() > 5) step.value = 5;
        if (step.kind == "chain" && step.value.size() > 10) step.value.erase(step.value.begin() + 10, step.value.end());
    }
    const fizz::sim::ReplayOutcome out = fizz::sim::Replay(*scenario);
    Expect(out.exitCode == 0 || out.exitCode == 1 || out.exitCode == 2,
           "an exit status of " + std::to_string(out.exitCode));
    if (out.exitCode == 0) {
        Expect(!out.output.empty() && out.output.back() == '\n', "a replay without its line of output");
    } else {
        Expect(!out.error.empty(), "a failed replay without a reason");
    }
    return 0;
}
