// Building a board: cells on their checker, layers and obstacles, the outline, the first fill,
// the appear animation and the game camera.
#include <cmath>

#include "tests/board/BoardFixture.h"

using namespace fizz;
using fizz::test::BoardFixture;
using fizz::test::LevelText;

namespace {

struct BoardConstruction : BoardFixture {
    // Frame pieces under a cell: image, local offset and rotation.
    struct Piece {
        fern::SpriteRef image;
        fern::Vector3 at;
        float rot;
    };
    // Returns the pieces in the order of the cell's children. The tests compare them by index, so
    // the order in which the outline is created is part of what they check. The cell must exist:
    // At is dereferenced without a test.
    std::vector<Piece> OutlineOf(int col, int row) const {
        std::vector<Piece> out;
        for (fern::Transform* t : At(col, row)->transform()->children())
            if (t->gameObject()->name == "outline") {
                const auto* r = t->gameObject()->GetComponent<fern::SpriteRenderer>();
                out.push_back({r->sprite, t->localPosition, t->localRotation});
            }
        return out;
    }
    bool Near(fern::Vector3 a, fern::Vector3 b) const { return fern::Vector3::Distance(a, b) < 1e-4f; }
};

}  // namespace

TEST_F(BoardConstruction, CheckerAlternatesInRowsOfOddAndEvenWidth) {
    // true means the second image (squareSprite1).
    struct Case {
        int cols;
        std::vector<bool> row0, row1;
    };
    // The width decides the image of the corner cell (0,0): at width 7 it is not squareSprite1, at
    // width 8 it is. In both cases the second row is the inverse of the first, so neighbours
    // differ across and down.
    for (const Case& c : {Case{7,
                               {false, true, false, true, false, true, false},
                               {true, false, true, false, true, false, true}},
                          Case{8,
                               {true, false, true, false, true, false, true, false},
                               {false, true, false, true, false, true, false, true}}}) {
        SCOPED_TRACE(c.cols);
        // Takes the previous width's cells off the field before Build makes a new array; on the
        // first pass there is nothing to remove.
        ClearBoard();
        Build("SIZE " + std::to_string(c.cols) + "/2\n");
        for (int col = 0; col < c.cols; ++col) {
            EXPECT_EQ(At(col, 0)->GetComponent<fern::SpriteRenderer>()->sprite == lm->squareSprite1,
                      c.row0[col])
                << col;
            EXPECT_EQ(At(col, 1)->GetComponent<fern::SpriteRenderer>()->sprite == lm->squareSprite1,
                      c.row1[col])
                << col;
        }
    }
}

TEST_F(BoardConstruction, CellsSitOnTheirPitchInsideGameField) {
    Build("SIZE 3/2\n");
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            Square* s = At(col, row);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->transform()->parent(), field->transform());
            // The pitch is 1.6 in GameField's local units and rows run downwards, so cell (2,1)
            // lies at (3.2, -1.6).
            EXPECT_TRUE(Near(s->transform()->localPosition, fern::Vector3(1.6f * col, -1.6f * row, 0)));
            EXPECT_EQ(s->col, col);
            EXPECT_EQ(s->row, row);
            EXPECT_EQ(s->square.get(), s);
        }
    // SetUp left GameField inactive, so building the board has to switch it on.
    EXPECT_TRUE(field->activeSelf());
}

