// The fernfizz-levels program on the shipped levels and on small edge-case files, and what
// the shipped level set covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include "engine/testing/Runner.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"

namespace fs = std::filesystem;
using namespace fizz;

namespace {

struct ToolRun {
    // Stays -1 when the program does not end by itself, for instance on a signal, which keeps that
    // apart from the exit codes 0, 1 and 2 the tests expect.
    int exitCode = -1;
    std::string out, err;
};

struct LevelsTool : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        const char* base = std::getenv("FERN_TEST_TMP");
        // Each test works in a directory named after itself, under FERN_TEST_TMP if that is set
        // and the system's temporary directory otherwise. It is emptied first, because a run that
        // was broken off may have left files in it.
        dir = fs::path(base ? base : fs::temp_directory_path().string()) /
              ("levels-tool-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        // Binary mode keeps the line ends exactly as given. The stream is a temporary that closes
        // at the end of this statement, so the whole text is in the file before the tool is
        // started.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ToolRun Tool(const std::string& command, const std::vector<std::string>& files) {
        // Paths are put in single quotes so that the shell keeps spaces in them. The command is
        // not quoted, so it can carry an option, as in "check --allow-warnings".
        std::string line = std::string("'") + FIZZ_LEVELS_TOOL + "' " + command;
        for (const auto& f : files)
            line += " '" + f + "'";
        // Both outputs go to files in the test's directory that the next call overwrites, so a
        // test should not Write files named "out" or "err". Their contents are copied into the
        // result below.
        line += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        ToolRun r;
        const int status = std::system(line.c_str());
        // std::system returns a wait status rather than the exit code, so the code has to be
        // unpacked, and only when the program exited normally.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Read(dir / "out");
        r.err = Read(dir / "err");
        return r;
    }
    // Several files still give one JSON document, the state after the last of them. A caller that
    // expects a failed load passes the wanted exit code.
    nlohmann::json Dump(const std::vector<std::string>& files, int wantExit = 0) {
        ToolRun r = Tool("dump", files);
        EXPECT_EQ(r.exitCode, wantExit) << r.err;
        // With exceptions turned off, text that is no JSON gives a discarded value, so the next
        // line can show the output instead of the test ending in a throw.
        auto j = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << r.out;
        return j;
    }
    static std::vector<std::string> ShippedLevels() {
        std::vector<std::string> files;
        // A directory is listed in no particular order, so callers must not depend on which level
        // comes first.
        for (const auto& e : fs::directory_iterator(fs::path(FIZZ_ASSET_DIR) / "Levels"))
            if (e.path().extension() == ".txt") files.push_back(e.path().string());
        return files;
    }
};

const char* kItems =
    "MODE 2\n"
    "SIZE 3/2\n"
    "LIMIT 0 / 25\n"
    "COLOR LIMIT 5\n"
    "STARS 100/200/300\n"
    "COLLECT COUNT 10/12\n"
    "COLLECT ITEMS 0/3\n"
    "CAGE 2\n"
    "03 13 11\n"
    "20 60 05\n";

}  // namespace

TEST_F(LevelsTool, CheckPassesEveryShippedLevel) {
    const auto files = ShippedLevels();
    // Without a minimum, a wrong asset directory with few or no levels in it could pass unnoticed.
    ASSERT_GE(files.size(), 12u);
    ToolRun r = Tool("check", files);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}

TEST_F(LevelsTool, CheckReportsEachBadFileWithItsLine) {
    const std::string good = Write("good.txt", "MODE 0\nSIZE 2/2\n11 11\n11 11\n");
    const std::string bad = Write("bad.txt", "MODE 0\nSIZE 2/2\n\n11 11\n11 x1\n");
    const std::string worse = Write("worse.txt", "STARS 1/2\n");
    ToolRun r = Tool("check", {good, bad, worse});
    // A bad file does not end the run: both bad files are reported, in the order given, and one
    // failure is enough for exit code 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, bad + ":5: grid piece 'x1' must start with two digits (block, obstacle)\n" + worse +
                         ":1: STARS needs 3 values separated by '/', found 2\n");
    EXPECT_EQ(Tool("check", {(dir / "missing.txt").string()}).exitCode, 1);
    // An unknown command exits with 2, which tells wrong usage apart from a level that fails.
    EXPECT_EQ(Tool("lint", {good}).exitCode, 2);
}

