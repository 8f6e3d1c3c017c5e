// The game in play, headless and drawn: resolved moves per second on three levels in the full
// and the lean mode, the cost of an idle frame, the playtester's start-up to its first chain,
// and frame times during a replay drawn by SDL's software renderer at 540x960.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/sim/RandomChain.h"
#include "app/sim/Scenario.h"
#include "app/sim/Session.h"
#include "engine/sdl/Sdl.h"
#include "game/board/LevelManager.h"
#include "game/board/BoardTypes.h"

using namespace fizz;

namespace {

using Clock = std::chrono::steady_clock;

// Seconds of processor time this thread has used: frame times on a busy machine, where the
// wall clock also counts the time other processes held the core.
double ThreadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Average, 99th percentile and worst of a set of seconds, in milliseconds, as counters.
void FrameCounters(benchmark::State& state, const std::string& prefix, std::vector<double> seconds) {
    if (seconds.empty()) return;
    std::sort(seconds.begin(), seconds.end());
    double sum = 0;
    for (double s : seconds)
        sum += s;
    state.counters[prefix + "avg_ms"] = 1e3 * sum / static_cast<double>(seconds.size());
    state.counters[prefix + "p50_ms"] = 1e3 * seconds[seconds.size() / 2];
    state.counters[prefix + "p99_ms"] = 1e3 * seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)];
    state.counters[prefix + "max_ms"] = 1e3 * seconds.back();
}

std::string LevelText(int number) {
    std::ifstream in(std::filesystem::path(FIZZ_ASSET_DIR) / "Levels" / (std::to_string(number) + ".txt"),
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Plays random legal chains on one level, starting it again when it ends or its moves run out.
class Player {
public:
    Player(int level, bool lean)
        : level_(level), text_(LevelText(level)), session_(static_cast<std::uint64_t>(level) * 7919, {}, lean),
          rng_(static_cast<std::uint32_t>(level)) {}

    bool Start() { return session_.StartLevel(text_, level_).ok() && session_.WaitForChain(); }

    // One move: a chain drawn, then play runs until the board takes the next one.
    bool Move() {
        const LevelManager& lm = session_.lm();
        const bool limitUsed = lm.limitType == LIMIT::MOVES ? lm.Limit < 1 : movesThisStart_ >= 40;
        if (session_.LevelEnded() || limitUsed) {
            if (!session_.WaitForRest() || !session_.StartLevel(text_, level_).ok()) return false;
            movesThisStart_ = 0;
            ++starts_;
        }
        auto chain = sim::RandomChain(session_.lm(), rng_);
        if (chain.empty()) {
            session_.RunFrames(10);  // the board reshuffles itself
        } else {
            session_.DrawChain(chain);
            ++movesThisStart_;
            ++moves_;
        }
        return session_.WaitForChain();
    }

    sim::Session& session() { return session_; }
    int moves() const { return moves_; }
    int starts() const { return starts_; }

private:
    int level_;
    std::string text_;
    sim::Session session_;
    std::mt19937 rng_;
    int moves_ = 0, movesThisStart_ = 0, starts_ = 1;
};

void Moves(benchmark::State& state, bool lean) {
    Player player(static_cast<int>(state.range(0)), lean);
    if (!player.Start()) {
        state.SkipWithError("the level did not start");
        return;
    }
    const std::int64_t frames0 = player.session().frames();
    for (auto _ : state)
        if (!player.Move()) {
            state.SkipWithError("the board never took a chain");
            return;
        }
    state.counters["moves/s"] = benchmark::Counter(player.moves(), benchmark::Counter::kIsRate);
    state.counters["frames/move"] =
        static_cast<double>(player.session().frames() - frames0) / std::max(1, player.moves());
    state.counters["starts"] = player.starts();
}
void BM_MovesFull(benchmark::State& state) {
    Moves(state, false);
}
void BM_MovesLean(benchmark::State& state) {
    Moves(state, true);
}
BENCHMARK(BM_MovesFull)->Arg(1)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_MovesLean)->Arg(1)->Arg(4)->Arg(7)->Unit(benchmark::kMicrosecond)->MinTime(2);

// A frame of a level waiting for the player's chain.
void BM_IdleFrame(benchmark::State& state) {
    Player player(1, state.range(0) != 0);
    if (!player.Start() || !player.session().WaitForRest()) {
        state.SkipWithError("the level did not start");
        return;
    }
    for (auto _ : state)
        player.session().RunFrames(1);
}
BENCHMARK(BM_IdleFrame)->Arg(0)->Arg(1)->ArgName("lean")->Unit(benchmark::kMicrosecond);

// The whole program: started, level 1 opened and waiting for its first chain, board printed.
void BM_StartToFirstChain(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("fernfizz-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto scenario = dir / "start.json";
    std::ofstream(scenario) << R"({"level": ")" << FIZZ_ASSET_DIR << R"(/Levels/1.txt", "seed": 1, "moves": []})";
    const bool lean = state.range(0) != 0;
    double cpu = 0;
    int runs = 0;
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            if (lean)
                ::execl(FIZZ_SIM_TOOL, FIZZ_SIM_TOOL, "replay", scenario.c_str(), "--lean", nullptr);
            else
                ::execl(FIZZ_SIM_TOOL, FIZZ_SIM_TOOL, "replay", scenario.c_str(), nullptr);
            std::_Exit(127);
        }
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("fernfizz-sim failed");
            break;
        }
        cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        ++runs;
    }
    // The child's processor time: the wall clock of a busy machine counts other processes too.
    if (runs > 0) state.counters["cpu_ms"] = 1e3 * cpu / runs;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartToFirstChain)->Arg(0)->Arg(1)->ArgName("lean")->Unit(benchmark::kMillisecond)->UseRealTime();