TEST_F(BoardConstruction, EachCellCodeBuildsItsLayersAndObstacle) {
    // One column for each code, in the same order as the cases below, which is how col++ pairs
    // them. LevelText derives the width from the row's length: 35 characters give (35 + 1) / 3 =
    // 12 columns.
    Build(LevelText({"11 20 60 13 24 15 17 18 03 35 23 66"}, "MODE 0\nCOLOR LIMIT 4\nCAGE 3\n"));
    struct Layer {
        const char* sprite;
        int order;
        float z;
    };
    struct Case {
        const char* code;
        SquareTypes type;
        bool piece;
        std::vector<Layer> layers;
    };
    // Layers are listed from the bottom up, and the cell takes the type of the last one: 24 is a
    // block under a solid block, so the cell is SOLIDBLOCK. Blocks use orders 0 and 1 near the
    // cell, obstacles 3 and 4 at z -0.5, which leaves room between them for a piece. In 03 the gap
    // wins: the 3 that makes a cage in 13 and 23 adds nothing.
    const Case cases[] = {
        {"11", SquareTypes::EMPTY, true, {}},
        {"20", SquareTypes::BLOCK, true, {{"blockers/block", 0, -0.01f}}},
        {"60",
         SquareTypes::BLOCK,
         true,
         {{"blockers/block", 0, -0.01f}, {"blockers/block_double", 1, -0.01f}}},
        {"13", SquareTypes::WIREBLOCK, true, {{"blockers/cage", 3, -0.5f}}},
        {"24", SquareTypes::SOLIDBLOCK, false, {{"blockers/block", 0, -0.01f}, {"blockers/solid", 3, -0.5f}}},
        {"15",
         SquareTypes::SOLIDBLOCK,
         false,
         {{"blockers/solid", 3, -0.5f}, {"blockers/solid_double", 4, -0.5f}}},
        {"17", SquareTypes::UNDESTROYABLE, false, {{"blockers/undestroyable", 3, -0.5f}}},
        {"18", SquareTypes::THRIVING, false, {{"blockers/thriving", 3, -0.5f}}},
        {"03", SquareTypes::NONE, false, {}},
        {"35", SquareTypes::EMPTY, true, {}},
        {"23", SquareTypes::WIREBLOCK, true, {{"blockers/block", 0, -0.01f}, {"blockers/cage", 3, -0.5f}}},
        {"66",
         SquareTypes::BLOCK,
         true,
         {{"blockers/block", 0, -0.01f}, {"blockers/block_double", 1, -0.01f}}},
    };
    int col = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Square* s = At(col++, 0);
        EXPECT_EQ(s->type, c.type);
        EXPECT_EQ(static_cast<bool>(s->item), c.piece);
        // Has to stop the test on a mismatch, because the loop below indexes block by the expected
        // count.
        ASSERT_EQ(s->block.size(), c.layers.size());
        for (std::size_t i = 0; i < c.layers.size(); ++i) {
            fern::GameObject* layer = s->block[i].get();
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->transform()->parent(), s->transform());
            const auto* r = layer->GetComponent<fern::SpriteRenderer>();
            EXPECT_EQ(r->sprite, Sprite(std::string("sprites/") + c.layers[i].sprite)) << i;
            EXPECT_EQ(r->sortingOrder, c.layers[i].order) << i;
            EXPECT_FLOAT_EQ(layer->transform()->localPosition.z, c.layers[i].z);
            // A layer carries a Square component of its own that records its kind, apart from the
            // Square of the cell it belongs to.
            const Square* record = layer->GetComponent<Square>();
            ASSERT_NE(record, nullptr);
            EXPECT_NE(record->type, SquareTypes::NONE) << "each layer names its kind";
        }
    }
    // The gap keeps a cell without image, layers or cage strength; the cage has the level's.
    EXPECT_FALSE(At(8, 0)->GetComponent<fern::SpriteRenderer>()->enabled());
    EXPECT_EQ(At(8, 0)->cageHP, 0);
    // Column 3 is code 13; its strength comes from the CAGE 3 line in the level's head, and
    // OldcageHP starts out equal to it.
    EXPECT_EQ(At(3, 0)->cageHP, 3);
    EXPECT_EQ(At(3, 0)->OldcageHP, 3);
    EXPECT_EQ(At(3, 0)->block.back()->GetComponent<Square>()->type, SquareTypes::WIREBLOCK);
    // Column 4 is code 24: the lower layer still says BLOCK although the cell itself is
    // SOLIDBLOCK, so the kind of what lies beneath is not lost.
    EXPECT_EQ(At(4, 0)->block.front()->GetComponent<Square>()->type, SquareTypes::BLOCK);
}

