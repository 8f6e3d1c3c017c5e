// fernfizz-sim: the headless playtester.
//   fernfizz-sim replay SCENARIO.json [--data-dir DIR]
//       plays the scenario's chains or steps on the real game code on the virtual clock and
//       prints the game at rest afterwards as one JSON object; a malformed scenario, or a step
//       that cannot be done, is reported on standard error with exit 2.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "app/sim/Replay.h"

namespace {

int Usage() {
    std::fputs("usage: fernfizz-sim replay SCENARIO.json [--data-dir DIR]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The store's local date-times must not depend on the machine's time zone.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    if (argc < 3 || std::string(argv[1]) != "replay") return Usage();
    std::string scenario;
    std::filesystem::path dataDir;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data-dir" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && scenario.empty()) {
            scenario = arg;
        } else {
            return Usage();
        }
    }
    if (scenario.empty()) return Usage();
    const fizz::sim::ReplayOutcome out = fizz::sim::ReplayFile(scenario, dataDir);
    if (out.exitCode != 0) {
        std::fprintf(stderr, "fernfizz-sim: %s\n", out.error.c_str());
        return out.exitCode;
    }
    std::fputs(out.output.c_str(), stdout);
    return 0;
}
