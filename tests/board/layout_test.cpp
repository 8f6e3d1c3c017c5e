// Every level at every window shape: the board with its frame between the HUD and the boost
// strip, the HUD whole inside the game area, and each piece where the pointer finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/DevelopmentLevel.h"
#include "game/board/LevelManager.h"
#include "game/match/TipsManager.h"

using namespace fizz;

namespace {

struct Shape {
    int w, h;
};
// The list mixes tall windows (540 x 960, 320 x 480) with wide ones (960 x 540, 800 x 600), so the
// board gets limited by the band's width in some shapes and by its height in others.
const Shape kShapes[] = {{540, 960}, {960, 540}, {768, 1024}, {800, 600}, {320, 480}, {1080, 1920}};

std::string Name(Shape s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

// A command's bounds on screen (top-left origin), turned by its rotation.
fern::Rect Bounds(const fern::DrawCommand& c) {
    // The box around a turned rectangle: each side adds its share to both axes, and the absolute
    // values keep the sum right for any angle. A 100 x 40 command turned by 90 degrees gives w = 0
    // + 40 and h = 100 + 0, so 40 x 100 about the same centre.
    const float r = c.rotation * fern::kDeg2Rad;
    const float w = std::fabs(c.size.x * std::cos(r)) + std::fabs(c.size.y * std::sin(r));
    const float h = std::fabs(c.size.x * std::sin(r)) + std::fabs(c.size.y * std::cos(r));
    return {c.center.x - w / 2, c.center.y - h / 2, w, h};
}

fern::Rect Union(const fern::Rect& a, const fern::Rect& b) {
    // A first rectangle without width means nothing has been collected yet, so the result does not
    // stretch to the origin. Only a is tested, so the running total has to be the first argument.
    if (a.width <= 0) return b;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

::testing::AssertionResult Inside(const fern::Rect& inner, const fern::Rect& outer) {
    // Half a pixel of slack lets edges that coincide pass despite float rounding: with outer.x at
    // 0, an inner.x of -0.4 is accepted and -0.6 is not.
    constexpr float kSlack = 0.5f;
    if (inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
        inner.x + inner.width <= outer.x + outer.width + kSlack &&
        inner.y + inner.height <= outer.y + outer.height + kSlack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << inner.x << ", " << inner.y << ", " << inner.width << " x "
                                         << inner.height << ") is not inside (" << outer.x << ", " << outer.y
                                         << ", " << outer.width << " x " << outer.height << ")";
}

// An interface object's rectangle on screen, top-left origin.
fern::Rect ScreenRectOf(const fern::Engine& engine, const char* path) {
    const fern::GameObject* go = engine.Find(path);
    // A path that finds nothing gives an empty rectangle; for the panel and the strip, the height
    // checks in ExpectLaidOut turn that into a failure.
    if (!go) return {};
    const fern::Rect r = go->GetComponent<fern::RectTransform>()->GetScreenRect();
    // GetScreenRect measures y from the bottom, the draw commands from the top. In a window 960
    // high, a rectangle with y 900 and height 60 ends up at 960 - 900 - 60 = 0, the top edge.
    return {r.x, static_cast<float>(engine.graphics.screen.height) - r.y - r.height, r.width, r.height};
}

// One game with one level open, in a window of one shape.
struct Game {
    fern::Runner run;
    LevelManager* lm = nullptr;

    // The assertions here return from Open alone, not from the test. A caller has to look at
    // HasFatalFailure afterwards, because lm may still be null.
    void Open(int level, Shape shape) {
        RegisterGameTypes(run.engine.types);
        // The window gets its shape before the level opens, so the layout made on opening is
        // already the one for this shape.
        run.engine.graphics.screen = {shape.w, shape.h};
        ASSERT_TRUE(OpenLevelForDevelopment(run.engine, level).ok());
        lm = LevelManager::THIS;
        ASSERT_NE(lm, nullptr);
        ASSERT_TRUE(run.RunUntil([&] { return lm->gameStatus() == GameState::Playing; }, 10));
        // Look reads the commands of the last drawn frame, so drawing is switched on and one frame
        // run before Open returns.
        run.SetDrawing(true);
        run.Frames(1);
    }

    // What the last frame drew of the board (cells and frame) and of the pieces.
    struct Drawn {
        fern::Rect board, pieces;
        std::vector<fern::Vector2> pieceCentres;
        // Both are positions in the renderer's command list. A firstHudCommand of 0 stands for a
        // panel that has not been seen.
        std::size_t lastBoardCommand = 0, firstHudCommand = 0;
    };
    Drawn Look() const {
        Drawn d;
        const auto& commands = run.renderer.commands;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const fern::DrawCommand& c = commands[i];
            if (c.object == "Square" || c.object == "outline") {
                d.board = Union(d.board, Bounds(c));
                // Overwritten by each further cell or frame command, so it ends as the position of
                // the last one.
                d.lastBoardCommand = i;
            } else if (c.object == "Sprite" && c.sprite && c.sprite->name.starts_with("sprites/pieces/")) {
                d.pieces = Union(d.pieces, Bounds(c));
                d.pieceCentres.push_back(c.center);
            } else if (c.object == "TopPanel" && d.firstHudCommand == 0) {
                // Only the first panel command is kept. If none is drawn the value stays 0, which
                // cannot be greater than lastBoardCommand, so the drawing order check fails as it
                // should.
                d.firstHudCommand = i;
            }
        }
        return d;
    }

    // The board between the HUD's top panel and the boost strip, inside the game area, as large
    // as that band allows; the HUD's own pieces whole inside the game area.
    void ExpectLaidOut(const std::string& what) {
        SCOPED_TRACE(what);
        const fern::Engine& e = run.engine;
        const fern::Rect area = e.graphics.GameArea();
        const fern::Rect panel = ScreenRectOf(e, "Level/Canvas/HUD/TopPanel");
        const fern::Rect strip = ScreenRectOf(e, "Level/Canvas/HUD/Boosts");
        // Both heights must be known before the band is worked out, since its top and bottom come
        // from these two rectangles.
        ASSERT_GT(panel.height, 0);
        ASSERT_GT(strip.height, 0);
        EXPECT_TRUE(Inside(panel, area));
        EXPECT_TRUE(Inside(strip, area));
        // With a panel 150 high at y 0 and a strip starting at y 850, the band runs from 150 to
        // 850 and is 700 high.
        const float bandTop = panel.y + panel.height, bandBottom = strip.y;
        const fern::Rect band{area.x, bandTop, area.width, bandBottom - bandTop};

        const Drawn d = Look();
        ASSERT_GT(d.board.width, 0) << "the board was drawn";
        EXPECT_TRUE(Inside(d.board, band)) << "the board and its frame lie between the HUD and the strip";
        EXPECT_TRUE(Inside(d.pieces, d.board));
        // Only the tighter direction has to be filled, hence the larger of the two ratios. A board
        // 500 high in a band 520 high gives 0.96 and passes, even if it takes less than half of
        // the width.
        EXPECT_GT(std::max(d.board.width / band.width, d.board.height / band.height), 0.9f)
            << "the board is as large as the band allows";
        // Commands are painted in list order, so the panel must come after the last cell or frame
        // command to lie on top.
        EXPECT_GT(d.firstHudCommand, d.lastBoardCommand) << "the HUD is drawn over the board";
        for (const char* part : {"MovesTime", "LimitCaption", "Limit", "LevelCaption", "LevelNumber",
                                 "ScoreCaption", "Score", "ScoreBar"})
            EXPECT_TRUE(Inside(ScreenRectOf(e, (std::string("Level/Canvas/HUD/") + part).c_str()), area))
                << part;
    }

    // A press on a drawn piece's centre starts the chain with that piece.
    void ExpectPiecesAnswerThePointer(const std::string& what) {
        SCOPED_TRACE(what);
        const Drawn d = Look();
        ASSERT_FALSE(d.pieceCentres.empty());
        const float height = static_cast<float>(run.engine.graphics.screen.height);
        // The first and the last piece drawn are pressed; with two different places, an error in
        // scale shows as well as one in offset.
        for (fern::Vector2 c : {d.pieceCentres.front(), d.pieceCentres.back()}) {
            // The pointer's y runs upwards from the bottom while the command's runs downwards, so
            // a centre at 300 in a window 960 high is pressed at 660.
            run.PointerDown({c.x, height - c.y});
            run.Frames(1);
            // destroyAnyway holds the chain being drawn. One press must put exactly one piece in
            // it, and front() below relies on that.
            ASSERT_EQ(lm->destroyAnyway.size(), 1u) << "at (" << c.x << ", " << c.y << ")";
            // The chosen piece is identified by place: its world position, taken back to the
            // screen, must be within a pixel of the centre that was drawn and pressed.
            const fern::Vector2 at = run.ToScreen(lm->destroyAnyway.front()->transform()->position());
            EXPECT_NEAR(at.x, c.x, 1);
            EXPECT_NEAR(height - at.y, c.y, 1);
            // Letting go empties the chain, so the next press starts from nothing and the count of
            // one holds again.
            run.PointerUp({c.x, height - c.y});
            run.Frames(1);
            EXPECT_TRUE(lm->destroyAnyway.empty()) << "a chain of one is dropped";
        }
    }
};

}  // namespace

using GameLayout = ::testing::TestWithParam<int>;

TEST_P(GameLayout, TheBoardFitsBetweenTheHudAndTheStripAtEveryWindowShape) {
    for (Shape s : kShapes) {
        // A new game for each shape tests the layout made on opening; the resize test below keeps
        // one game instead.
        Game game;
        game.Open(GetParam(), s);
        if (::testing::Test::HasFatalFailure()) return;
        game.ExpectLaidOut(Name(s));
        game.ExpectPiecesAnswerThePointer(Name(s));
    }
}

TEST_P(GameLayout, AResizedWindowFitsTheBoardAgain) {
    Game game;
    game.Open(GetParam(), {540, 960});
    if (::testing::Test::HasFatalFailure()) return;
    for (Shape s : {Shape{1080, 1920}, Shape{960, 540}, Shape{320, 480}}) {
        game.run.engine.graphics.screen = {s.w, s.h};
        // One frame has to be enough for the new layout, and it also refreshes the commands that
        // Look reads.
        game.run.Frames(1);
        game.ExpectLaidOut("resized to " + Name(s));
        game.ExpectPiecesAnswerThePointer("resized to " + Name(s));
    }
}

// Three hinted chains are played through the pointer. In each frame of the refills, all four
// corners of what is drawn of a piece must lie over cells, and at least one piece must have been
// seen cut.
TEST(GameLayoutMask, PiecesShowOnlyInsideTheCellsWhileTheyFallIn) {
    // Level 3 has gaps in its top row, so new pieces enter beside notches in the frame.
    Game game;
    game.Open(3, {540, 960});
    if (::testing::Test::HasFatalFailure()) return;
    LevelManager& lm = *game.lm;
    auto* tips = lm.gameObject()->GetComponent<TipsManager>();
    ASSERT_NE(tips, nullptr);
    // Both counters run across all three moves, so the limit of 600 frames is shared by the
    // refills together.
    int cut = 0, frames = 0;
    for (int move = 0; move < 3; ++move) {
        ASSERT_TRUE(game.run.RunUntil([&] { return lm.gameStatus() == GameState::Playing && !lm.DragBlocked(); }, 10));
        // FindCombine does the search; GetCombine below hands out what it found, so this call has
        // to come first.
        ASSERT_TRUE(tips->FindCombine());
        // The hint's pieces in an order that steps from neighbour to neighbour.
        std::vector<Item*> chain;
        for (const auto& piece : tips->GetCombine())
            if (piece) chain.push_back(piece.get());
        ASSERT_GE(chain.size(), 3u);
        // next_permutation reaches all orders only when it starts from the sorted one. Sorting by
        // pointer means nothing beyond that; three pieces give at most six orders.
        std::sort(chain.begin(), chain.end());
        // With squareWidth 1 the reach is 0.84. Each axis is tested alone, so a diagonal step of
        // 0.8 and 0.8 passes while a distance of 1.6 does not.
        const float reach = lm.squareWidth * 0.8f * 1.05f;
        auto steps = [&] {
            for (std::size_t i = 1; i < chain.size(); ++i) {
                const fern::Vector3 a = chain[i - 1]->transform()->position(), b = chain[i]->transform()->position();
                if (std::fabs(a.x - b.x) > reach || std::fabs(a.y - b.y) > reach) return false;
            }
            return true;
        };
        // steps() is asked first, so the sorted order is tried too and a fitting order is not
        // advanced past. The loop also ends when the orders run out, which is why the result is
        // asserted again below.
        while (!steps() && std::next_permutation(chain.begin(), chain.end())) {
        }
        ASSERT_TRUE(steps());
        // The pointer goes down on one piece after another without a release, and a frame after
        // each lets the game add that piece to the chain.
        for (const auto& piece : chain) {
            game.run.PointerDownAt(piece->transform()->position());
            game.run.Frames(1);
        }
        game.run.PointerUpAt(chain.back()->transform()->position());
        game.run.Frames(1);
        // If the chain were not accepted, the loop below would run no frame and check nothing.
        ASSERT_TRUE(lm.DragBlocked()) << "the chain was committed";
        // Every frame of the refill: each piece, or each part of one, lies over cells.
        while (lm.DragBlocked() && frames < 600) {
            game.run.Frames(1);
            ++frames;
            std::vector<fern::Rect> cells;
            for (const fern::DrawCommand& c : game.run.renderer.commands)
                if (c.object == "Square") cells.push_back(Bounds(c));
            // The margin of one pixel covers rounding and hairline seams between neighbouring
            // cells.
            auto overCells = [&](fern::Vector2 p) {
                return std::any_of(cells.begin(), cells.end(), [&](const fern::Rect& r) {
                    return p.x >= r.x - 1 && p.x <= r.x + r.width + 1 && p.y >= r.y - 1 && p.y <= r.y + r.height + 1;
                });
            };
            for (const fern::DrawCommand& c : game.run.renderer.commands) {
                if (c.object != "Sprite" || !c.sprite || !c.sprite->name.starts_with("sprites/pieces/")) continue;
                const fern::Rect b = Bounds(c);
                for (fern::Vector2 corner : {fern::Vector2{b.x, b.y}, fern::Vector2{b.x + b.width, b.y},
                                             fern::Vector2{b.x, b.y + b.height},
                                             fern::Vector2{b.x + b.width, b.y + b.height}})
                    ASSERT_TRUE(overCells(corner)) << c.sprite->name << " at (" << c.center.x << ", " << c.center.y
                                                   << ") shows outside the cells, frame " << frames;
                // A uv height below the whole 1 means that only part of the sprite's picture is
                // shown; 0.999 leaves room for rounding.
                if (c.uv.height < 0.999f) ++cut;
            }
        }
    }
    EXPECT_GT(cut, 0) << "some piece was seen entering, cut at the board's edge";
}

TEST(GameLayoutBombs, TimedBombsAreDrawnAsLargeAsPiecesWithAReadableCountAtTheLowerRight) {
    Game game;
    game.Open(8, {540, 960});  // a bombs level
    if (::testing::Test::HasFatalFailure()) return;
    // The bombs are placed once play begins and take their look when their appear ends.
    ASSERT_TRUE(game.run.RunUntil(
        [&] {
            const auto items = game.lm->GetItems();
            return std::any_of(items.begin(), items.end(),
                               [](Item* i) { return i->CurrentType == ItemsTypes::BOMB; });
        },
        5));
    game.run.Seconds(1);
    const auto& commands = game.run.renderer.commands;
    // The width of a plain piece, taken from the frame itself, is the yardstick for the checks
    // below, which keeps their limits independent of the cell size.
    float plain = 0;
    for (const fern::DrawCommand& c : commands)
        if (c.object == "Sprite" && c.sprite && c.sprite->name.starts_with("sprites/pieces/item_")) plain = c.size.x;
    ASSERT_GT(plain, 0);
    int bombs = 0;
    for (Item* piece : game.lm->GetItems()) {
        if (piece->CurrentType != ItemsTypes::BOMB) continue;
        ++bombs;
        const fern::Vector2 at = game.run.ToScreen(piece->transform()->position());
        // 960 is the height of the window opened above; the two have to change together.
        const fern::Vector2 centre{at.x, 960 - at.y};
        const fern::DrawCommand* body = nullptr;
        const fern::DrawCommand* count = nullptr;
        for (const fern::DrawCommand& c : commands) {
            // Only commands near this piece's centre are considered, so a body or count belonging
            // to a bomb further away is not taken for this one's. With pieces 60 wide the radius
            // is 42.
            if ((c.center - centre).Magnitude() > plain * 0.7f) continue;
            if (c.sprite && c.sprite->name.starts_with("sprites/pieces/bomb_")) body = &c;
            if (c.kind == fern::DrawCommand::Kind::Text && c.object == "Count") count = &c;
        }
        ASSERT_NE(body, nullptr) << "bomb " << bombs;
        ASSERT_NE(count, nullptr) << "bomb " << bombs;
        EXPECT_NEAR(body->size.x, plain, plain * 0.05f) << "a bomb is as large as a plain piece";
        EXPECT_GE(count->fontSize, 16) << "the count is readable";
        EXPECT_EQ(count->text, std::to_string(piece->bombTimer));
        // Command y grows downwards, so a larger y is lower on the screen. For pieces 60 wide the
        // count must be more than 9 pixels right of the centre and as far below it.
        EXPECT_GT(count->center.x, body->center.x + plain * 0.15f) << "at the right, clear of the colour's shape";
        EXPECT_GT(count->center.y, body->center.y + plain * 0.15f) << "and below it";
        // The three channels are summed: above 2.7 of 3 means an average over 0.9, while the
        // outline's limit of 0.9 means an average under 0.3.
        EXPECT_GT(count->color.r + count->color.g + count->color.b, 2.7f) << "light figures";
        EXPECT_GE(count->outlineWidth, 1.5f) << "with a dark outline";
        EXPECT_LT(count->outlineColor.r + count->outlineColor.g + count->outlineColor.b, 0.9f);
    }
    EXPECT_GT(bombs, 0);
}

// The level numbers come from an engine made just for this list before the tests run, so a newly
// added level gets its tests without a change here.
INSTANTIATE_TEST_SUITE_P(EveryLevel, GameLayout, ::testing::ValuesIn([] {
                             fern::Engine engine;
                             return LevelNumbers(engine.resources);
                         }()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Level" + std::to_string(info.param);
                         });
