// fernfizz-sim replay: the end state of a scenario, byte for byte the same on every run, the
// output's shape, and malformed scenarios refused with exit 2 — in process and as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/sim/Replay.h"

using namespace fizz;

namespace {

// Runs scenarios through three doors: a Scenario built in memory goes to sim::Replay, a file goes
// to sim::ReplayFile, and a command line goes to the built program through RunSim. All of them
// yield an exit code and the end state as JSON text, which the tests compare as raw text, by
// digest or field by field after parsing. SmallScenario supplies a 3 by 3 board whose squares the
// cell checks know by heart, and TempFile puts literal JSON on disk for the file and program
// paths. Output is parsed after the exit code is asserted in most tests, because a refused
// scenario leaves it empty.
const std::filesystem::path kFixtures = FIZZ_SIM_FIXTURES;

// FNV-1a, 64 bits: a stable digest of the printed end state.
std::uint64_t Digest(const std::string& text) {
    std::uint64_t h = 14695981039346656037ull;
    // Reading as unsigned char keeps bytes above 127 from being sign-extended, which would flip
    // the upper bits of h and make the digest depend on the platform's char.
    for (unsigned char c : text) {
        // The xor comes before the multiply; swapping the two gives a different digest and breaks
        // the pinned value.
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// The board has a block (21) at column 0 and a caged square (13) at column 1 of the top row, and a
// hole (00) at column 0 of the middle row. With pieces, the "." token stands on that hole; without
// them the seed decides the first fill.
sim::Scenario SmallScenario(std::uint64_t seed, bool withPieces) {
    sim::Scenario s;
    s.levelSource = "levelText";
    s.levelText =
        "MODE 0\nSIZE 3/3\nLIMIT 0/9\nCOLOR LIMIT 3\nSTARS 9000/9500/9900\nCAGE 2\n21 13 11\n00 11 11\n11 11 "
        "11\n";
    s.seed = seed;
    if (withPieces) s.pieces = std::vector<std::string>{"0 1V 2", ". 2 1", "0 0 0"};
    return s;
}

struct Program {
    // Stays -1 when the pipe cannot be opened, so a failed start never passes for exit 0 or 2.
    int exitCode = -1;
    std::string out;
};

// Runs fernfizz-sim with `args`; standard error goes to /dev/null.
Program RunSim(const std::string& args) {
    Program p;
    // The shell splits the string into words, so `args` carries the command and its path together.
    FILE* pipe = ::popen((std::string(FIZZ_SIM_TOOL) + " " + args + " 2>/dev/null").c_str(), "r");
    if (!pipe) return p;
    char buf[4096];
    std::size_t n;
    // Reads to the end of the output before pclose, since a child blocked on a full pipe would
    // never exit. The byte count from fread keeps the text exact.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        p.out.append(buf, n);
    const int status = ::pclose(pipe);
    // The wait status is not the exit code itself: a child ended by a signal has none and reports
    // -1.
    p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return p;
}

struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::string& text) {
        const char* base = std::getenv("FERN_TEST_TMP");
        const auto dir = base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(dir);
        static int counter = 0;
        // The process id separates test processes running at once, and the counter separates files
        // within one process.
        path = dir / ("scenario-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a replay opens the path.
        std::ofstream(path) << text;
    }
    ~TempFile() {
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing out of the
        // destructor.
        std::filesystem::remove(path, ec);
    }
};

}  // namespace

TEST(Replay, LongScenarioEndsInThePinnedState) {
    // 58 chains drawn, 40 of them taken, over cages, block layers and solid blocks. A change of
    // the game's behaviour or of what the replay reports that is meant moves this pin; nothing
    // else may.
    const sim::ReplayOutcome out = sim::ReplayFile(kFixtures / "long_scenario.json");
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const auto end = nlohmann::json::parse(out.output);
    EXPECT_EQ(end["moveID"], 40);
    EXPECT_EQ(end["Limit"], 59);
    EXPECT_EQ(end["TargetCages"], 0);
    // The field checks above tell what moved in plain numbers; the digest then catches a change in
    // any other byte.
    EXPECT_EQ(Digest(out.output), 0x96d078c56bada844ull) << out.output.substr(0, 300);
}

TEST(Replay, SameScenarioAndSeedGiveTheSameBytes) {
    sim::Scenario s = SmallScenario(11, false);
    // Cells are column first, then row: the bottom row from left to right, then the diagonal.
    // Neither chain has to be taken, as only the equality of the two runs counts.
    s.moves = {{{0, 2}, {1, 2}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}};
    const sim::ReplayOutcome first = sim::Replay(s), second = sim::Replay(s);
    ASSERT_EQ(first.exitCode, 0) << first.error;
    EXPECT_EQ(first.output, second.output);
    s.seed = 12;
    EXPECT_NE(sim::Replay(s).output, first.output) << "the first fill follows the seed";
}

TEST(Replay, EndStateNamesEveryCell) {
    const sim::ReplayOutcome out = sim::Replay(SmallScenario(3, true));
    ASSERT_EQ(out.exitCode, 0) << out.error;
    // ordered_json keeps the keys as printed; the plain json type would sort them and hide a
    // change of order.
    const auto end = nlohmann::ordered_json::parse(out.output);
    std::vector<std::string> keys;
    for (const auto& [key, value] : end.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"state", "Score", "Limit", "moveID", "stars", "TargetBlocks",
                                              "TargetCages", "TargetBombs", "ingrTarget", "goalPanel", "cells",
                                              "gameStatus", "popups", "openLevel", "store", "prefs", "scenes",
                                              "bonus", "adsShown", "videosShown", "showEvery",
                                              "shop"}));
    EXPECT_EQ(end["state"], "Playing");
    EXPECT_EQ(end["Limit"], 9);
    EXPECT_EQ(end["TargetBlocks"], 1);
    EXPECT_EQ(end["TargetCages"], 1);
    const auto& cells = end["cells"];
    ASSERT_EQ(cells.size(), 3u);
    // The end state indexes cells by row and then column, the reverse of the cells in a move. So
    // cells[0][1] is the caged square, with cageHP 2 from the level's CAGE 2 line.
    EXPECT_EQ(cells[0][0].dump(),
              R"({"type":"BLOCK","layers":1,"cageHP":0,"item":{"color":0,"type":"NONE","bombTimer":0}})");
    EXPECT_EQ(
        cells[0][1].dump(),
        R"({"type":"WIREBLOCK","layers":1,"cageHP":2,"item":{"color":1,"type":"VERTICAL_STRIPPED","bombTimer":0}})");
    EXPECT_EQ(cells[1][0].dump(), R"({"type":"NONE","layers":0,"cageHP":0,"item":null})");
    EXPECT_EQ(cells[2][1]["item"]["color"], 0);
}