TEST_F(BoardConstruction, FirstFillPutsOnePieceOnEveryCellThatCanHoldOne) {
    Build(LevelText({"11 13 14 00", "20 17 11 18", "11 11 11 11"}));
    int pieces = 0;
    for (int row = 0; row < lm->maxRows; ++row)
        for (int col = 0; col < lm->maxCols; ++col) {
            Square* s = At(col, row);
            // The expectation comes from the cell's own answers, so it would move along with a
            // mistake in them; the fixed total after the loops guards against that.
            const bool holds = !s->IsNone() && s->CanGoInto();
            EXPECT_EQ(static_cast<bool>(s->item), holds) << col << "," << row;
            if (Item* it = s->item.get()) {
                ++pieces;
                EXPECT_EQ(it->square.get(), s);
                EXPECT_EQ(it->transform()->parent(), field->transform());
                EXPECT_TRUE(Near(it->transform()->localScale, fern::Vector3(0.9f, 0.9f, 0.9f)));
                const fern::Vector3 cell = s->transform()->position();
                EXPECT_NEAR(it->transform()->position().x, cell.x, 1e-4);
                EXPECT_NEAR(it->transform()->position().y, cell.y, 1e-4);
                // The piece lies 0.2 nearer to the camera than its cell, as the camera stands at z
                // -10.
                EXPECT_NEAR(it->transform()->position().z, cell.z - 0.2f, 1e-4);
                EXPECT_FALSE(it->falling) << "a first-fill piece is already on its cell";
                // The colour is chosen in the frame that Build runs. With COLOR LIMIT 4 it lies
                // from 0 to 3 and also indexes the piece's own list of images.
                EXPECT_GE(it->COLOR, 0);
                EXPECT_LT(it->COLOR, lm->colorLimit);
                EXPECT_EQ(PieceSprite(*it), it->items[static_cast<std::size_t>(it->COLOR)]);
            }
        }
    // Row by row: 11 and 13 hold a piece but 14 and 00 do not, 20 and 11 do but 17 and 18 do not,
    // and the last row holds four, so 2 + 2 + 4 = 8. A caged cell counts, as the cage lies over
    // its piece.
    EXPECT_EQ(pieces, 8);
    EXPECT_EQ(static_cast<int>(lm->GetItems().size()), pieces);
}

TEST_F(BoardConstruction, RefillSkipsCellsUnderAFillingBlockOrCage) {
    // The middle row makes one case per column: a solid block in column 0, a cage in column 1 and
    // a free way down in column 2.
    Build(LevelText({"11 11 11", "14 13 11", "11 11 11"}));
    for (Item* it : lm->GetItems()) {
        // The link is cut by hand and a frame is run after the loop, so that the refill meets
        // empty cells and the old pieces are gone.
        it->square->item = nullptr;
        engine.Destroy(it->gameObject());
    }
    Step(1);
    lm->GenerateNewItems(true);
    EXPECT_TRUE(At(0, 0)->item);
    EXPECT_FALSE(At(0, 2)->item) << "below a solid block";
    EXPECT_FALSE(At(1, 1)->item) << "a cage is not refilled from the top";
    EXPECT_FALSE(At(1, 2)->item) << "below a cage";
    Item* dropped = At(2, 2)->item.get();
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(dropped->justCreatedItem);
    // No frame runs after GenerateNewItems, so the piece is still where it was created, 3 world
    // units above its cell, and has not begun to drop.
    EXPECT_NEAR(dropped->transform()->position().y, At(2, 2)->transform()->position().y + 3, 1e-4);
}

TEST_F(BoardConstruction, AGapWithCellsLeftAndAboveGetsOneInnerCorner) {
    Build(LevelText({"11 11 11 11", "11 11 11 11", "11 11 00 00", "11 11 00 00"}));
    // Gap (2,2) has cells on its left (1,2) and above (2,1), but gaps on its right (3,2) and below
    // (2,3). Just one of its corners lies between two cells, and rotation 0 stands for that
    // upper-left one.
    const auto pieces = OutlineOf(2, 2);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].image, lm->outline2);
    EXPECT_FLOAT_EQ(pieces[0].rot, 0);
    EXPECT_TRUE(Near(pieces[0].at, fern::Vector3(0, 0, 0)));
}

