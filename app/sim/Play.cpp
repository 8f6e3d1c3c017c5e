/*
 * Plays levels with a bot and turns each play into one JSON line. PlayMain parses the arguments,
 * RunPlays reads the levels and numbers the plays, and PlayJob runs each through PlayOnce, in this
 * process or in forked workers whose lines are put back in order. Within a play, PlayLevel waits
 * for the board, checks it, asks the bot for a move and draws it until the level ends. A bot may
 * hand the play on to a copy of the process, so PlayLevel can return in another process than the
 * one that called it; PlayOnce then sends the line through a pipe.
 */
#include "app/sim/Play.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "app/sim/Bot.h"
#include "app/sim/Session.h"
#include "game/board/LevelManager.h"
#include "game/resolve/BoardInvariants.h"

namespace fizz::sim {

namespace {

// A play that has not ended after this many moves, or that waits this many frames in a row for
// a chain, is taken for a game that stopped answering.
constexpr int kMostChains = 1000;
constexpr int kMostWaits = 3000;

// The SplitMix64 step: neighbouring inputs give unrelated outputs. Changing a constant changes the
// seed of every play.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// There is no default case, so a compiler can warn about a Target added without a name; a value
// without a case reads as "score".
const char* GoalName(Target t) {
    switch (t) {
        case Target::SCORE: return "score";
        case Target::COLLECT: return "collect";
        case Target::ITEMS: return "items";
        case Target::BLOCKS: return "blocks";
        case Target::CAGES: return "cages";
        case Target::BOMBS: return "bombs";
    }
    return "score";
}

// The level's number from a file name made of digits: "12.json" gives 12, "007.json" gives 7.
// Other names, "0" and names of more than six digits give 1; the length limit keeps stoi within
// int.
int NumberOf(const std::filesystem::path& file) {
    const std::string stem = file.stem().string();
    if (stem.empty() || stem.find_first_not_of("0123456789") != std::string::npos || stem.size() > 6) return 1;
    return std::max(1, std::stoi(stem));
}

// `ok` tells only whether the file opened, so an empty file is an empty text with `ok` true.
std::string Read(const std::filesystem::path& file, bool& ok) {
    std::ifstream in(file, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Level {
    std::string source;
    std::string text;
    int number = 1;
};

struct Job {
    // Points into the vector RunPlays fills, which must not grow or go away while the jobs are in
    // use.
    const Level* level;
    int index;  // the play's number within its level
    std::size_t order;  // the play's number within the run
};

// The plays of this shard, in run order.
std::vector<Job> Jobs(const PlayOptions& o, const std::vector<Level>& levels) {
    std::vector<Job> jobs;
    // Counts the plays of every shard, so all shards agree on the numbers. With two levels, three
    // plays each and shard 2/4, orders 1 and 5 are kept: play 1 of the first level and play 2 of
    // the second.
    std::size_t order = 0;
    for (const Level& level : levels)
        for (int i = 0; i < o.plays; ++i, ++order)
            if (static_cast<int>(order % static_cast<std::size_t>(o.shards)) == o.shard - 1)
                jobs.push_back({&level, i, order});
    return jobs;
}

// One string for both outcomes, so the loop in RunPlays and the worker pipes carry it alike.
// dump() without an indent escapes line breaks, which keeps a play on the single line the pipe
// reader expects.
std::string PlayJob(const PlayOptions& o, const Job& job) {
    auto played = PlayOnce(job.level->text, job.level->source, job.level->number, o.bot,
                           PlaySeed(o.seed, job.level->number, job.index), job.index, o.lean);
    // A failed play travels as "!message", which no JSON line starts with.
    return played.ok() ? played->dump() : "!" + played.error().message;
}

class Progress {
public:
    Progress(bool on, std::size_t total) : on_(on), total_(total), start_(Clock::now()) {}
    void Done(std::size_t done) {
        if (!on_) return;
        const auto now = Clock::now();
        // At most four updates a second, but the last play is always shown, since it also ends the
        // line.
        if (done < total_ && now - last_ < std::chrono::milliseconds(250)) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? done / seconds : 0;
        // 10 of 40 plays in 5 s is 2 plays/s, so 15 s are left. A rate of zero shows 0 rather than
        // dividing by it.
        const double left = rate > 0 ? (total_ - done) / rate : 0;
        std::fprintf(stderr, "\rplays %zu/%zu  %.1f plays/s  %.0f s left   ", done, total_, rate, left);
        if (done == total_) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    bool on_;
    std::size_t total_;
    Clock::time_point start_, last_{};
};

// Runs the plays in `jobs` worker processes; each worker takes every jobs-th play and sends
// "order TAB line" back through its pipe.
fern::Result<void> RunInWorkers(const PlayOptions& o, const std::vector<Job>& jobs,
                                const std::function<void(const std::string&)>& out, Progress& progress) {
    // No more workers than plays, so none is started with nothing to do.
    const int workers = std::min<int>(o.jobs, static_cast<int>(jobs.size()));
    std::vector<int> pipes;
    std::vector<pid_t> pids;
    // Emptied before the forks, so that no worker starts with a copy of unwritten output.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        if (::pipe(fds) != 0) return fern::Error{"cannot make a pipe for the workers"};
        const pid_t pid = ::fork();
        if (pid < 0) return fern::Error{"cannot start a worker"};
        if (pid == 0) {
            ::close(fds[0]);
            // Read ends inherited from the workers started earlier; only the parent reads them.
            for (int other : pipes)
                ::close(other);
            FILE* to = ::fdopen(fds[1], "w");
            // With 3 workers and 8 plays, worker 1 takes plays 1, 4 and 7.
            for (std::size_t k = static_cast<std::size_t>(w); k < jobs.size(); k += static_cast<std::size_t>(workers)) {
                // Sends the index in `jobs`, not Job::order: the parent counts up from 0 without
                // gaps, while the orders of a shard have gaps.
                std::fprintf(to, "%zu\t%s\n", k, PlayJob(o, jobs[k]).c_str());
                // Sent after each play, so the parent can hand it on and count it at once instead
                // of when the buffer fills.
                std::fflush(to);
            }
            std::fclose(to);
            ::_exit(0);
        }
        ::close(fds[1]);
        // The parent has closed its write end by now. Left open, it would keep the read loop from
        // ever seeing the end of file that marks a worker as done.
        pipes.push_back(fds[0]);
        pids.push_back(pid);
    }
    // Lines that came before their turn, by index; `next` is the one to hand out. If play 2
    // arrives before play 1, it stays here until play 1 is out.
    std::map<std::size_t, std::string> waiting;
    std::vector<std::string> partial(pipes.size());
    std::size_t next = 0;
    std::optional<std::string> failure;
    std::vector<pollfd> polls;
    for (int fd : pipes)
        polls.push_back({fd, POLLIN, 0});
    std::size_t open = pipes.size();
    while (open > 0) {
        if (::poll(polls.data(), polls.size(), -1) < 0) continue;
        for (std::size_t w = 0; w < polls.size(); ++w) {
            if (polls[w].fd < 0 || !(polls[w].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            const ssize_t n = ::read(polls[w].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(polls[w].fd);
                // poll skips entries with a negative descriptor, so the other workers keep their
                // places in `polls` and `partial`.
                polls[w].fd = -1;
                --open;
                continue;
            }
            // A read can end in the middle of a line; the rest stays here, per worker, until its
            // newline arrives.
            partial[w].append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = partial[w].find('\n')) != std::string::npos;) {
                const std::string line = partial[w].substr(0, nl);
                partial[w].erase(0, nl + 1);
                const auto tab = line.find('\t');
                waiting[std::stoul(line.substr(0, tab))] = line.substr(tab + 1);
            }
        }
        // The failure reported is that of the lowest play, whichever arrived first. After it no
        // line is handed out, but reading goes on until all pipes close, so no worker blocks on a
        // full pipe.
        for (auto it = waiting.find(next); it != waiting.end() && !failure; it = waiting.find(next)) {
            if (!it->second.empty() && it->second[0] == '!')
                failure = it->second.substr(1);
            else
                out(it->second);
            waiting.erase(it);
            progress.Done(++next);
        }
    }
    for (pid_t pid : pids)
        ::waitpid(pid, nullptr, 0);
    if (failure) return fern::Error{*failure};
    // All pipes are closed, yet a play is missing; lines after the gap stay in `waiting` and are
    // not handed out.
    if (next != jobs.size()) return fern::Error{"a worker stopped before its plays were done"};
    return fern::Ok();
}

// Status 2 stands for wrong arguments, apart from the 1 of a run that failed.
int PlayUsage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "fernfizz-sim play: %s\n", why.c_str());
    std::fputs("usage: fernfizz-sim play LEVEL... [--bot NAME] [--plays N] [--seed S] [--jobs J] [--shard K/N]"
               " [--full]\n",
               stderr);
    return 2;
}

// Digits only, so a sign or a space is refused. 18 digits fit a long long, so stoll cannot throw.
bool ReadNumber(const std::string& text, long long low, long long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18) return false;
    value = std::stoll(text);
    return value >= low;
}

// The copy of the process that went on with the play sends its finished line, or "!error".
fern::Result<nlohmann::ordered_json> ReceivePlay(int fd, pid_t copy) {
    std::string text;
    char buf[65536];
    // The message has no end mark of its own: it is complete when the copy exits and the pipe
    // reaches end of file.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    ::waitpid(copy, nullptr, 0);
    if (text.empty()) return fern::Error{"the copy of the game that went on with the play stopped"};
    if (text[0] == '!') return fern::Error{text.substr(1)};
    // With exceptions off, a text cut short gives a discarded value instead of a throw.
    auto line = nlohmann::ordered_json::parse(text, nullptr, false);
    if (line.is_discarded()) return fern::Error{"the copy of the game that went on with the play sent a broken line"};
    return line;
}

// Ends a copy that went on with a play: its line goes back to the process that handed it on.
[[noreturn]] void SendPlay(int fd, const fern::Result<nlohmann::ordered_json>& played) {
    const std::string text = played.ok() ? played->dump() : "!" + played.error().message;
    // write may take only part of the text, so it goes on from what was sent.
    for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::_exit(0);  // no exit handlers: they belong to the process that started the play
}

// The play itself, on a game held by `holder`; `lineTo` is set once this process has become the
// copy that goes on with it.
fern::Result<nlohmann::ordered_json> PlayLevel(const std::string& levelText, const std::string& levelSource,
                                               int levelNumber, const std::string& botName, std::uint64_t seed,
                                               int index, bool lean, std::unique_ptr<Session>& holder,
                                               int& lineTo) {
    std::unique_ptr<Bot> bot = MakeBot(botName);
    if (!bot) return fern::Error{"no bot \"" + botName + "\""};
    const std::string play = levelSource + " seed " + std::to_string(seed);
    Session& session = *(holder = std::make_unique<Session>(seed, std::filesystem::path{}, lean));
    if (auto started = session.StartLevel(levelText, levelNumber); !started.ok()) {
        // The game names the level by its resource; the designer knows it by its file.
        std::string message = started.error().message;
        // For level 12 read from maps/12.json, "Levels/12: bad row" becomes "maps/12.json: bad
        // row".
        const std::string resource = "Levels/" + std::to_string(levelNumber);
        if (message.rfind(resource, 0) == 0) message = levelSource + message.substr(resource.size());
        return fern::Error{message};
    }
    LevelManager& lm = session.lm();
    // Taken before the first move, as both go down during play; "used" and the goal's "total" need
    // the starting values.
    const int limitAtStart = lm.Limit;
    const int goalAtStart = GoalLeft(lm);
    // The bot's own choices; the game's random source is the session's alone.
    std::mt19937 rng(static_cast<std::uint32_t>(Mix(seed ^ 0xb07)));
    nlohmann::ordered_json chains = nlohmann::ordered_json::array();
    bool stuck = false;
    int waits = 0;
    // The same frames as a replay of the chains: wait for the board, draw, and so on; a move the
    // bot drew ahead has had its draw and its wait.
    Move move;
    for (;;) {
        if (!(move.drawn ? move.ready : session.WaitForChain()))
            return fern::Error{play + ": the board never took chain " + std::to_string(chains.size())};
        if (session.LevelEnded()) break;
        // The number in the message counts the empty waits too, so it matches the length of the
        // play's list of chains.
        if (const auto faults = BoardInvariants::Check(lm, true); !faults.empty())
            return fern::Error{play + ": after chain " + std::to_string(chains.size()) + ": " + faults.front()};
        // From kMostChains moves on the bot is no longer asked. The empty move counts as a wait,
        // so the play ends as stuck unless the level ends first.
        move = lm.moveID < kMostChains ? bot->Decide(session, rng) : Move{};
        // Kept in the caller's variable, because every later return of this copy, errors included,
        // must go through the pipe.
        if (move.lineTo >= 0) lineTo = move.lineTo;
        // This process has handed the play on and only waits for its line. If it is a copy itself,
        // PlayOnce passes that line further back.
        if (move.lineFrom >= 0) return ReceivePlay(move.lineFrom, move.copy);
        const std::vector<Cell>& chain = move.cells;
        if (chain.empty()) {
            // An empty chain is a frame's wait, in the replay too: the game reshuffles a board
            // that offers no chain once its hint search has found none.
            if (++waits > kMostWaits) {
                stuck = true;
                break;
            }
            chains.push_back(nlohmann::ordered_json::array());
            continue;
        }
        // Only waits in a row count towards kMostWaits.
        waits = 0;
        nlohmann::ordered_json cells = nlohmann::ordered_json::array();
        for (const auto& [c, r] : chain)
            cells.push_back({c, r});
        chains.push_back(std::move(cells));
        if (!move.drawn) session.DrawChain(chain);
    }
    // What was left when the level ended, before the bonus turns it into stripes.
    const int left = lm.Limit;
    if (!session.WaitForRest()) return fern::Error{play + ": the board did not come to rest after the last chain"};
    const GameState end = lm.gameStatus();
    // Being stuck goes before the game's own state; a state other than Win or GameOver is an
    // error, not a result.
    const char* result = stuck ? "Stuck" : end == GameState::Win ? "Win" : end == GameState::GameOver ? "GameOver" : nullptr;
    if (!result) return fern::Error{play + ": the level ended in state " + std::string(NameOf(end))};
    const bool moves = lm.limitType == LIMIT::MOVES;
    nlohmann::ordered_json j;
    j["level"] = levelSource;
    j["levelNumber"] = levelNumber;
    j["seed"] = seed;
    j["bot"] = botName;
    j["play"] = index;
    j["result"] = result;
    j["limit"] = moves ? "moves" : "seconds";
    // A 60-second level that ended with 12 left used 48.
    j["used"] = moves ? lm.moveID : limitAtStart - left;
    j["left"] = left;
    j["score"] = lm.Score;
    j["stars"] = lm.stars;
    j["goal"] = {{"kind", GoalName(lm.target)}, {"left", GoalLeft(lm)}, {"total", goalAtStart}};
    j["gameTime"] = std::round(session.engine().time.time * 100) / 100;
    j["chains"] = std::move(chains);
    return j;
}

}  // namespace