TEST(Replay, EndStateShowsTheGoalPanelAsThePlayerReadsIt) {
    sim::Scenario s;
    s.levelSource = "levelText";
    s.levelText =
        "MODE 2\nSIZE 3/3\nLIMIT 0/9\nCOLOR LIMIT 3\nSTARS 9000/9500/9900\nCOLLECT COUNT 3/5\n"
        "COLLECT ITEMS 0/1\n11 11 11\n11 11 11\n11 11 11\n";
    s.seed = 4;
    s.pieces = std::vector<std::string>{"0 0 0", "1 2 1", "2 1 2"};
    // The chain takes the three pieces of colour 0 in the top row, which meets the first goal of 3
    // exactly.
    s.moves = {{{0, 0}, {1, 0}, {2, 0}}};
    const sim::ReplayOutcome out = sim::Replay(s);
    ASSERT_EQ(out.exitCode, 0) << out.error;
    const auto end = nlohmann::ordered_json::parse(out.output);
    const auto& panel = end["goalPanel"];
    ASSERT_EQ(panel.size(), 2u);
    EXPECT_EQ(panel[0].dump(), R"({"tile":"Ingr0","text":"3/3","done":true})");
    // ingrTarget holds what is still to collect, so 4 left reads as "1/5". The count is derived
    // rather than fixed at 0, and the panel must agree with it.
    const int collected = 5 - end["ingrTarget"][1].get<int>();
    EXPECT_EQ(panel[1].dump(),
              R"({"tile":"Ingr1","text":")" + std::to_string(collected) + R"(/5","done":false})");

    s.levelText =
        "MODE 3\nSIZE 3/3\nLIMIT 0/9\nCOLOR LIMIT 3\nSTARS 9000/9500/9900\n21 21 11\n11 11 11\n11 11 11\n";
    // The old chain ran over the top row, where both blocks now stand; without moves the count
    // stays at 0 of 2. The seed and pieces carry over.
    s.moves.clear();
    const auto blocks = nlohmann::ordered_json::parse(sim::Replay(s).output);
    EXPECT_EQ(blocks["goalPanel"].dump(), R"([{"tile":"Blocks","text":"0/2","done":false}])");
}