// The long replay of the tests, every frame drawn offscreen by the software renderer.
void BM_DrawnFrames(benchmark::State& state) {
    std::ifstream in(FIZZ_SIM_FIXTURES "/long_scenario.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto scenario = sim::ParseScenario(text.str(), FIZZ_SIM_FIXTURES);
    if (!scenario.ok()) {
        state.SkipWithError(scenario.error().message.c_str());
        return;
    }
    std::optional<StartingPieces> pieces;
    if (scenario->pieces) pieces = *StartingPieces::Parse(*scenario->pieces);
    std::vector<double> work, cpu;
    // FERN_DRAWN_LOG=FILE: one line per frame (its time and what was drawn), to find the slow ones.
    std::ofstream frameLog;
    if (const char* file = std::getenv("FERN_DRAWN_LOG")) frameLog.open(file);
    if (frameLog)
        frameLog << "frame cpu_ms commands rasterised raster_ms redrawn_px from_base turned makeshift texts "
                    "plan_ms draw_ms\n";
    int rasterised = 0, reused = 0, moves = 0;
    double redrawn = 0;  // pixels drawn again, summed over the frames
    for (auto _ : state) {
        sim::Session session(scenario->seed);
        fern::Engine& e = session.engine();
        auto platform = fern::SdlPlatform::Open(
            e, {.width = 540, .height = 960, .headless = true, .software = true, .vsync = false, .audio = false});
        if (!platform.ok()) {
            state.SkipWithError(platform.error().message.c_str());
            return;
        }
        fern::SdlPlatform& p = **platform;
        p.SyncScreen();
        if (!session.StartLevel(scenario->levelText, 1000, pieces).ok()) {
            state.SkipWithError("the level did not start");
            return;
        }
        session.RunFrames(5);  // the first pictures are made
        // Frame work is measured from one frame's start to the next, presenting excluded.
        Clock::time_point last{};
        double lastCpu = 0;
        e.frameStartHooks.insert(e.frameStartHooks.begin(), [&] {
            const Clock::time_point now = Clock::now();
            const double nowCpu = ThreadSeconds();
            const auto& stats = p.renderer().stats();
            if (last != Clock::time_point{}) {
                work.push_back(std::chrono::duration<double>(now - last).count() - stats.presentSeconds);
                cpu.push_back(nowCpu - lastCpu);
                rasterised += stats.rasterised;
                reused += stats.reused ? 1 : 0;
                redrawn += static_cast<double>(stats.redrawnPixels);
                if (frameLog)
                    frameLog << cpu.size() << ' ' << 1e3 * cpu.back() << ' ' << stats.commands << ' '
                             << stats.rasterised << ' ' << 1e3 * stats.rasterSeconds << ' '
                             << stats.redrawnPixels << ' ' << stats.fromBase << ' ' << stats.turned << ' '
                             << stats.makeshift << ' ' << stats.textsRendered << ' ' << 1e3 * stats.planSeconds
                             << ' ' << 1e3 * stats.drawSeconds << '\n';
            }
            last = now;
            lastCpu = nowCpu;
        });
        for (const auto& move : scenario->moves) {
            if (!session.WaitForChain() || session.LevelEnded()) break;
            session.DrawChain(move);
            ++moves;
        }
        session.WaitForChain();
        session.WaitForRest();
        e.frameStartHooks.erase(e.frameStartHooks.begin());
    }
    if (work.empty()) return;
    state.counters["frames"] = static_cast<double>(work.size());
    state.counters["moves"] = moves;
    FrameCounters(state, "", work);
    FrameCounters(state, "cpu_", cpu);
    state.counters["rasterised"] = rasterised;
    state.counters["rasterised/100moves"] = 100.0 * rasterised / std::max(1, moves);
    state.counters["reused"] = reused;
    state.counters["redrawn_%"] = 100.0 * redrawn / (540.0 * 960.0 * static_cast<double>(work.size()));
}
BENCHMARK(BM_DrawnFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