// Mixing between the xors keeps level 3, play 5 apart from level 5, play 3; a plain xor of the
// three numbers would give both the same seed.
std::uint64_t PlaySeed(std::uint64_t runSeed, int levelNumber, int index) {
    const std::uint64_t h = Mix(Mix(Mix(runSeed) ^ static_cast<std::uint64_t>(levelNumber)) ^ static_cast<std::uint64_t>(index));
    return h & 0x7fffffffull;
}

fern::Result<nlohmann::ordered_json> PlayOnce(const std::string& levelText, const std::string& levelSource,
                                              int levelNumber, const std::string& botName, std::uint64_t seed,
                                              int index, bool lean) {
    // Held here and not in PlayLevel, so the game still exists when SendPlay ends a copy's
    // process.
    std::unique_ptr<Session> game;
    int lineTo = -1;
    auto played = PlayLevel(levelText, levelSource, levelNumber, botName, seed, index, lean, game, lineTo);
    // A copy ends without taking its game apart, which would only cost it time.
    if (lineTo >= 0) SendPlay(lineTo, played);
    return played;
}

fern::Result<void> RunPlays(const PlayOptions& o, const std::function<void(const std::string&)>& out) {
    // Checked once before any file is read; this bot is dropped, and each play makes its own.
    if (!MakeBot(o.bot)) {
        std::string names;
        for (const std::string& n : BotNames())
            names += (names.empty() ? "" : ", ") + n;
        return fern::Error{"no bot \"" + o.bot + "\" (there are: " + names + ")"};
    }
    std::vector<Level> levels;
    for (const auto& file : o.levels) {
        bool ok = false;
        Level level{file.string(), Read(file, ok), NumberOf(file)};
        if (!ok) return fern::Error{file.string() + ": cannot be read"};
        levels.push_back(std::move(level));
    }
    // Only now that `levels` is full: the jobs keep pointers to its elements.
    const std::vector<Job> jobs = Jobs(o, levels);
    Progress progress(o.progress, jobs.size());
    if (o.jobs > 1 && jobs.size() > 1) return RunInWorkers(o, jobs, out, progress);
    // Without workers the first failure ends the run; the lines before it have already gone to
    // `out`.
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        const std::string line = PlayJob(o, jobs[k]);
        if (!line.empty() && line[0] == '!') return fern::Error{line.substr(1)};
        out(line);
        progress.Done(k + 1);
    }
    return fern::Ok();
}