TEST(Replay, MalformedScenariosExitWithTwoAndSayWhy) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // Each reason is a fragment of the message. "levelText:3:" points at the third line of the
    // level, the short row "11 1", and [2, 0] is off the board because two columns end at index 1.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"[]", "a scenario is a JSON object"},
        {R"({"levelText": "SIZE 2/2\n", "moves": []})", "\"seed\" is missing"},
        {R"({"levelText": "SIZE 2/2\n", "seed": -1, "moves": []})", "\"seed\""},
        {R"({"levelText": "SIZE 2/2\n", "level": "x.txt", "seed": 1, "moves": []})", "exactly one of"},
        {R"({"levelText": "SIZE 2/2\n", "seed": 1, "moves": [[[0]]]})", "a cell is [col, row]"},
        {R"({"levelText": "SIZE 2/2\n", "seed": 1, "moves": [], "colour": 2})", "unknown key \"colour\""},
        {R"({"levelText": "SIZE 2/2\nCOLOR LIMIT 3\n11 11\n11 11\n", "seed": 1, "moves": [[[2, 0]]]})",
         "[2, 0] is off the board"},
        {R"({"levelText": "SIZE 2/2\nCOLOR LIMIT 3\n11 1\n11 11\n", "seed": 1, "moves": []})",
         "levelText:3:"},
        {R"({"levelText": "SIZE 2/2\nCOLOR LIMIT 3\n11 11\n11 11\n", "seed": 1, "pieces": ["0 1", "2 X"],
             "moves": []})",
         "token 'X'"},
        {R"({"levelText": "SIZE 2/2\nCOLOR LIMIT 3\n11 00\n11 11\n", "seed": 1, "pieces": ["0 1", "2 0"],
             "moves": []})",
         "cannot hold a piece"},
        {R"({"levelText": "SIZE 2/2\nCOLOR LIMIT 3\n11 11\n11 11\n", "seed": 1, "pieces": ["0 1"], "moves": []})",
         "the pieces have 1 rows"},
        {R"({"level": "no/such/level.txt", "seed": 1, "moves": []})", "cannot read the level file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Lives for one turn of the loop, so each file is removed before the next case writes its
        // own.
        TempFile file(c.json);
        const sim::ReplayOutcome out = sim::ReplayFile(file.path);
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_NE(out.error.find(c.reason), std::string::npos) << out.error;
        EXPECT_NE(out.error.find(file.path.string()), std::string::npos) << "the message names the file";
        EXPECT_TRUE(out.output.empty());
    }
}

TEST(Replay, ProgramPrintsTheReplayAndRefusesABadScenario) {
    const auto file = kFixtures / "long_scenario.json";
    const Program good = RunSim("replay " + file.string());
    EXPECT_EQ(good.exitCode, 0);
    // Standard output must match the in-process text to the byte, including its ending.
    EXPECT_EQ(good.out, sim::ReplayFile(file).output);

    TempFile bad(R"({"levelText": "SIZE 2/2\n", "moves": []})");
    const Program refused = RunSim("replay " + bad.path.string());
    EXPECT_EQ(refused.exitCode, 2);
    // RunSim discards standard error, so the reason is checked in process above and here only that
    // nothing reaches standard output.
    EXPECT_TRUE(refused.out.empty());
    EXPECT_EQ(RunSim("frobnicate").exitCode, 2) << "an unknown command";
}