TEST_F(LevelsTool, CheckWarnsAboutMissingGridPartsAndUnknownCellCodes) {
    const std::string partial = Write("partial.txt",
                                      "MODE 3\n"
                                      "SIZE 3/4\n"
                                      "11 31 19\n"
                                      "20 05\n"
                                      "   \n");
    const std::string gridless = Write("gridless.txt", "MODE 0\nSTARS 1/2/3\n");
    const std::string fine = Write("fine.txt", "MODE 0\nSIZE 3/1\n11 11 11\n");
    const std::string want =
        partial + ":3: warning: cell code 31 in column 2: block digit 3 is no known cell kind; it is built as a plain cell\n" +
        partial + ":3: warning: cell code 19 in column 3: obstacle digit 9 is no known obstacle; nothing is put on the cell\n" +
        partial + ":4: warning: cell code 05 in column 2: a gap (block digit 0) takes no obstacle; digit 5 is ignored\n" +
        partial + ":4: warning: grid row 2 has 2 of the 3 columns of SIZE; the rest are plain cells\n" +
        partial + ":5: warning: grid row 3 has 0 of the 3 columns of SIZE; the rest are plain cells\n" +
        partial + ":2: warning: SIZE asks for 4 rows but the grid has 3; the rest are plain cells\n" +
        gridless + ":1: warning: no SIZE line and no grid; the board of the level loaded before is used\n";
    ToolRun r = Tool("check", {partial, gridless, fine});
    EXPECT_EQ(r.exitCode, 1) << "a warning fails the check";
    EXPECT_EQ(r.err, want);
    // The option changes only the exit code; the warnings are printed just the same.
    r = Tool("check --allow-warnings", {partial, gridless, fine});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, want);

    const std::string noRows = Write("norows.txt", "SIZE 2/2\n");
    EXPECT_EQ(Tool("check", {noRows}).err, noRows + ":1: warning: no grid rows follow SIZE; every cell is a plain cell\n");
    const std::string gap = Write("gap.txt", "MODE 4\nSIZE 4/1\n03 11 11 11\n");
    EXPECT_EQ(Tool("check", {gap}).err,
              gap + ":3: warning: cell code 03 in column 1: a gap (block digit 0) takes no obstacle; digit 3 is "
                    "ignored, yet counted as a cage to break\n");
    // Errors still stop the file and fail the check whatever the option says.
    const std::string bad = Write("bad.txt", "SIZE 2/1\n11 x1\n");
    EXPECT_EQ(Tool("check --allow-warnings", {bad}).exitCode, 1);
}

