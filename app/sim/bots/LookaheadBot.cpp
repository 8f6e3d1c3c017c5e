// lookahead: plays the most promising chains ahead in copies of the game and keeps the one
// whose cascade ends best. A copy is a fork of this process: the game is deterministic, so the
// copy that drew the chosen chain went exactly where the real game would go, and the play goes
// on in that copy instead of drawing the chain again here. The first chain is played here, on
// the game itself, while the copies play the others.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <tuple>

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
    int ready = 0;  // the board took chains again (what WaitForChain answered)
};

bool operator<(const Outcome& a, const Outcome& b) {
    return std::tuple(a.won, a.alive, -a.goalLeft, a.bombTime, a.score) <
           std::tuple(b.won, b.alive, -b.goalLeft, b.bombTime, b.score);
}

Outcome Resolve(Session& session, const std::vector<Cell>& chain) {
    session.DrawChain(chain);
    Outcome out;
    out.ready = session.WaitForChain();
    if (!out.ready) return out;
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

bool WriteAll(int fd, const void* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, static_cast<char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A copy of the process that plays one chain ahead. It sends its outcome up `from`, then waits
// on `to` for the verdict: 'g' to go on with the play (its finished line then comes up `from`),
// anything else to end.
struct Copy {
    pid_t pid = -1;
    int from = -1, to = -1;
    std::optional<Outcome> outcome;
};

void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// In this process: adds the copy to `copies` and returns nothing. In the copy: plays the chain,
// and returns the move to go on with once told to; a copy not told so ends there.
std::optional<Move> StartCopy(Session& session, const std::vector<Cell>& chain, std::vector<Copy>& copies) {
    int up[2], down[2];
    Copy& copy = copies.emplace_back();
    if (::pipe(up) != 0) return std::nullopt;
    if (::pipe(down) != 0) {
        ::close(up[0]);
        ::close(up[1]);
        return std::nullopt;
    }
    copy.pid = ::fork();
    if (copy.pid < 0) {
        for (int fd : {up[0], up[1], down[0], down[1]})
            ::close(fd);
        return std::nullopt;
    }
    if (copy.pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        // The other copies' ends stay with the process that started them, or they would not
        // see their verdicts' pipes close.
        copies.pop_back();
        for (Copy& other : copies) {
            Close(other.from);
            Close(other.to);
        }
        const Outcome out = Resolve(session, chain);
        char verdict = 0;
        if (WriteAll(up[1], &out, sizeof out) && ReadAll(down[0], &verdict, 1) && verdict == 'g') {
            ::close(down[0]);
            return Move{.cells = chain, .drawn = true, .ready = out.ready != 0, .lineTo = up[1]};
        }
        // No destructors and no exit handlers: they belong to the real game.
        ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    copy.from = up[0];
    copy.to = down[1];
    return std::nullopt;
}

void Tell(Copy& copy, char verdict) {
    if (copy.to >= 0) WriteAll(copy.to, &verdict, 1);
    Close(copy.to);
}

void End(Copy& copy) {
    Tell(copy, 'x');
    Close(copy.from);
    if (copy.pid > 0) ::waitpid(copy.pid, nullptr, 0);
}

class LookaheadBot : public Bot {
public:
    // The chains tried ahead on each move.
    static constexpr std::size_t kTried = 6;

    std::vector<Cell> Choose(Session& session, std::mt19937& rng) override { return Look(session, rng, false).cells; }

    Move Decide(Session& session, std::mt19937& rng) override {
        // On bombs levels a chain is judged after the board has come to rest, which takes frames
        // a real move does not wait for: there every chain is played in a copy.
        return Look(session, rng, session.lm().target != Target::BOMBS);
    }

private:
    // `here`: the first chain is played on the session itself, and the play may go on in a copy.
    Move Look(Session& session, std::mt19937& rng, bool here) {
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
        const std::size_t first = here ? 1 : 0;  // tried[i] is played by copies[i - first]
        std::vector<Copy> copies;
        for (std::size_t i = first; i < tried.size(); ++i)
            if (std::optional<Move> goOn = StartCopy(session, tried[i]->cells, copies)) return *goOn;
        // The best copy; a copy that did no better than one before it is done with. Copies end
        // before the game here moves, so that it has fewer pages to copy as it writes them.
        std::size_t best = 0;
        for (std::size_t k = 0; k < copies.size(); ++k) {
            Outcome out;
            if (copies[k].from >= 0 && ReadAll(copies[k].from, &out, sizeof out)) copies[k].outcome = out;
        }
        std::optional<Outcome> bestOutcome;
        for (std::size_t k = 0; k < copies.size(); ++k) {
            const std::optional<Outcome>& out = copies[k].outcome;
            if (out && (!bestOutcome || *bestOutcome < *out)) {
                bestOutcome = out;
                best = k + first;
            }
        }
        for (std::size_t k = 0; k < copies.size(); ++k)
            if (!here || k + first != best || !bestOutcome) End(copies[k]);
        Move move{.cells = tried[best]->cells};
        if (!here) return move;
        // The first chain, played here, is kept unless a copy did better.
        const Outcome played = Resolve(session, tried.front()->cells);
        if (!bestOutcome || !(played < *bestOutcome)) {
            if (bestOutcome) End(copies[best - first]);
            return Move{.cells = tried.front()->cells, .drawn = true, .ready = played.ready != 0};
        }
        Copy& chosen = copies[best - first];
        Tell(chosen, 'g');
        move.lineFrom = chosen.from;
        move.copy = chosen.pid;
        return move;
    }
};

const BotRegistration registration{"lookahead", [] { return std::make_unique<LookaheadBot>(); }};

}  // namespace

}  // namespace fizz::sim
