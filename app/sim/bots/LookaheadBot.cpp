// lookahead: plays the most promising chains ahead in copies of the game and keeps the one
// whose cascade ends best. A copy is a fork of this process: the game is deterministic, so
// the copy that drew the chosen chain went exactly where the real game will go.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "app/sim/Bot.h"
#include "app/sim/Session.h"
#include "game/board/LevelManager.h"
#include "game/match/Item.h"

namespace fizz::sim {

namespace {

// How far a chain got once its move had resolved.
struct Outcome {
    int won = 0;
    int alive = 0;  // not lost
    int goalLeft = 0;
    int bombTime = 0;  // the lowest count of a timed bomb on the board, up to 3
    int score = 0;
};

bool operator<(const Outcome& a, const Outcome& b) {
    return std::tuple(a.won, a.alive, -a.goalLeft, a.bombTime, a.score) <
           std::tuple(b.won, b.alive, -b.goalLeft, b.bombTime, b.score);
}

Outcome Resolve(Session& session, const std::vector<Cell>& chain) {
    session.DrawChain(chain);
    Outcome out;
    if (!session.WaitForChain()) return out;
    // A defused bomb counts once its picture has reached the goal counter.
    if (session.lm().target == Target::BOMBS && !session.WaitForRest()) return out;
    const LevelManager& lm = session.lm();
    const GameState state = lm.gameStatus();
    out.won = state == GameState::PreWinAnimations || state == GameState::Win;
    out.alive = out.won || !session.LevelEnded();
    out.goalLeft = GoalLeft(lm);
    out.score = lm.Score;
    out.bombTime = 3;
    for (const Item* piece : lm.GetItems())
        if (piece->CurrentType == ItemsTypes::BOMB) out.bombTime = std::min(out.bombTime, piece->bombTimer);
    return out;
}

// Plays the chain in a child process and reads back how it went; the child never returns.
std::optional<Outcome> TryAhead(Session& session, const std::vector<Cell>& chain) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        const Outcome out = Resolve(session, chain);
        const ssize_t written = ::write(fds[1], &out, sizeof out);
        // No destructors and no exit handlers: they belong to the real game.
        ::_exit(written == static_cast<ssize_t>(sizeof out) ? 0 : 1);
    }
    ::close(fds[1]);
    Outcome out;
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof out)) {
        const ssize_t n = ::read(fds[0], reinterpret_cast<char*>(&out) + got, sizeof out - got);
        if (n <= 0) break;
        got += n;
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof out) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

class LookaheadBot : public Bot {
public:
    // The chains tried ahead on each move.
    static constexpr std::size_t kTried = 6;

    std::vector<Cell> Choose(Session& session, std::mt19937& rng) override {
        std::vector<Candidate> all = Candidates(session.lm());
        if (all.empty()) return {};
        std::shuffle(all.begin(), all.end(), rng);
        std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
            return std::pair(a.goal, a.score) > std::pair(b.goal, b.score);
        });
        // One chain per set of pieces: the order within it changes only where stripes fire from.
        std::vector<const Candidate*> tried;
        std::set<std::vector<Cell>> seen;
        for (const Candidate& c : all) {
            std::vector<Cell> key = c.cells;
            std::sort(key.begin(), key.end());
            if (seen.insert(key).second) tried.push_back(&c);
            if (tried.size() == kTried) break;
        }
        const Candidate* best = tried.front();
        std::optional<Outcome> bestOutcome;
        for (const Candidate* c : tried) {
            const std::optional<Outcome> out = TryAhead(session, c->cells);
            if (out && (!bestOutcome || *bestOutcome < *out)) {
                bestOutcome = out;
                best = c;
            }
        }
        return best->cells;
    }
};

const BotRegistration registration{"lookahead", [] { return std::make_unique<LookaheadBot>(); }};

}  // namespace

}  // namespace fizz::sim
