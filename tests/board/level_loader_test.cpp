// The level file reader: line classification, values and lists, goal entries, grid rows,
// counts, values kept from the level before, and errors with their line numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/testing/Runner.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"

using namespace fizz;

namespace {

struct LevelLoader : ::testing::Test {
    fern::Runner run;
    // Refers into run, so run has to stay declared before it: members are set up in the order of
    // their declaration.
    fern::Engine& engine = run.engine;
    InitScript* store = nullptr;
    LevelManager* lm = nullptr;

    void SetUp() override {
        RegisterGameTypes(engine.types);
        // Preferences live in memory, so an OpenLevel set by a test does not outlast it.
        engine.prefs.OpenInMemory();
        store = engine.CreateObject("InitScript")->AddComponent<InitScript>();
        // The catalogue that goal entries index on a COLLECT level: 0 acorn, 1 mushroom, 2 berry,
        // 3 pinecone. The expected names in the tests below depend on this order and on there
        // being four.
        for (const char* name : {"acorn", "mushroom", "berry", "pinecone"})
            store->collectedIngredients.push_back({.name = name});
        lm = engine.CreateObject("LevelManager")->AddComponent<LevelManager>();
    }

    // "test.txt" is only the source name that error messages start with; no file of that name is
    // opened.
    fern::Result<void> Load(const std::string& text) { return lm->LoadLevelText(text, "test.txt"); }
    void MustLoad(const std::string& text) {
        auto r = Load(text);
        ASSERT_TRUE(r.ok()) << r.error().message;
    }
    // The records lie row by row: after SIZE 5/2, Cell(0, 1) is record 1 * 5 + 0 = 5. There is no
    // range check, so col and row must lie inside the grid of the latest SIZE line.
    SquareBlocks Cell(int col, int row) const {
        return lm->levelSquaresFile[static_cast<std::size_t>(row * lm->maxCols + col)];
    }
};

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The grid gives three block layers, one from 20 and two from 60, and one cage from 13; the
// obstacle digits in 04 and 18 add to neither. The counts expected in the tests below follow from
// this.
const std::string kCollectLevel =
    "MODE 1\n"
    "SIZE 3/2\n"
    "LIMIT 0/20\n"
    "COLOR LIMIT 4\n"
    "STARS 100/200/300\n"
    "COLLECT COUNT 2/1\n"
    "COLLECT ITEMS 3/1\n"
    "CAGE 2\n"
    "BOMBS 1/9\n"
    "GETSTARS 2\n"
    "20 13 60\n"
    "11 04 18\n";

}  // namespace

TEST_F(LevelLoader, ConstructionDefaultsAreThoseOfANewController) {
    EXPECT_EQ(lm->maxCols, 7);
    EXPECT_EQ(lm->maxRows, 8);
    EXPECT_EQ(lm->Limit, 30);
    EXPECT_EQ(lm->currentLevel, 1);
    EXPECT_EQ(lm->NumIngredients, 4);
    // There are 81 records at the start although 7 x 8 needs only 56, so the record count matches
    // maxCols times maxRows only once a SIZE line has been read.
    EXPECT_EQ(lm->levelSquaresFile.size(), 81u);
    EXPECT_EQ(lm->target, Target::SCORE);
    EXPECT_EQ(lm->limitType, LIMIT::MOVES);
    for (CollectItems c : lm->collectItems)
        EXPECT_EQ(c, CollectItems::None);
    EXPECT_FALSE(lm->levelLoaded);
}

TEST_F(LevelLoader, EveryKeywordFillsItsField) {
    MustLoad(kCollectLevel);
    EXPECT_TRUE(lm->levelLoaded);
    EXPECT_EQ(lm->target, Target::COLLECT);
    EXPECT_EQ(lm->maxCols, 3);
    EXPECT_EQ(lm->maxRows, 2);
    EXPECT_EQ(lm->limitType, LIMIT::MOVES);
    EXPECT_EQ(lm->Limit, 20);
    EXPECT_EQ(lm->colorLimit, 4);
    EXPECT_EQ(lm->star1, 100);
    EXPECT_EQ(lm->star2, 200);
    EXPECT_EQ(lm->star3, 300);
    EXPECT_EQ(lm->cageHP, 2);
    EXPECT_EQ(lm->bombsCollect, 1);
    EXPECT_EQ(lm->bombTimer, 9);
    EXPECT_EQ(lm->starsTargetCount, CollectStars::STARS_2);
    // The two amounts of COLLECT COUNT 2/1 replace the 4 a new controller starts with.
    EXPECT_EQ(lm->NumIngredients, 2);
    EXPECT_EQ(lm->TargetBlocks, 3);
    EXPECT_EQ(lm->TargetCages, 1);
    EXPECT_EQ(lm->squaresArray.size(), 6u);
    EXPECT_TRUE(run.LogContains("load bomb"));
}

