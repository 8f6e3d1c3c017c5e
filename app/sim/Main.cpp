// fernfizz-sim: the headless playtester.
//   fernfizz-sim replay SCENARIO.json [--data-dir DIR] [--lean]
//       plays the scenario's chains or steps on the real game code on the virtual clock and
//       prints the game at rest afterwards as one JSON object; a malformed scenario, or a step
//       that cannot be done, is reported on standard error with exit 2. --lean plays faster by
//       working out nothing that only shows; the output is the same.
//   fernfizz-sim play LEVEL... [--bot NAME] [--plays N] [--seed S] [--jobs J] [--shard K/N] [--full]
//       plays levels with a bot, one JSON line per play (app/sim/Play.h), on lean engines unless
//       --full says otherwise; the lines are the same.
//   fernfizz-sim report PLAYS.jsonl... [--csv FILE] [--plot FILE.svg]
//       the per-level table of those lines (app/sim/Report.h).
//   fernfizz-sim soak [--moves N] [--seed N]
//       random chains over every level with the board checker after each move; exit 1 on a
//       broken rule or when the heap grew more than 10 % after the first 1,000 moves.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>
#include <algorithm>

#include "app/sim/Play.h"
#include "app/sim/Replay.h"
#include "app/sim/Report.h"
#include "app/sim/Soak.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FIZZ_SIM_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FIZZ_SIM_SANITIZED 1
#endif

namespace {

int Usage() {
    std::fputs("usage: fernfizz-sim replay SCENARIO.json [--data-dir DIR] [--lean]\n"
               "       fernfizz-sim play LEVEL... [--bot NAME] [--plays N] [--seed S] [--jobs J] [--shard K/N] [--full]\n"
               "       fernfizz-sim report PLAYS.jsonl... [--csv FILE] [--plot FILE.svg]\n"
               "       fernfizz-sim soak [--moves N] [--seed N]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The store's local date-times must not depend on the machine's time zone.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::vector<std::string> rest(argv + std::min(argc, 2), argv + argc);
    if (argc >= 2 && std::string(argv[1]) == "play") return fizz::sim::PlayMain(rest);
    if (argc >= 2 && std::string(argv[1]) == "report") return fizz::sim::ReportMain(rest);
    if (argc >= 2 && std::string(argv[1]) == "soak") {
        const int code = fizz::sim::SoakCommand(argc - 2, argv + 2);
        return code == 2 ? Usage() : code;
    }
    if (argc < 3 || std::string(argv[1]) != "replay") return Usage();
    std::string scenario;
    std::filesystem::path dataDir;
    bool lean = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data-dir" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (arg == "--lean") {
            lean = true;
        } else if (!arg.empty() && arg[0] != '-' && scenario.empty()) {
            scenario = arg;
        } else {
            return Usage();
        }
    }
    if (scenario.empty()) return Usage();
    fizz::sim::ReplayHooks hooks;
#if !defined(FIZZ_SIM_SANITIZED)
    // Done once the end state is out: taking a whole game apart object by object cost a fifth of
    // a short replay, and nothing is kept at exit (the store and analytics are written as they go).
    // The sanitizer build takes it apart, so what leaks still shows there.
    hooks.finished = [](fizz::sim::Session&, const fizz::sim::ReplayOutcome& out) {
        if (out.exitCode != 0) return;
        std::fputs(out.output.c_str(), stdout);
        std::fflush(stdout);
        std::_Exit(0);
    };
#endif
    const fizz::sim::ReplayOutcome out = fizz::sim::ReplayFile(scenario, dataDir, lean, hooks);
    if (out.exitCode != 0) {
        std::fprintf(stderr, "fernfizz-sim: %s\n", fern::Escaped(out.error).c_str());
        return out.exitCode;
    }
    std::fputs(out.output.c_str(), stdout);
    return 0;
}