TEST_F(LevelsTool, CheckRefusesWhatIsNoPlainFileWithoutReadingIt) {
    // /dev/zero has no end, so the kind of file must be checked before reading; otherwise this
    // test would not finish.
    ToolRun r = Tool("check", {"/dev/zero"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "'/dev/zero' cannot be read: it is not a regular file\n");
    r = Tool("check", {dir.string()});
    std::string want(1, '\'');
    want += dir.string() + "' cannot be read: it is not a regular file\n";
    EXPECT_EQ(r.err, want);
}

// The star case is the tightest: 21474837 times 100 is 2147483700, just over the 2147483647 an int
// can hold. The accepted maximum of 10000000 gives 1000000000 and fits.
TEST_F(LevelsTool, CheckRefusesNumbersTheGameCannotHoldWithTheirLines) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Each would make the game overflow an integer: the star bar (score times 100), the moves
    // counted down, the goal sum, the bombs still to place and a timed bomb's count.
    const Case cases[] = {
        {"STARS 21474837/2/3", "STARS score 21474837 must be 1 to 10000000"},
        {"LIMIT 0/-2147483648", "LIMIT moves -2147483648 must be 1 to 9999"},
        {"COLLECT COUNT 2147483647/1", "COLLECT COUNT amount 2147483647 must be 1 to 10000"},
        {"BOMBS -2147483648/3", "BOMBS count -2147483648 must be 0 to 10000"},
        {"BOMBS 1/-2147483648", "BOMBS timer -2147483648 must be 1 to 9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Four valid lines come first, so the case's line is number 5, and the full 3 x 3 grid
        // leaves nothing else to complain about.
        const std::string file = Write("overflow.txt", std::string("MODE 5\nSIZE 3/3\nLIMIT 0/20\nCOLOR LIMIT 4\n") +
                                                           c.line + "\n11 11 11\n11 11 11\n11 11 11\n");
        ToolRun r = Tool("check", {file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, file + ":5: " + c.message + "\n");
    }
}

TEST_F(LevelsTool, DumpShowsTheDescriptionWithExactlyItsKeys) {
    const auto j = Dump({Write("items.txt", kItems)});
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> want{"levelLoaded",    "target",
                                  "limitType",      "Limit",
                                  "maxCols",        "maxRows",
                                  "colorLimit",     "star1",
                                  "star2",          "star3",
                                  "cageHP",         "bombsCollect",
                                  "bombTimer",      "starsTargetCount",
                                  "TargetBlocks",   "TargetCages",
                                  "NumIngredients", "ingrTarget",
                                  "collectItems",   "grid"};
    // Both lists are sorted, so the order of keys does not matter, but a key that is added,
    // dropped or renamed fails the comparison.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(keys, want);
    EXPECT_EQ(j["levelLoaded"], true);
    EXPECT_EQ(j["target"], "ITEMS");
    EXPECT_EQ(j["limitType"], "MOVES");
    EXPECT_EQ(j["Limit"], 25) << "spaces around '/'";
    EXPECT_EQ(j["NumIngredients"], 2);
    EXPECT_EQ(j["ingrTarget"], nlohmann::json::parse(R"([{"name":"","count":10,"check":false},
                                                          {"name":"","count":12,"check":false}])"));
    EXPECT_EQ(j["collectItems"], nlohmann::json::parse("[1,4,0,0,0,0]"));
    // Obstacle digits count on a gap (03) and mean nothing on a plain cell's block layer (05).
    EXPECT_EQ(j["grid"], nlohmann::json::parse("[[[0,3],[1,3],[1,1]],[[2,0],[6,0],[0,5]]]"));
    // The cages are 03 and 13. The block layers on the next line are one from 20 and two from 60.
    EXPECT_EQ(j["TargetCages"], 2);
    EXPECT_EQ(j["TargetBlocks"], 3);
    EXPECT_EQ(j["starsTargetCount"], 0);
}

TEST_F(LevelsTool, DumpReadsCarriageReturnFilesLikeLineFeedFiles) {
    std::string crlf;
    for (char c : std::string(kItems)) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // Whole documents are compared, so a carriage return that changed any dumped value would show
    // here.
    EXPECT_EQ(Dump({Write("crlf.txt", crlf)}), Dump({Write("lf.txt", kItems)}));
}

TEST_F(LevelsTool, DumpOfACollectLevelNamesTheCatalogueKinds) {
    // Kinds 2 and 0 of the program's own catalogue are chosen, here strawberry and acorn. The last
    // two entries show the kinds of their own places, 2 and 3, unchecked. The fifth amount has no
    // kind and is dropped.
    const auto j = Dump({Write("collect.txt", "MODE 1\nCOLLECT COUNT 5/5/5/5/5\nCOLLECT ITEMS 2/0\n")});
    EXPECT_EQ(j["target"], "COLLECT");
    EXPECT_EQ(j["NumIngredients"], 4);
    EXPECT_EQ(j["ingrTarget"], nlohmann::json::parse(R"([{"name":"strawberry","count":5,"check":true},
        {"name":"acorn","count":5,"check":true},{"name":"strawberry","count":5,"check":false},
        {"name":"carrot","count":5,"check":false}])"));
}

TEST_F(LevelsTool, DumpKeepsWhatTheLevelBeforeSetAndShowsAFailedLoad) {
    const std::string first = Write("first.txt", kItems);
    const std::string second = Write("second.txt", "MODE 4\nSTARS 7/8/9\nLIMIT 1/90\n");
    // The files are loaded one after the other into the same state, so whatever the second leaves
    // out still shows the first one's value.
    auto j = Dump({first, second});
    EXPECT_EQ(j["target"], "CAGES");
    EXPECT_EQ(j["limitType"], "TIME");
    EXPECT_EQ(j["Limit"], 90);
    EXPECT_EQ(j["cageHP"], 2) << "kept from the level before";
    EXPECT_EQ(j["colorLimit"], 5);
    EXPECT_EQ(j["maxCols"], 3);
    // Row 0, column 1 of the first file is 13; the second file has no SIZE line, so that grid
    // stays.
    EXPECT_EQ(j["grid"][0][1], nlohmann::json::parse("[1,3]"));
    EXPECT_EQ(j["NumIngredients"], 0) << "goal entries are rebuilt by every file";
    EXPECT_EQ(j["collectItems"], nlohmann::json::parse("[1,4,0,0,0,0]")) << "only a level start clears them";

    const std::string broken = Write("broken.txt", "MODE 3\nSIZE 2/2\n11 1\n");
    ToolRun r = Tool("dump", {first, broken});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, broken + ":3: grid piece '1' must start with two digits (block, obstacle)\n");
    // The dump is printed even when a load fails, so the half-read state can be checked next to
    // exit code 1 and the message.
    j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["levelLoaded"], false);
    EXPECT_EQ(j["target"], "BLOCKS") << "lines before the error took effect";
    EXPECT_EQ(j["maxCols"], 2);
    EXPECT_EQ(j["NumIngredients"], 2) << "the count of the last finished load";
}