TEST_F(LevelLoader, CarriageReturnLineEndsLoadLikeLineFeeds) {
    // A second controller is needed because a load keeps values it does not set: with one
    // controller for both texts, a keyword lost to a carriage return could go unnoticed.
    LevelManager* other = engine.CreateObject("Other")->AddComponent<LevelManager>();
    auto r = other->LoadLevelText(WithCrLf(kCollectLevel), "crlf.txt");
    ASSERT_TRUE(r.ok()) << r.error().message;
    MustLoad(kCollectLevel);
    const LevelManager& lf = *lm;
    EXPECT_EQ(other->Limit, lf.Limit);
    EXPECT_EQ(other->colorLimit, lf.colorLimit);
    EXPECT_EQ(other->star3, lf.star3);
    EXPECT_EQ(other->cageHP, lf.cageHP);
    EXPECT_EQ(other->starsTargetCount, lf.starsTargetCount);
    EXPECT_EQ(other->bombTimer, lf.bombTimer);
    ASSERT_EQ(other->levelSquaresFile.size(), lf.levelSquaresFile.size());
    for (std::size_t i = 0; i < lf.levelSquaresFile.size(); ++i) {
        EXPECT_EQ(other->levelSquaresFile[i].block, lf.levelSquaresFile[i].block) << i;
        EXPECT_EQ(other->levelSquaresFile[i].obstacle, lf.levelSquaresFile[i].obstacle) << i;
    }
    ASSERT_EQ(other->ingrTarget.size(), 2u);
    // COLLECT ITEMS 3/1 picks kind 1 for the second entry. That value is the last on its line, so
    // the name also shows that the carriage return was not taken as part of the number.
    EXPECT_EQ(other->ingrTarget[1].name, "mushroom");
}

TEST_F(LevelLoader, SizeMakesFreshPlainRecordsAndAnEmptyGrid) {
    MustLoad("SIZE 8/6\n");
    EXPECT_EQ(lm->maxCols, 8);
    EXPECT_EQ(lm->maxRows, 6);
    ASSERT_EQ(lm->levelSquaresFile.size(), 48u);
    // EMPTY with NONE is a plain cell with nothing on it, which is what a cell without a grid
    // piece becomes. A gap has the block NONE instead.
    for (const SquareBlocks& rec : lm->levelSquaresFile) {
        EXPECT_EQ(rec.block, SquareTypes::EMPTY);
        EXPECT_EQ(rec.obstacle, SquareTypes::NONE);
    }
    // The load makes room for one square per cell but leaves the entries null; it builds no square
    // objects.
    ASSERT_EQ(lm->squaresArray.size(), 48u);
    for (const auto& s : lm->squaresArray)
        EXPECT_FALSE(s);
}

TEST_F(LevelLoader, ListsAndValuesAcceptSignsAndSpaces) {
    struct Case {
        const char* line;
        LIMIT kind;
        int amount;
    };
    // Empty parts between slashes are skipped, so "//0//12//" reads as 0 and 12. A part made of a
    // space is not skipped: it fails as a number, as "LIMIT 0/ /3" does in the error table below.
    for (const Case& c : {Case{"LIMIT 0 / 25", LIMIT::MOVES, 25}, Case{"LIMIT 1/90", LIMIT::TIME, 90},
                          Case{"LIMIT1/ +7 ", LIMIT::TIME, 7}, Case{"LIMIT //0//12//", LIMIT::MOVES, 12}}) {
        SCOPED_TRACE(c.line);
        MustLoad(std::string(c.line) + "\n");
        EXPECT_EQ(lm->limitType, c.kind);
        EXPECT_EQ(lm->Limit, c.amount);
    }
    // Tabs and repeated spaces around a value are dropped like single spaces.
    MustLoad("CAGE   +3  \nCOLOR LIMIT \t5\t\n");
    EXPECT_EQ(lm->cageHP, 3);
    EXPECT_EQ(lm->colorLimit, 5);
}

