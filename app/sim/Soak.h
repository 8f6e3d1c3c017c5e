// Soak: `fernfizz-sim soak` — random legal chains over every shipped level, one level start
// after another, with the board checker after each move, and the heap in use measured after
// the first 1,000 moves and at the end: a long run must not grow.
// Not here: choosing a chain (RandomChain), driving the game (Session).
// Depends on: app/sim (Session, RandomChain), game/resolve/BoardInvariants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fizz::sim {

struct SoakReport {
    int moves = 0;        ///< chains taken and resolved
    int levels = 0;       ///< distinct levels played
    int levelStarts = 0;  ///< times a level was started
    int reshuffles = 0;   ///< times the hint finder found no chain and asked for a reshuffle
    std::size_t heapAtBaseline = 0;  ///< bytes in use after the first 1,000 moves (0 if never reached)
    std::size_t heapAtEnd = 0;       ///< bytes in use after the last move
    std::size_t residentAtEnd = 0;   ///< resident memory of the process at the end
    std::string fault;               ///< the first broken rule or stuck board; empty when sound

    /// Growth of the heap in use from the baseline to the end, in percent.
    double GrowthPercent() const;
};

/// The moves after which the heap in use is first measured.
inline constexpr int kSoakBaselineMoves = 1000;

/// Plays `moves` random chains over the shipped levels in turn. `progress`, when given, hears
/// a line every 10,000 moves.
SoakReport Soak(int moves, std::uint64_t seed, const std::function<void(const std::string&)>& progress = {});

/// Bytes the program's allocator holds for it now (the sanitizer's allocator in its build).
std::size_t HeapInUse();

/// `fernfizz-sim soak [--moves N] [--seed N]` (100,000 moves and seed 1 by default): runs the
/// soak and prints its figures. 0 when sound, 1 on a fault or more than 10 % heap growth, 2 for
/// bad arguments.
int SoakCommand(int argc, const char* const* argv);

}  // namespace fizz::sim