TEST_F(LevelsTool, TheShippedLevelsCoverEveryGoalLimitDigitAndSize) {
    fern::Runner run;
    RegisterGameTypes(run.engine.types);
    // The levels are read here by the loader itself rather than through the tool, so the sets can
    // be filled with the enum values directly.
    auto* lm = run.engine.CreateObject("LevelManager")->AddComponent<LevelManager>();
    std::set<Target> goals;
    std::set<LIMIT> limits;
    std::set<int> blocks, obstacles, sides;
    bool gapsOfSeveralShapes = false;
    for (const auto& file : ShippedLevels()) {
        SCOPED_TRACE(file);
        auto r = lm->LoadLevelText(Read(file), file);
        ASSERT_TRUE(r.ok()) << r.error().message;
        goals.insert(lm->target);
        limits.insert(lm->limitType);
        sides.insert(lm->maxCols);
        sides.insert(lm->maxRows);
        int gaps = 0;
        for (const SquareBlocks& rec : lm->levelSquaresFile) {
            blocks.insert(static_cast<int>(rec.block));
            obstacles.insert(static_cast<int>(rec.obstacle));
            gaps += rec.block == SquareTypes::NONE;
        }
        // Once a level with at least four gaps has been found, the flag stays true for the rest of
        // the loop.
        gapsOfSeveralShapes = gapsOfSeveralShapes || gaps >= 4;
        EXPECT_GE(lm->maxCols, 6);
        EXPECT_LE(lm->maxCols, 9);
        EXPECT_GE(lm->maxRows, 6);
        EXPECT_LE(lm->maxRows, 9);
        EXPECT_GE(lm->colorLimit, 3);
        EXPECT_LT(lm->star1, lm->star2);
        EXPECT_LT(lm->star2, lm->star3);
    }
    EXPECT_EQ(goals.size(), 6u);
    EXPECT_EQ(limits.size(), 2u);
    // Every digit that stands for a cell kind or an obstacle; the others only draw a warning.
    EXPECT_EQ(blocks, (std::set<int>{0, 1, 2, 6}));
    EXPECT_EQ(obstacles, (std::set<int>{0, 1, 3, 4, 5, 7, 8}));
    // Each level's sides were held to 6 to 9 in the loop; this makes sure that both ends of that
    // range are really used.
    EXPECT_TRUE(sides.count(6) && sides.count(9));
    EXPECT_TRUE(gapsOfSeveralShapes);
}