TEST_F(LevelLoader, KeywordsMatchOnlyAtTheStartInTheirOrder) {
    // "COLOR LIMIT " and "GETSTARS " never count as "LIMIT" or "STARS".
    MustLoad("LIMIT 0/11\nSTARS 1/2/3\nCOLOR LIMIT 3\nGETSTARS 3\n");
    EXPECT_EQ(lm->Limit, 11);
    EXPECT_EQ(lm->star1, 1);
    EXPECT_EQ(lm->colorLimit, 3);
    EXPECT_EQ(lm->starsTargetCount, CollectStars::STARS_3);
    // "MODE" needs no space; "SIZE" without its space is a grid row, which needs a SIZE first.
    MustLoad("MODE4\n");
    EXPECT_EQ(lm->target, Target::CAGES);
    EXPECT_FALSE(Load("SIZE8/6\n").ok());
}

TEST_F(LevelLoader, GridPiecesGiveBlockAndObstacleDigits) {
    // Pieces are separated by any run of spaces; the first digit is the block and the second the
    // obstacle. The second row has one piece, so its other four cells stay plain.
    MustLoad("SIZE 5/2\n20 21  60   13 113\n03\n");
    struct Case {
        int col, row;
        SquareTypes block, obstacle;
    };
    for (const Case& c :
         {Case{0, 0, SquareTypes::BLOCK, SquareTypes::NONE},
          Case{1, 0, SquareTypes::BLOCK, SquareTypes::EMPTY},
          Case{2, 0, SquareTypes::DOUBLEBLOCK, SquareTypes::NONE},
          Case{3, 0, SquareTypes::EMPTY, SquareTypes::WIREBLOCK},
          Case{4, 0, SquareTypes::EMPTY, SquareTypes::EMPTY},  // characters past two are ignored
          Case{0, 1, SquareTypes::NONE, SquareTypes::WIREBLOCK},
          Case{1, 1, SquareTypes::EMPTY, SquareTypes::NONE}}) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        EXPECT_EQ(Cell(c.col, c.row).block, c.block);
        EXPECT_EQ(Cell(c.col, c.row).obstacle, c.obstacle);
    }
    // 20 and 21 are one layer each, 60 two; the cage under the gap "03" still counts.
    EXPECT_EQ(lm->TargetBlocks, 4);
    // The two cages are 13 in the first row and 03 in the second; 113 is read as 11 and adds none.
    EXPECT_EQ(lm->TargetCages, 2);
}

TEST_F(LevelLoader, BlankLinesAreDroppedButLinesOfSpacesAreRows) {
    // The three empty lines take no row, but the line of spaces does. "22 22" therefore lands in
    // row 1, and row 2 has no line of its own and stays plain.
    MustLoad("SIZE 2/3\n\n\n   \n\n22 22\n");
    EXPECT_EQ(Cell(0, 0).block, SquareTypes::EMPTY) << "the line of spaces is row 0, without pieces";
    EXPECT_EQ(Cell(0, 1).block, SquareTypes::BLOCK);
    EXPECT_EQ(Cell(1, 1).obstacle, SquareTypes::BLOCK);
    EXPECT_EQ(Cell(1, 2).block, SquareTypes::EMPTY);
}

TEST_F(LevelLoader, GoalEntriesOnAnItemsLevelAskForColours) {
    MustLoad("MODE 2\nCOLLECT COUNT 10/12\nCOLLECT ITEMS 0/3\n");
    ASSERT_EQ(lm->ingrTarget.size(), 2u);
    EXPECT_EQ(lm->ingrTarget[0].count, 10);
    EXPECT_EQ(lm->ingrTarget[1].count, 12);
    EXPECT_TRUE(lm->ingrTarget[0].name.empty());
    EXPECT_FALSE(lm->ingrTarget[0].check);
    // Colours in the file count from 0 while the enum keeps its zero for None, so 0 becomes Item1
    // and 3 becomes Item4.
    EXPECT_EQ(lm->collectItems[0], CollectItems::Item1);
    EXPECT_EQ(lm->collectItems[1], CollectItems::Item4);
    EXPECT_EQ(lm->collectItems[2], CollectItems::None);
    EXPECT_EQ(lm->NumIngredients, 2);
}

