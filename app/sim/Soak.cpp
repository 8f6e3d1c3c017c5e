/*
 * Plays a long run of random chains on one Session and stops at the first thing that goes wrong.
 * SoakCommand turns the arguments into a move count and a seed, Soak does the playing and fills a
 * SoakReport, and the command turns that report into printed lines and an exit code. In Soak, a
 * turn waits for the board, draws a chain, waits for rest and checks the board before the move is
 * counted. A failure is written to the report's fault text and ends the run early, so the closing
 * heap and resident figures then stay at zero.
 */
#include "app/sim/Soak.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a compiler without __has_feature could not parse it on the same line.
// Clang is detected here and GCC by its own macro below; either one switches HeapInUse to the
// sanitizer's count.
#define FIZZ_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FIZZ_SOAK_ASAN 1
#endif
#if defined(FIZZ_SOAK_ASAN)
// The sanitizer runtime's own count; GCC ships the runtime but not this header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "app/sim/RandomChain.h"
#include "engine/base/Base.h"
#include "app/sim/Session.h"
#include "game/board/LevelManager.h"
#include "game/match/TipsManager.h"
#include "game/resolve/BoardInvariants.h"

namespace fizz::sim {

namespace {

// Linux gives VmRSS in kB, hence the factor 1024: "VmRSS: 5120 kB" becomes 5242880. stoull skips
// the blanks after the label and stops at the unit. The result is 0 when the file or the line
// cannot be read.
std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return static_cast<std::size_t>(std::stoull(line.substr(6))) * 1024;
    return 0;
}

struct Level {
    int number;
    std::string text;
};

// The shipped levels, 1, 2, 3 … up to the first number that has no file.
std::vector<Level> ShippedLevels(fern::Engine& engine) {
    std::vector<Level> levels;
    for (int n = 1;; ++n) {
        auto text = engine.resources.LoadText("Levels/" + std::to_string(n));
        // A failed load ends the list, so a gap hides what follows: with 1, 2 and 4 present, 1 and
        // 2 are played.
        if (!text.ok()) break;
        levels.push_back({n, *text});
    }
    return levels;
}

}  // namespace

std::size_t HeapInUse() {
#if defined(FIZZ_SOAK_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    // uordblks covers blocks in use inside the arenas, hblkhd the large blocks mapped on their
    // own; without the second, growth in big buffers would not show.
    return m.uordblks + m.hblkhd;
#endif
}

double SoakReport::GrowthPercent() const {
    if (heapAtBaseline == 0) return 0;
    // Both sizes become double before the subtraction, since unsigned values would wrap when the
    // heap has shrunk. From 40 MB, an end at 42 MB gives 5 and one at 38 MB gives -5.
    return 100.0 * (static_cast<double>(heapAtEnd) - static_cast<double>(heapAtBaseline)) /
           static_cast<double>(heapAtBaseline);
}

