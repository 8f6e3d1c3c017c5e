// Starting-piece rows: the token grammar, the checks against a level, and the pieces they put
// on a built board (also from a file, as `fernfizz --pieces` reads them).
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "tests/resolve/ResolveFixture.h"

using namespace fizz;
using fizz::test::LevelText;
using fizz::test::ResolveFixture;

namespace {

using Pieces = ResolveFixture;

}  // namespace

TEST(StartingPieceRows, TokensNameEveryKind) {
    struct Case {
        const char* token;
        bool present;
        ItemsTypes type;
        int color;
    };
    const Case cases[] = {
        {".", false, ItemsTypes::NONE, 0},
        {"0", true, ItemsTypes::NONE, 0},
        {"5", true, ItemsTypes::NONE, 5},
        {"3H", true, ItemsTypes::HORIZONTAL_STRIPPED, 3},
        {"1V", true, ItemsTypes::VERTICAL_STRIPPED, 1},
        {"2P", true, ItemsTypes::PACKAGE, 2},
        {"4T", true, ItemsTypes::BOMB, 4},
        {"C", true, ItemsTypes::CHOCOBOMB, 555},
        {"I2", true, ItemsTypes::INGREDIENT, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        // The added dot gives each row a second token, so the test also shows that reading the
        // first one does not spill into the next column.
        auto rows = StartingPieces::Parse({std::string(c.token) + " ."});
        ASSERT_TRUE(rows.ok()) << rows.error().message;
        const StartingPiece p = rows->At(0, 0);
        EXPECT_EQ(p.present, c.present);
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.color, c.color);
        EXPECT_FALSE(rows->At(1, 0).present);
    }
}

TEST(StartingPieceRows, BadTokensNameTheirRow) {
    // The list covers an unknown letter, an unknown suffix, a second digit, an ingredient without
    // a number or with a letter for it, two suffixes and a sign.
    for (const char* bad : {"X", "0Q", "12", "I", "Ix", "0HV", "-1"}) {
        SCOPED_TRACE(bad);
        auto rows = StartingPieces::Parse({"0 1", std::string("1 ") + bad});
        ASSERT_FALSE(rows.ok());
        // Rows are numbered from 1 in messages, so the bad token at index 1 is reported as row 2.
        // It is also quoted, which lets the writer of the rows find it.
        EXPECT_NE(rows.error().message.find("row 2"), std::string::npos) << rows.error().message;
        EXPECT_NE(rows.error().message.find(std::string("'") + bad + "'"), std::string::npos);
    }
}

// Parse knows just the grammar and accepts all these rows, even rows of unequal length. Fits then
// compares them with the built level, where (1, 0) and (0, 1) cannot hold a piece.
TEST_F(Pieces, RowsMustFitTheLevel) {
    Build(LevelText({"11 14", "00 11"}), {"0 .", ". 1"});
    struct Case {
        std::vector<std::string> rows;
        const char* reason;  // empty: fits
    };
    // Colours count from 0, so with five of them 4T fits and 7 does not. Positions in the messages
    // count from 1 with the row first: the cell PieceAt calls (1, 0) is row 1, column 2.
    const Case cases[] = {
        {{"0 .", ". 1"}, ""},
        {{"0 ."}, "1 rows"},
        {{"0 . 1", ". 1"}, "3 tokens"},
        {{"0 1", ". 1"}, "row 1, column 2: this cell cannot hold a piece"},
        {{"0 .", "1 1"}, "row 2, column 1: this cell cannot hold a piece"},
        {{"7 .", ". 1"}, "only 5 colours"},
        {{"I0 .", ". 1"}, "no ingredient 0"},
        {{"C .", ". 4T"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows[0]);
        auto rows = StartingPieces::Parse(c.rows);
        ASSERT_TRUE(rows.ok());
        auto fits = rows->Fits(*lm);
        // The reason is compared as part of the message, and an empty text would be found in any
        // message. The fitting cases therefore need this branch of their own.
        if (*c.reason == '\0') {
            EXPECT_TRUE(fits.ok()) << fits.error().message;
        } else {
            ASSERT_FALSE(fits.ok());
            EXPECT_NE(fits.error().message.find(c.reason), std::string::npos) << fits.error().message;
        }
    }
}

// The level collects ingredient 0, because without it Fits would refuse the I0 token. The six
// tokens cover a plain piece, both stripes, a package, a colour bomb and an ingredient.
TEST_F(Pieces, RowsReplaceTheFirstFillAtRest) {
    Build(
        LevelText({"11 11 11", "11 11 11"}, "MODE 1\nCOLOR LIMIT 4\nCOLLECT COUNT 1/1\nCOLLECT ITEMS 0/1\n"),
        {"0 1H 2V", "3P C I0"});
    Step(2);
    // Tokens writes the board back in the same grammar, so one comparison covers the kind, colour
    // and place of each piece.
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"0 1H 2V", "3P C I0"}));
    for (Item* piece : lm->GetItems()) {
        const fern::Vector3 cell = piece->square->transform()->position();
        // The pieces must already be on their cells after two frames, 0.2 in front on the z axis.
        // New pieces from a refill would start 3 units higher.
        EXPECT_LT(fern::Vector3::Distance(piece->transform()->position(), cell + fern::Vector3(0, 0, -0.2f)),
                  1e-4f);
    }
    ExpectBoardSound();
}

TEST_F(Pieces, FileOfRowsIsPlacedOnTheBoard) {
    Build(LevelText({"11 11", "11 11"}), {"0 0", "0 0"});
    const char* base = std::getenv("FERN_TEST_TMP");
    // An empty variable is treated like an unset one, and both fall back to the system's temporary
    // directory.
    const auto dir = base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    // The process id keeps test runs going on at the same time from writing to each other's file.
    const auto file = dir / ("pieces-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read. The carriage return and the blank line must both be ignored, which leaves two rows.
    std::ofstream(file) << "1 2\r\n\n3 0T\n";
    ASSERT_TRUE(StartingPieces::PlaceFromFile(*lm, file).ok());
    Step(2);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"1 2", "3 0T"}));
    // Opening the stream again replaces the old contents. One row is too few for this level of
    // two, and the message must name the file as well.
    std::ofstream(file) << "1 2\n";
    auto misfit = StartingPieces::PlaceFromFile(*lm, file);
    ASSERT_FALSE(misfit.ok());
    EXPECT_NE(misfit.error().message.find(file.string()), std::string::npos);
    std::filesystem::remove(file);
    EXPECT_FALSE(StartingPieces::PlaceFromFile(*lm, file).ok()) << "a missing file";
}