TEST_F(LevelLoader, GoalEntriesOnACollectLevelComeFromTheCatalogue) {
    // Entry 0 takes kind 2 and entry 1 takes kind 0, both checked. Entries 2 and 3 are not chosen
    // and keep the kinds of their own places, so berry appears twice, once checked and once not.
    MustLoad("MODE 1\nCOLLECT COUNT 5/5/5/5/5\nCOLLECT ITEMS 2/0\n");
    ASSERT_EQ(lm->ingrTarget.size(), 4u) << "the fifth amount has no kind in a catalogue of four";
    EXPECT_EQ(lm->ingrTarget[0].name, "berry");
    EXPECT_TRUE(lm->ingrTarget[0].check);
    EXPECT_EQ(lm->ingrTarget[1].name, "acorn");
    EXPECT_TRUE(lm->ingrTarget[1].check);
    EXPECT_EQ(lm->ingrTarget[2].name, "berry") << "entries not chosen keep the catalogue kind of their place";
    EXPECT_FALSE(lm->ingrTarget[2].check);
    EXPECT_EQ(lm->ingrTarget[3].count, 5);
    EXPECT_EQ(store->collectedIngredients[0].name, "acorn");
    EXPECT_EQ(store->collectedIngredients[2].name, "berry");
    EXPECT_FALSE(store->collectedIngredients[0].check) << "the catalogue is never changed";
    // Amounts past the catalogue are not read at all, so they cannot fail the load.
    MustLoad("MODE 1\nCOLLECT COUNT 1/1/1/1/oops\nCOLLECT ITEMS 0/1/2/3/nonsense\n");
    EXPECT_EQ(lm->ingrTarget.size(), 4u);
}

TEST_F(LevelLoader, GoalEntriesOnOtherGoalsHaveNoKind) {
    // The words after COLLECT ITEMS are no numbers, so the load succeeds only because that line is
    // skipped under this goal.
    MustLoad("MODE 3\nCOLLECT COUNT 7\nCOLLECT ITEMS not read\n");
    ASSERT_EQ(lm->ingrTarget.size(), 1u);
    EXPECT_EQ(lm->ingrTarget[0].count, 7);
    EXPECT_TRUE(lm->ingrTarget[0].name.empty());
    for (CollectItems c : lm->collectItems)
        EXPECT_EQ(c, CollectItems::None);
}

TEST_F(LevelLoader, GoalLinesReadUnderTheGoalKindKnownAtThatLine) {
    MustLoad("MODE 2\nSIZE 2/2\n");
    // The previous level was ITEMS: this file's entries are built under ITEMS, then MODE
    // turns it into a COLLECT level.
    MustLoad("COLLECT COUNT 3/4\nCOLLECT ITEMS 5/1\nMODE 1\n");
    EXPECT_EQ(lm->target, Target::COLLECT);
    ASSERT_EQ(lm->ingrTarget.size(), 2u);
    // Names are filled in only for entries built under COLLECT, so a file has to put MODE before
    // its goal lines to get them.
    EXPECT_TRUE(lm->ingrTarget[0].name.empty());
    EXPECT_EQ(lm->collectItems[0], CollectItems::Item6);
    EXPECT_EQ(lm->collectItems[1], CollectItems::Item2);
}