SoakReport Soak(int moves, std::uint64_t seed, const std::function<void(const std::string&)>& progress) {
    SoakReport report;
    Session session(seed);
    const std::vector<Level> levels = ShippedLevels(session.engine());
    report.levels = static_cast<int>(levels.size());
    if (levels.empty()) {
        report.fault = "no level files found";
        return report;
    }
    // Chain choice has its own generator, seeded with the low 32 bits of the seed; the session
    // gets all 64.
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    std::size_t next = 0;
    int movesThisStart = 0;
    // Leaves the running level and starts the next, wrapping after the last. On false the fault is
    // already set, so callers just return the report. The first call skips the wait, as nothing
    // has been played yet.
    auto start = [&]() -> bool {
        if (report.levelStarts > 0 && !session.WaitForRest()) {
            // next already points past the running level, so one step back names it: with three
            // levels and next at 0, that is index 2.
            report.fault = "level " + std::to_string(levels[(next + levels.size() - 1) % levels.size()].number) +
                           " never came to rest at its end";
            return false;
        }
        const Level& level = levels[next];
        next = (next + 1) % levels.size();
        if (auto started = session.StartLevel(level.text, level.number); !started.ok()) {
            report.fault = started.error().message;
            return false;
        }
        ++report.levelStarts;
        movesThisStart = 0;
        return true;
    };
    if (!start()) return report;

    while (report.moves < moves) {
        const std::string where = "level " + std::to_string(session.lm().currentLevel) + ", move " +
                                  std::to_string(report.moves);
        if (!session.WaitForChain()) {
            report.fault = where + ": the board never accepted a chain";
            return report;
        }
        const LevelManager& lm = session.lm();
        // A level is over when it ends, or once its moves (about its time, on a timed level)
        // are used up: the next level starts.
        const bool limitUsed = lm.limitType == LIMIT::MOVES ? lm.Limit < 1 : movesThisStart >= 40;
        if (session.LevelEnded() || limitUsed) {
            if (!start()) return report;
            continue;
        }
        auto chain = RandomChain(lm, rng);
        for (int tries = 0; tries < 100 && chain.empty() && !session.LevelEnded(); ++tries) {
            // No chain on the board: the hint finder has it reshuffled.
            session.RunFrames(10);
            if (!session.WaitForChain()) break;
            chain = RandomChain(session.lm(), rng);
        }
        if (chain.empty()) {
            if (!start()) return report;  // a board the growing blocks have closed
            continue;
        }
        // A changed moveID is the sign that the game took the chain, so it must be read before
        // drawing. lm is a reference, so the comparison below sees the new value.
        const int before = lm.moveID;
        session.DrawChain(chain);
        if (lm.moveID == before) {
            // A board on which the hint finder sees no chain is reshuffled, also mid-chain.
            // A timed level may run out while the chain is drawn: the next level starts.
            if (session.LevelEnded()) {
                if (!start()) return report;
                continue;
            }
            // A reshuffle excuses the refusal, and the turn is repeated without counting a move.
            // Any other state here is a fault.
            if (lm.gameStatus() != GameState::RegenLevel) {
                report.fault = where + ": a legal chain was not taken (state " +
                               std::to_string(static_cast<int>(lm.gameStatus())) + ", limit " +
                               std::to_string(lm.Limit) + ", chain of " + std::to_string(chain.size()) + ")";
                return report;
            }
            continue;
        }
        if (!session.WaitForRest()) {
            report.fault = where + ": the board never came to rest";
            return report;
        }
        // The check waits for rest, and the counters go up after it, so report.moves holds moves
        // that passed.
        if (const auto faults = BoardInvariants::Check(lm, true); !faults.empty()) {
            report.fault = where + ": " + faults.front();
            return report;
        }
        ++report.moves;
        ++movesThisStart;
        // The count rises by one at a time, so this is met once. A run of 500 moves never gets
        // here and keeps a baseline of 0, which turns the growth test off.
        if (report.moves == kSoakBaselineMoves) report.heapAtBaseline = HeapInUse();
        if (progress && report.moves % 10000 == 0)
            progress(std::to_string(report.moves) + " moves, " + std::to_string(report.levelStarts) +
                     " level starts, heap " + std::to_string(HeapInUse() >> 10) + " KB");
    }
    if (const TipsManager* tips = TipsManager::THIS) report.reshuffles = tips->noMatchesRequests;
    // Measured while the session and the level texts are still alive, as at the baseline, so that
    // the two figures compare the same things.
    report.heapAtEnd = HeapInUse();
    report.residentAtEnd = ResidentBytes();
    return report;
}

// argv must start at the first option, with the program and command names already taken off. A
// repeated option overwrites the earlier value.
int SoakCommand(int argc, const char* const* argv) {
    long long moves = 100000, seed = 1;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        long long* into = arg == "--moves" ? &moves : arg == "--seed" ? &seed : nullptr;
        if (!into || i + 1 >= argc) return 2;
        const std::string value = argv[++i];
        std::size_t used = 0;
        try {
            *into = std::stoll(value, &used);
        } catch (const std::exception&) {
            return 2;
        }
        // used tells how much stoll read: for "10k" it is 2 of 3 characters, so the value is
        // refused. The upper bound also keeps moves within int for the cast below. A seed may be
        // 0, a move count may not.
        if (used != value.size() || *into < (into == &moves ? 1 : 0) || *into > 100'000'000) return 2;
    }
    const auto began = std::chrono::steady_clock::now();
    const SoakReport r = Soak(static_cast<int>(moves), static_cast<std::uint64_t>(seed),
                              [](const std::string& line) { std::fprintf(stderr, "soak: %s\n", line.c_str()); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("soak: %d moves over %d levels (%d level starts, %d reshuffle requests) in %.0f s, board checked after every move\n",
                r.moves, r.levels, r.levelStarts, r.reshuffles, seconds);
    // Flushed before anything goes to stderr, so the summary comes first when both streams share a
    // terminal.
    std::fflush(stdout);
    if (!r.fault.empty()) {
        std::fprintf(stderr, "soak: %s\n", fern::Escaped(r.fault).c_str());
        return 1;
    }
    const double mb = 1.0 / (1 << 20);
    std::printf("soak: heap in use %.2f MB after %d moves, %.2f MB after %d (%+.1f %%); resident %.1f MB\n",
                static_cast<double>(r.heapAtBaseline) * mb, kSoakBaselineMoves, static_cast<double>(r.heapAtEnd) * mb,
                r.moves, r.GrowthPercent(), static_cast<double>(r.residentAtEnd) * mb);
    std::fflush(stdout);
    if (r.heapAtBaseline > 0 && r.GrowthPercent() > 10.0) {
        std::fprintf(stderr, "soak: the heap grew by more than 10 %% after the first %d moves\n", kSoakBaselineMoves);
        return 1;
    }
    return 0;
}

}  // namespace fizz::sim