TEST_F(BoardConstruction, OutlinePiecesFollowTheGapShapes) {
    // A slot open at the top in the middle column, a hole with a cell to the right only,
    // and a present inner cell with gaps on its upper-left diagonal.
    Build(LevelText({"11 11 11 11 11",  //
                     "11 00 11 11 11",  //
                     "00 00 11 00 11",  //
                     "11 11 11 11 11",  //
                     "11 11 11 11 11"}));
    struct Expect {
        int col, row;
        std::vector<Piece> pieces;
    };
    // The rotation tells which corner is meant: 0 is upper left, 270 upper right, 180 lower right
    // and 90 lower left. The pieces have to come in the order listed, so the gap (3,2) must
    // produce 0, 180, 270, 90 and not go round in a circle.
    const Expect cases[] = {
        // Gap (1,1): top (1,0), left (0,1) and right (2,1) present: two inner corners.
        {1, 1, {{lm->outline2, {0, 0, 0}, 0}, {lm->outline2, {0, 0, 0}, 270}}},
        // Gap (3,2) between cells on all four sides: every inner corner, done at the fourth.
        {3,
         2,
         {{lm->outline2, {0, 0, 0}, 0},
          {lm->outline2, {0, 0, 0}, 180},
          {lm->outline2, {0, 0, 0}, 270},
          {lm->outline2, {0, 0, 0}, 90}}},
        // Inner cell (2,1): no diagonal of it has gaps on all three cells, so no outer corner.
        {2, 1, {}},
        // Gap (1,2): right (2,2) and bottom (1,3) present: one inner corner at 180.
        {1, 2, {{lm->outline2, {0, 0, 0}, 180}}},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(testing::Message() << e.col << "," << e.row);
        const auto got = OutlineOf(e.col, e.row);
        ASSERT_EQ(got.size(), e.pieces.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].image, e.pieces[i].image) << i;
            EXPECT_TRUE(Near(got[i].at, e.pieces[i].at)) << i;
            EXPECT_FLOAT_EQ(got[i].rot, e.pieces[i].rot) << i;
        }
    }
}