TEST_F(LevelLoader, MissingKeywordsKeepThePreviousLevelsValues) {
    MustLoad(kCollectLevel);
    MustLoad("MODE 0\nSTARS 5/6/7\n");
    EXPECT_EQ(lm->cageHP, 2) << "cages keep the previous level's strength";
    EXPECT_EQ(lm->Limit, 20);
    EXPECT_EQ(lm->colorLimit, 4);
    EXPECT_EQ(lm->bombTimer, 9);
    EXPECT_EQ(lm->starsTargetCount, CollectStars::STARS_2);
    EXPECT_EQ(lm->maxCols, 3);
    EXPECT_EQ(Cell(0, 0).block, SquareTypes::BLOCK) << "without SIZE the grid records stay";
    // The count is the same because the grid it is taken from is the one kept from the first load.
    EXPECT_EQ(lm->TargetBlocks, 3);
    EXPECT_EQ(lm->star1, 5);
    EXPECT_TRUE(lm->ingrTarget.empty()) << "goal entries are always rebuilt";
    // Without a COLLECT COUNT line the rebuilt list is empty, and the count follows it.
    EXPECT_EQ(lm->NumIngredients, 0);
}

TEST_F(LevelLoader, ErrorsNameTheSourceTheLineAndTheProblem) {
    struct Case {
        const char* text;
        int line;
        const char* problem;
    };
    const Case cases[] = {
        {"MODE x\n", 1, "'x' is not a decimal integer"},
        {"MODE 0\n\nSIZE 2\n", 3, "SIZE needs 2 values"},
        {"LIMIT 0\n", 1, "LIMIT needs 2 values"},
        {"STARS 1/2\n", 1, "STARS needs 3 values"},
        {"BOMBS 3\n", 1, "BOMBS needs 2 values"},
        {"CAGE 1.5\n", 1, "'1.5' is not a decimal integer"},
        {"LIMIT 0/ /3\n", 1, "LIMIT: '' is not a decimal integer"},
        {"COLOR LIMIT 99999999999\n", 1, "COLOR LIMIT 99999999999 must be 1 to 6"},
        {"SIZE 2/2\n11 1\n", 2, "grid piece '1' must start with two digits"},
        {"SIZE 2/2\n11 x1\n", 2, "grid piece 'x1'"},
        {"SIZE 2/2\r\n11 11\r\n\r\n11 11\r\n", 3, "grid piece '\\r'"},
        {"\n\n11 11\n", 3, "grid row before the SIZE line"},
        {"SIZE 2/1\n11 11\n11 11\n", 3, "beyond the 1 rows"},
        {"SIZE 2/1\n11 11 11\n", 2, "more than the 2 columns"},
        {"SIZE 0/4\n", 1, "must be 1 to 21"},
        {"MODE 6\n", 1, "not a goal kind"},
        {"LIMIT 2/10\n", 1, "neither 0 (moves) nor 1 (time)"},
        {"COLOR LIMIT 7\n", 1, "must be 1 to 6"},
        {"GETSTARS 0\n", 1, "not a star count"},
        {"CAGE -3\n", 1, "CAGE strength -3 must be 1 to 10000"},
        {"LIMIT 1/0\n", 1, "LIMIT seconds 0 must be 1 to 9999"},
        {"LIMIT 0/10000\n", 1, "LIMIT moves 10000 must be 1 to 9999"},
        {"STARS 1/2/10000001\n", 1, "STARS score 10000001 must be 1 to 10000000"},
        {"MODE 2\nCOLLECT COUNT 0\n", 2, "COLLECT COUNT amount 0 must be 1 to 10000"},
        {"MODE 3\nCOLLECT COUNT 1/1/1/1/1/1/1\n", 2, "more than 6 goal amounts"},
        {"MODE 2\nCOLLECT COUNT 1/1/1/1\nCOLLECT COUNT 1/1/1\n", 3, "more than 6 goal amounts"},
        {"BOMBS 10001/5\n", 1, "BOMBS count 10001 must be 0 to 10000"},
        {"BOMBS 2/99999999999999999999999\n", 1, "BOMBS timer 99999999999999999999999 must be 1 to 9999"},
        {"MODE 1\nCOLLECT COUNT 1\nCOLLECT ITEMS 4\n", 3, "kind 4 is not in the catalogue of 4"},
        {"MODE 2\nCOLLECT ITEMS 6\n", 2, "colour 6 is not 0 to 5"},
        {"MODE 2\nCOLLECT ITEMS 0/1/2/3/4/5/0\n", 2, "more than 6 colours"},
    };
    // The cases share one controller, so each starts from what the one before left behind; a new
    // case has to fail whatever was loaded earlier.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = Load(c.text);
        ASSERT_FALSE(r.ok());
        const std::string& msg = r.error().message;
        // rfind with position 0 matches only at the very start, so the message must begin with the
        // source and line.
        EXPECT_EQ(msg.rfind("test.txt:" + std::to_string(c.line) + ": ", 0), 0u) << msg;
        EXPECT_NE(msg.find(c.problem), std::string::npos) << msg;
        EXPECT_FALSE(lm->levelLoaded);
    }
}