int PlayMain(const std::vector<std::string>& args) {
    PlayOptions o;
    // Only for a terminal, so a redirected error output is not filled with progress updates.
    o.progress = ::isatty(2) != 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last matches no branch of its own and is refused
        // as unknown.
        const bool hasValue = i + 1 < args.size();
        long long n = 0;
        if (a == "--bot" && hasValue) {
            o.bot = args[++i];
        } else if (a == "--plays" && hasValue) {
            if (!ReadNumber(args[++i], 1, n) || n > 1000000) return PlayUsage("--plays takes a number from 1");
            o.plays = static_cast<int>(n);
        } else if (a == "--seed" && hasValue) {
            if (!ReadNumber(args[++i], 0, n)) return PlayUsage("--seed takes a number");
            o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--jobs" && hasValue) {
            if (!ReadNumber(args[++i], 1, n) || n > 1024) return PlayUsage("--jobs takes a number from 1 to 1024");
            o.jobs = static_cast<int>(n);
        } else if (a == "--lean" || a == "--full") {
            o.lean = a == "--lean";
        } else if (a == "--shard" && hasValue) {
            const std::string v = args[++i];
            const auto slash = v.find('/');
            long long k = 0, total = 0;
            // "2/4" gives k = 2 and total = 4; "5/4", "0/4" and "2" are refused.
            if (slash == std::string::npos || !ReadNumber(v.substr(0, slash), 1, k) ||
                !ReadNumber(v.substr(slash + 1), 1, total) || k > total)
                return PlayUsage("--shard takes K/N with 1 <= K <= N");
            o.shard = static_cast<int>(k);
            o.shards = static_cast<int>(total);
        } else if (!a.empty() && a[0] != '-') {
            o.levels.emplace_back(a);
        } else {
            return PlayUsage("unknown option " + a);
        }
    }
    if (o.levels.empty()) return PlayUsage("no level given");
    auto ran = RunPlays(o, [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    });
    // The finished lines go out before the error message.
    std::fflush(stdout);
    if (!ran.ok()) {
        std::fprintf(stderr, "fernfizz-sim play: %s\n", ran.error().message.c_str());
        return 1;
    }
    return 0;
}

}  // namespace fizz::sim
