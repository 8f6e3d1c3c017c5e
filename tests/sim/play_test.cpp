// fernfizz-sim play: bots draw only legal chains, a play's line replays to the same end, the
// lines depend neither on --jobs nor on a lean engine, and shards run through GNU parallel merge into the single
// run's report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/sim/Bot.h"
#include "app/sim/Play.h"
#include "app/sim/Replay.h"
#include "app/sim/Report.h"
#include "app/sim/Session.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

using namespace fizz;

namespace {

const std::filesystem::path kLevels = std::filesystem::path(FIZZ_ASSET_DIR) / "Levels";

// Small boards of each kind of goal, few moves: plays stay short.
struct SmallLevel {
    // Becomes part of a test name, so it may hold only letters and digits.
    const char* name;
    const char* text;
};
// The order matters: the lookahead test takes the blocks level by its index, 1.
const SmallLevel kSmallLevels[] = {
    {"Score", "MODE 0\nSIZE 5/5\nLIMIT 0/6\nCOLOR LIMIT 4\nSTARS 300/600/900\n"
              "11 11 11 11 11\n11 11 11 11 11\n11 11 11 11 11\n11 11 11 11 11\n11 11 11 11 11\n"},
    {"Blocks", "MODE 3\nSIZE 5/5\nLIMIT 0/6\nCOLOR LIMIT 4\nSTARS 300/600/900\n"
               "11 11 11 11 11\n11 20 20 20 11\n11 60 14 60 11\n11 20 20 20 11\n11 11 11 11 11\n"},
    {"Cages", "MODE 4\nSIZE 5/5\nLIMIT 0/6\nCOLOR LIMIT 3\nSTARS 100/600/900\nCAGE 3\n"
              "11 11 11 11 11\n11 13 11 13 11\n11 11 18 11 11\n11 13 11 13 11\n11 11 11 11 11\n"},
    {"Ingredients", "MODE 1\nSIZE 5/5\nLIMIT 0/6\nCOLOR LIMIT 4\nSTARS 100/600/900\nCOLLECT COUNT 1\n"
                    "COLLECT ITEMS 0\n11 11 11 11 11\n11 11 11 11 11\n11 11 11 11 11\n11 11 11 11 11\n"
                    "11 11 11 11 11\n"},
};

// Each cell is a [column, row] pair. An empty array gives an empty chain, which stands for a wait
// and not for a move.
std::vector<sim::Cell> CellsOf(const nlohmann::json& chain) {
    std::vector<sim::Cell> cells;
    for (const auto& cell : chain)
        cells.emplace_back(cell[0].get<int>(), cell[1].get<int>());
    return cells;
}

// Why the chain could not be drawn on the board as it stands, or empty when it could.
std::string Illegal(const LevelManager& lm, const std::vector<sim::Cell>& chain) {
    if (chain.size() < 3) return "fewer than three pieces";
    std::set<sim::Cell> seen;
    // The first piece sets the colour and the later ones must match it.
    int colour = -1;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const auto [col, row] = chain[k];
        const Square* cell = lm.GetSquare(col, row);
        const Item* piece = cell ? cell->item.get() : nullptr;
        if (!piece) return sim::CellText(chain[k]) + " holds no piece";
        if (piece->CurrentType == ItemsTypes::INGREDIENT) return sim::CellText(chain[k]) + " is an ingredient";
        if (k == 0) colour = piece->COLOR;
        if (piece->COLOR != colour) return sim::CellText(chain[k]) + " is of another colour";
        // A repeated cell needs its own check, because the distance test below would accept a cell
        // as its own neighbour.
        if (!seen.insert(chain[k]).second) return sim::CellText(chain[k]) + " twice";
        // Diagonal steps count as adjacent: from (1,1) the chain may go to (2,2) but not to (3,1).
        if (k > 0 && (std::abs(col - chain[k - 1].first) > 1 || std::abs(row - chain[k - 1].second) > 1))
            return sim::CellText(chain[k]) + " is not next to the cell before";
    }
    return {};
}