// In "11 17 11" the unbreakable middle leaves two cells that do not touch. With 11 below the
// middle, the three usable cells touch corner to corner through the lower one, and the board
// loads.
TEST_F(LevelLoader, ABoardWithNoRoomForAChainIsRefusedAtItsSizeLine) {
    struct Case {
        const char* grid;
        bool loads;
    };
    // Cells touch side or corner; a breakable block will make room, an unbreakable one never.
    const Case cases[] = {
        {"11 11\n", false},
        {"11\n00\n11\n00\n11\n11\n", false},
        {"11 17 11\n", false},
        {"03 11 00\n00 00 11\n", false},
        {"11 17 11\n00 11 00\n", true},
        {"11 14 11\n", true},
        {"13 18\n00 20\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        std::string grid = c.grid;
        const int rows = static_cast<int>(std::count(grid.begin(), grid.end(), '\n'));
        // Each piece takes two digits and one separator, the line feed being the last of them: "11
        // 17 11" ends at index 8, and (8 + 1) / 3 gives 3 columns.
        const int cols = static_cast<int>(grid.find('\n') + 1) / 3;
        auto r = Load("MODE 0\nSIZE " + std::to_string(cols) + "/" + std::to_string(rows) + "\n" + grid);
        EXPECT_EQ(r.ok(), c.loads);
        if (!r.ok()) {
            EXPECT_EQ(r.error().message,
                      "test.txt:2: no three touching cells of the board can hold pieces, so no chain can ever be drawn");
        }
    }
}

TEST_F(LevelLoader, AFailedLoadKeepsWhatItsEarlierLinesWrote) {
    MustLoad(kCollectLevel);
    auto r = Load("MODE 2\nLIMIT 1/45\nSIZE 4/4\n11 11 1\nCAGE 9\n");
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(lm->levelLoaded);
    EXPECT_EQ(lm->target, Target::ITEMS);
    EXPECT_EQ(lm->Limit, 45);
    EXPECT_EQ(lm->maxCols, 4);
    EXPECT_EQ(lm->cageHP, 2) << "lines after the error are not read";
    EXPECT_EQ(lm->NumIngredients, 2) << "the goal count is taken only from a finished load";
}

TEST_F(LevelLoader, LoadLevelOpensTheStoredLevelAndNamesAMissingOne) {
    auto r = lm->LoadLevel();
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(lm->currentLevel, 1) << "OpenLevel 0 means level 1";
    EXPECT_TRUE(lm->levelLoaded);

    engine.prefs.SetInt("OpenLevel", 3);
    ASSERT_TRUE(lm->LoadLevel().ok());
    EXPECT_EQ(lm->currentLevel, 3);
    EXPECT_EQ(lm->target, Target::ITEMS);
    // Kept to show below that a level which cannot be opened leaves the size alone; in a text that
    // fails midway, a SIZE line before the error does take effect.
    const int cols = lm->maxCols;

    engine.prefs.SetInt("OpenLevel", 9999);
    r = lm->LoadLevel();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Levels/9999: no level file");
    EXPECT_TRUE(run.LogContains("Levels/9999: no level file"));
    EXPECT_FALSE(lm->levelLoaded);
    EXPECT_EQ(lm->maxCols, cols) << "the description keeps its contents";
    EXPECT_EQ(lm->target, Target::ITEMS);
}

TEST_F(LevelLoader, ErrorsOfTheGameNameTheLevel) {
    // The number only names the source in the message. The text is passed in directly, so no
    // stored level 57 is needed.
    lm->currentLevel = 57;
    auto r = lm->ProcessGameDataFromString("MODE 0\nSIZE x/1\n");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message.rfind("Levels/57:2: ", 0), 0u) << r.error().message;
}