TEST_F(BoardConstruction, StraightEdgesAndOuterCornersAroundGaps) {
    Build(LevelText({"11 11 11 11 11",  //
                     "11 00 00 00 11",  //
                     "11 00 11 00 11",  //
                     "11 00 00 00 11",  //
                     "11 11 11 11 11"}));
    // The gap above the island cell (2,2) has cells above and below: an edge towards each.
    auto above = OutlineOf(2, 1);
    // The gaps to the left and right of (2,1) add nothing; just the two cells above and below
    // count. An edge sits 0.79 from the gap's centre, a hair inside the border at half the pitch,
    // 0.8, and rotation 90 lays it along that border.
    ASSERT_EQ(above.size(), 2u);
    EXPECT_EQ(above[0].image, lm->outline1);
    EXPECT_TRUE(Near(above[0].at, fern::Vector3(0, 0.79f, 0)));
    EXPECT_FLOAT_EQ(above[0].rot, 90);
    EXPECT_TRUE(Near(above[1].at, fern::Vector3(0, -0.79f, 0)));
    EXPECT_FLOAT_EQ(above[1].rot, 90);
    // The island cell has gaps on all four diagonals and their sides: four outer corners.
    const auto island = OutlineOf(2, 2);
    ASSERT_EQ(island.size(), 4u);
    // In order: upper left, upper right, lower left, lower right. The signs of the offset name the
    // diagonal, and the shift is just 0.015, so the image stays all but centred on the cell.
    const Piece want[] = {{lm->outline3, {-0.015f, 0.015f, 0}, 180},
                          {lm->outline3, {0.015f, 0.015f, 0}, 90},
                          {lm->outline3, {-0.015f, -0.015f, 0}, 270},
                          {lm->outline3, {0.015f, -0.015f, 0}, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(island[i].image, want[i].image);
        EXPECT_TRUE(Near(island[i].at, want[i].at)) << i;
        EXPECT_FLOAT_EQ(island[i].rot, want[i].rot) << i;
    }
}

TEST_F(BoardConstruction, TheGridEdgeGetsBarsAndItsCornersDoubleOuterCorners) {
    Build("SIZE 3/3\n");
    struct Case {
        int col, row;
        fern::Vector3 at;
        float rot;
        std::size_t count;
        bool corner;
    };
    // The first four cases are the middles of the sides: one bar, 0.83 from the cell's centre, so
    // 0.03 beyond the cell's border at 0.8. The other four are the grid's corners, with two
    // outer-corner pieces of the same place and rotation. The lower-left one must read -90: the
    // check compares numbers, not angles, so 270 would fail here although it is the same turn.
    for (const Case& c :
         {Case{0, 1, {-0.83f, 0, 0}, 0, 1, false}, Case{1, 2, {0, -0.83f, 0}, 90, 1, false},
          Case{2, 1, {0.83f, 0, 0}, 180, 1, false}, Case{1, 0, {0, 0.83f, 0}, 270, 1, false},
          Case{0, 0, {-0.01f, 0.01f, 0}, 180, 2, true}, Case{2, 0, {0.01f, 0.01f, 0}, 90, 2, true},
          Case{0, 2, {-0.01f, -0.01f, 0}, -90, 2, true}, Case{2, 2, {0.01f, -0.01f, 0}, 0, 2, true}}) {
        SCOPED_TRACE(testing::Message() << c.col << "," << c.row);
        const auto got = OutlineOf(c.col, c.row);
        ASSERT_EQ(got.size(), c.count);
        for (const Piece& p : got) {
            EXPECT_EQ(p.image, c.corner ? lm->outline3 : lm->outline1);
            EXPECT_TRUE(Near(p.at, c.at));
            EXPECT_FLOAT_EQ(p.rot, c.rot);
        }
    }
    // The centre cell touches neither a gap nor the grid's edge, so it gets no outline at all.
    EXPECT_TRUE(OutlineOf(1, 1).empty());
    for (fern::Transform* t : At(0, 0)->transform()->children()) {
        if (t->gameObject()->name != "outline") continue;
        EXPECT_TRUE(Near(t->localScale, fern::Vector3(2, 2, 1)));
        EXPECT_EQ(t->gameObject()->GetComponent<fern::SpriteRenderer>()->sortingOrder, 1);
    }
}

TEST_F(BoardConstruction, TheBoardSlidesInFromTheRightAndThenPreparesBoosts) {
    lm->GameStatus = GameState::WaitForPopup;  // as the state is while a board is built
    Build("MODE 0\nSIZE 7/8\n");
    // The resting place centres the columns on x = 0: for 7 columns x is -4.8, and the last column
    // is 6 * 1.6 further on, at 4.8. The height for 8 rows is 8 / 1.4, about 5.71.
    const float x = -7 * 0.8f + 0.8f, y = 8 / 1.4f;
    // The slide starts 15 to the right, near 10.2. Build has already run one frame of it, hence
    // the wide tolerance across, while the height is exact from the start.
    EXPECT_NEAR(field->transform()->localPosition.x, x + 15, 0.3f);
    EXPECT_NEAR(field->transform()->localPosition.y, y, 1e-4);
    // Together with the frame inside Build this makes 35 frames of 0.02 s. The board is then 0.2
    // too far to the left, and the state must not change before it has come back.
    Step(34);  // 0.7 s: the overshoot
    EXPECT_NEAR(field->transform()->localPosition.x, x - 0.2f, 0.05f);
    EXPECT_EQ(lm->gameStatus(), GameState::WaitForPopup);
    Step(26);
    EXPECT_NEAR(field->transform()->localPosition.x, x, 1e-4);
    EXPECT_NEAR(field->transform()->localPosition.y, y, 1e-4);
    // PrepareBoosts applies the boosts bought before the level, which may go on into play.
    EXPECT_TRUE(lm->gameStatus() == GameState::PrepareBoosts || lm->gameStatus() == GameState::Playing)
        << NameOf(lm->gameStatus());
}

TEST_F(BoardConstruction, AnIngredientLevelSitsALittleHigher) {
    Build("MODE 1\nSIZE 6/6\nCOLLECT COUNT 1\n");
    // Outlasts the slide, so the height is read at rest: 6 / 1.4 + 0.3, about 4.59, where the 0.3
    // is the extra for this mode.
    Step(60);
    EXPECT_NEAR(field->transform()->localPosition.y, 6 / 1.4f + 0.3f, 1e-4);
}

TEST_F(BoardConstruction, TheGameCameraShowsTheWholeBoardCentredAndAsLargeAsItFits) {
    struct Case {
        int w, h, cols, rows;
    };
    // Starts the camera off centre on purpose: SetupGameCamera has to bring x back to 0 but leave
    // y at 2.
    camera->transform()->localPosition = fern::Vector3(4, 2, -10);
    for (const Case& c : {Case{540, 960, 7, 8}, Case{1080, 2400, 9, 9}, Case{768, 1024, 9, 9},
                          Case{960, 540, 7, 8}, Case{800, 600, 8, 6}, Case{320, 480, 6, 9}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << ", " << c.cols << "x" << c.rows);
        ClearBoard();
        Build("SIZE " + std::to_string(c.cols) + "/" + std::to_string(c.rows) + "\n");
        // The screen must have its shape before SetupGameCamera, which fits the board to it.
        engine.graphics.screen = {c.w, c.h};
        lm->SetupGameCamera();
        EXPECT_FLOAT_EQ(camera->transform()->position().x, 0);
        EXPECT_FLOAT_EQ(camera->transform()->position().y, 2) << "the camera keeps its height";
        // The board's corners on screen (bottom-left origin) against the game area.
        const fern::Rect area = engine.graphics.GameArea();
        // Just the frame inside Build has run, so the slide has barely begun; the checks therefore
        // use the bounds the controller reports and not the present places of the cells.
        const fern::Rect b = lm->BoardWorldBounds();
        const fern::Vector2 low = camera->WorldToScreenPoint(fern::Vector3(b.x, b.y, 0));
        const fern::Vector2 high = camera->WorldToScreenPoint(fern::Vector3(b.x + b.width, b.y + b.height, 0));
        EXPECT_GE(low.x, area.x);
        EXPECT_LE(high.x, area.x + area.width);
        EXPECT_GE(low.y, 0);
        EXPECT_LE(high.y, area.height);
        EXPECT_NEAR((low.x + high.x) / 2, area.x + area.width / 2, 0.5f) << "centred across";
        EXPECT_NEAR((low.y + high.y) / 2, area.height / 2, 0.5f) << "and up and down";
        // Takes the larger share of the two directions, as that one limits the size. A board
        // filling 0.97 of the width and 0.6 of the height gives 0.97 and passes; the checks above
        // keep the share from going past 1.
        const float fill = std::max((high.x - low.x) / area.width, (high.y - low.y) / area.height);
        EXPECT_GT(fill, 0.95f) << "as large as it fits, on the tighter side";
    }
}

TEST_F(BoardConstruction, ANineByNineBoardFitsThePortraitView) {
    Build(LevelText(std::vector<std::string>(9, "11 11 11 11 11 11 11 11 11")));
    Step(60);
    lm->SetupGameCamera();
    // The width follows from the portrait shape 540 by 960: a size of 12 would give a half width
    // of 6.75. Comparing plain absolute positions with it relies on the camera standing at x = 0
    // and y = 0, as SetUp places it.
    const float halfWidth = camera->orthographicSize * 540.0f / 960.0f;
    for (Square* s : lm->GetSquares()) {
        const fern::Vector3 p = s->transform()->position();
        // The cell and the frame bar beyond it stay on screen.
        const float reach = (0.8f + 0.13f) * 0.8f;
        EXPECT_LT(std::fabs(p.x) + reach, halfWidth) << s->col;
        EXPECT_LT(std::fabs(p.y) + reach, camera->orthographicSize) << s->row;
    }
}
