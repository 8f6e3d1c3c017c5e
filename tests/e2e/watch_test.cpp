// `fernfizz --watch` on the offscreen backend: the same session and frames as the replay, so the
// end state it prints is the one `fernfizz-sim replay` prints for the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/sim/Replay.h"
#include "tests/e2e/E2eSupport.h"

namespace {

#ifdef FERNFIZZ_BINARY
// Runs the program; returns its exit status and what it wrote to stdout.
std::pair<int, std::string> RunFernfizz(const std::string& args) {
    const std::string cmd = "'" + std::string(FERNFIZZ_BINARY) + "' " + args + " 2>/dev/null </dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {-1, {}};
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int rc = ::pclose(p);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, out};
}

TEST(E2eWatch, WatchingAFlowOffscreenEndsWhereItsReplayEnds) {
    for (const char* flow : {"new_player_wins_and_plays_level_two.json", "lost_level_retry_then_map.json"}) {
        SCOPED_TRACE(flow);
        const std::string file = std::string(FIZZ_SIM_FIXTURES_E2E) + "/flows/" + flow;
        const fizz::sim::ReplayOutcome replay = fizz::sim::ReplayFile(file);
        ASSERT_EQ(replay.exitCode, 0) << replay.error;
        const auto shot = fern::e2e::TempDir() / "watch_shot.png";
        const auto [rc, out] = RunFernfizz("--watch '" + file + "' --screenshot '" + shot.string() + "'");
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(out, replay.output);
        EXPECT_TRUE(std::filesystem::exists(shot)) << "the last frame is kept";
    }
}

TEST(E2eWatch, AFileThatIsNoScenarioIsRefusedWithExitTwo) {
    const auto bad = fern::e2e::TempDir() / "watch_bad.json";
    std::FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("{\"seed\": 1}", f);
    std::fclose(f);
    EXPECT_EQ(RunFernfizz("--watch '" + bad.string() + "' --screenshot /dev/null").first, 2);
}
#endif

}  // namespace