// The exit code stays -1 when the command could not be started or did not exit normally, so it
// matches none of the codes the tests expect.
struct Program {
    int exitCode = -1;
    std::string out;
};

// Collects standard output only; a command that wants its errors in the result redirects them
// itself. The pipe is read to its end before pclose, so a long output cannot leave the child
// blocked on a full pipe.
Program Shell(const std::string& command) {
    Program p;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return p;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        p.out.append(buf, n);
    const int status = ::pclose(pipe);
    p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return p;
}

// The process id keeps test processes that run at the same time out of each other's files.
// FERN_TEST_TMP set to an empty text counts as not set. The caller removes the directory.
std::filesystem::path TempDir(const std::string& name) {
    const char* base = std::getenv("FERN_TEST_TMP");
    auto dir = (base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
               (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct BotOnLevel {
    std::string bot;
    SmallLevel level;
};

struct BotsPlay : ::testing::TestWithParam<BotOnLevel> {};

}  // namespace

// One play is checked twice: first its chains are drawn by hand on a fresh session, each tested
// for legality before it is drawn, then the whole line goes through Replay and the end state is
// compared.
TEST_P(BotsPlay, OnlyLegalChainsAndTheLineReplaysToTheSameEnd) {
    const auto& [bot, level] = GetParam();
    auto line = sim::PlayOnce(level.text, "levelText", 3, bot, 17);
    ASSERT_TRUE(line.ok()) << line.error().message;
    const nlohmann::json play = nlohmann::json::parse(line->dump());
    ASSERT_TRUE(play["result"] == "Win" || play["result"] == "GameOver") << play.dump();
    ASSERT_FALSE(play["chains"].empty());

    // Each chain drawn again on a game of the same seed: legal on the board as it stood, and
    // taken as a move.
    sim::Session session(17);
    ASSERT_TRUE(session.StartLevel(level.text, 3).ok());
    for (std::size_t i = 0; i < play["chains"].size(); ++i) {
        ASSERT_TRUE(session.WaitForChain());
        ASSERT_FALSE(session.LevelEnded()) << "chain " << i << " came after the end";
        const auto chain = CellsOf(play["chains"][i]);
        if (chain.empty()) continue;  // a frame's wait for the reshuffle of a board without a chain
        const std::string why = Illegal(session.lm(), chain);
        ASSERT_TRUE(why.empty()) << "chain " << i << ": " << why;
        // The move counter goes up by one for a chain the game takes, so an unchanged value means
        // the drawing was refused.
        const int before = session.lm().moveID;
        session.DrawChain(chain);
        EXPECT_EQ(session.lm().moveID, before + 1) << "chain " << i << " was not taken";
    }

    sim::Scenario scenario;
    scenario.levelSource = "levelText";
    scenario.levelText = level.text;
    scenario.levelNumber = 3;
    scenario.seed = play["seed"];
    // Empty chains are passed on too: they are waits, and without them the later chains would come
    // too early.
    for (const auto& chain : play["chains"])
        scenario.moves.push_back(CellsOf(chain));
    const sim::ReplayOutcome replay = sim::Replay(scenario);
    ASSERT_EQ(replay.exitCode, 0) << replay.error;
    const auto end = nlohmann::json::parse(replay.output);
    // The line and the replay name the same things differently: `result` is `state`, and `used` is
    // the move counter `moveID`.
    EXPECT_EQ(end["state"], play["result"]);
    EXPECT_EQ(end["Score"], play["score"]);
    EXPECT_EQ(end["stars"], play["stars"]);
    EXPECT_EQ(end["moveID"], play["used"]);
}

INSTANTIATE_TEST_SUITE_P(EveryBotOnEveryGoal, BotsPlay, ::testing::ValuesIn([] {
                             // Three bots on four levels give twelve cases, with names such as
                             // randomScore and lookaheadCages.
                             std::vector<BotOnLevel> cases;
                             for (const char* bot : {"random", "greedy", "lookahead"})
                                 for (const SmallLevel& level : kSmallLevels)
                                     cases.push_back({bot, level});
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<BotOnLevel>& info) {
                             return info.param.bot + std::string(info.param.level.name);
                         });

TEST(Play, LookaheadClearsMoreBlocksThanRandom) {
    // Ten block layers in six moves: chance leaves most of them.
    int left[2] = {};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 2; ++b) {
            // Both bots get the same seed in round i, so neither has the luckier start. Only the
            // sums over the four rounds are compared; a single round may go either way.
            auto line = sim::PlayOnce(kSmallLevels[1].text, "blocks", 3, b == 0 ? "random" : "lookahead",
                                      sim::PlaySeed(5, 3, i));
            ASSERT_TRUE(line.ok()) << line.error().message;
            left[b] += (*line)["goal"]["left"].get<int>();
        }
    EXPECT_LT(left[1], left[0]);
}

TEST(Play, LinesAreTheSameWhateverTheJobs) {
    sim::PlayOptions o;
    o.levels = {kLevels / "1.txt", kLevels / "3.txt"};
    o.plays = 3;
    o.seed = 9;
    std::vector<std::string> one, three;
    ASSERT_TRUE(sim::RunPlays(o, [&](const std::string& l) { one.push_back(l); }).ok());
    o.jobs = 3;
    // Only the number of jobs differs from the first run. The callback appends without a lock, so
    // it relies on RunPlays handing over one line at a time.
    ASSERT_TRUE(sim::RunPlays(o, [&](const std::string& l) { three.push_back(l); }).ok());
    ASSERT_EQ(one.size(), 6u);
    // Comparing the vectors checks the order as well: lines must come out in play order, not in
    // the order the jobs finish.
    EXPECT_EQ(one, three);
    // A set drops duplicates, so six entries from six lines mean that no seed was used twice.
    std::set<std::uint64_t> seeds;
    for (const std::string& l : one)
        seeds.insert(nlohmann::json::parse(l)["seed"].get<std::uint64_t>());
    EXPECT_EQ(seeds.size(), 6u) << "every play has its own seed";
}

TEST(Play, LinesAreTheSameOnALeanAndAFullEngine) {
    // Bombs, a time limit, cages and ingredients: the mechanics whose timing a lean engine
    // could most easily shift.
    sim::PlayOptions o;
    o.levels = {kLevels / "41.txt", kLevels / "51.txt", kLevels / "26.txt", kLevels / "36.txt"};
    o.seed = 3;
    o.jobs = 4;
    for (const char* bot : {"greedy", "lookahead"}) {
        SCOPED_TRACE(bot);
        o.bot = bot;
        std::vector<std::string> lines[2];
        // Index 0 holds the lines of the full engine, index 1 those of the lean one.
        for (int lean = 0; lean < 2; ++lean) {
            o.lean = lean == 1;
            ASSERT_TRUE(sim::RunPlays(o, [&](const std::string& l) { lines[lean].push_back(l); }).ok());
        }
        // The number of plays is left at its default, which gives one line for each level.
        ASSERT_EQ(lines[0].size(), o.levels.size());
        for (std::size_t i = 0; i < lines[0].size(); ++i)
            EXPECT_EQ(lines[1][i], lines[0][i]) << o.levels[i];
    }
}

TEST(Play, ShardsTakeEveryNthPlayAndTogetherMakeTheWholeRun) {
    sim::PlayOptions o;
    o.levels = {kLevels / "2.txt"};
    o.plays = 5;
    std::vector<std::string> all, parts[2];
    // The whole run comes first, while the shard options still have their defaults.
    ASSERT_TRUE(sim::RunPlays(o, [&](const std::string& l) { all.push_back(l); }).ok());
    for (int k = 0; k < 2; ++k) {
        // Shards are numbered from 1. Of plays 0 to 4, shard 1 takes 0, 2 and 4, and shard 2 takes
        // 1 and 3.
        o.shard = k + 1;
        o.shards = 2;
        ASSERT_TRUE(sim::RunPlays(o, [&](const std::string& l) { parts[k].push_back(l); }).ok());
    }
    ASSERT_EQ(all.size(), 5u);
    ASSERT_EQ(parts[0].size(), 3u);
    ASSERT_EQ(parts[1].size(), 2u);
    // Play i is line i / 2 of part i % 2: play 3 is the second line of the second part.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(parts[i % 2][i / 2], all[i]) << "play " << i;
}

// The quoted '>' reaches GNU parallel as an argument, so every job does its own redirect and {}
// becomes the shard number in both the option and the file name. Unquoted, the shell would send
// the output of both shards to one file.
TEST(Play, TwoShardsThroughGnuParallelMergeIntoTheSingleRunsReport) {
    const std::string sim = FIZZ_SIM_TOOL, levels = (kLevels / "1.txt").string() + " " + (kLevels / "5.txt").string();
    const auto dir = TempDir("shards");
    const std::string single = (dir / "single.jsonl").string();
    ASSERT_EQ(Shell(sim + " play " + levels + " --plays 3 --seed 4 > " + single + " 2>/dev/null").exitCode, 0);
    // As the README shows it, with the two shards on this machine instead of two.
    const Program shards = Shell("parallel --will-cite -j2 " + sim + " play " + levels +
                               " --plays 3 --seed 4 --shard {}/2 '>' " + (dir / "part{}.jsonl").string() +
                               " ::: 1 2 2>&1");
    ASSERT_EQ(shards.exitCode, 0) << shards.out;
    const Program merged = Shell(sim + " report " + (dir / "part1.jsonl").string() + " " + (dir / "part2.jsonl").string());
    const Program whole = Shell(sim + " report " + single);
    ASSERT_EQ(whole.exitCode, 0);
    // Two empty reports would also be equal, so the single run's report must first show its row
    // for level 5 with three plays. No bot is named on the command line, so greedy is the default.
    // The spaces are part of the match and follow the report's column widths.
    EXPECT_NE(whole.out.find("greedy         5      3"), std::string::npos) << whole.out;
    EXPECT_EQ(merged.out, whole.out);
    // A failed ASSERT returns before this line, and the files then stay on disk.
    std::filesystem::remove_all(dir);
}

TEST(Play, BadOptionsAndLevelsAreRefused) {
    const std::string sim = FIZZ_SIM_TOOL, level = (kLevels / "1.txt").string();
    struct Case {
        std::string args;
        int exitCode;
    };
    // Exit code 2 means the command line itself is wrong, such as shard 3 of 2 or shard 0. Code 1
    // means the options were well formed but the bot or the level file could not be used.
    const Case cases[] = {
        {"", 2},
        {level + " --plays 0", 2},
        {level + " --jobs x", 2},
        {level + " --shard 3/2", 2},
        {level + " --shard 0/2", 2},
        {level + " --frobnicate", 2},
        {level + " --full", 0},
        {level + " --bot nobody", 1},
        {"no-such-level.txt", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shell(sim + " play " + c.args + " 2>/dev/null").exitCode, c.exitCode) << c.args;
    const auto dir = TempDir("badlevel");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // tool reads it.
    std::ofstream(dir / "8.txt") << "MODE 9\nSIZE 3/3\n";
    // The order of the redirects matters: errors go to the pipe first, then normal output is
    // dropped. The other way round, both would be dropped.
    const Program bad = Shell(sim + " play " + (dir / "8.txt").string() + " 2>&1 >/dev/null");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.out.find("8.txt:1:"), std::string::npos) << bad.out;
    std::filesystem::remove_all(dir);
}
