// The real SDL2 backends, offscreen: the dummy video driver and the software renderer draw a
// small scene into a PNG, which is read back and checked pixel by pixel.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

#include "engine/sdl/Sdl.h"
#include "engine/ui/UI.h"
#include "game/board/DevelopmentLevel.h"
#include "tests/e2e/E2eSupport.h"

using namespace fern;
using namespace fern::e2e;

namespace {

// Found from the path of this source at compile time, so the fixtures are read from the source
// tree and not from the build directory.
const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

// Pictures of a passing run are removed; a failing run keeps them to look at.
class TempCleanup : public ::testing::Environment {
public:
    // Runs once after all tests. The error_code form keeps a failed removal from throwing at the
    // end of the run.
    void TearDown() override {
        std::error_code ec;
        if (!::testing::UnitTest::GetInstance()->Failed()) std::filesystem::remove_all(TempDir(), ec);
    }
};
// Registered while statics are initialised, before the tests start. GoogleTest takes ownership of
// the environment, so nothing here deletes it.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempCleanup);

// Must stay equal to the camera's background colour in SetUp: the pixel checks read it as "nothing
// is drawn here".
constexpr Rgb kBackground{51, 102, 153};
constexpr int kWidth = 320, kHeight = 480;

// A 320x480 offscreen window; the camera shows 9.6 units of height, so 50 px per unit and
// world (0, 0) at pixel (160, 240).
struct E2e : ::testing::Test {
    // Declared before the platform that is opened on it, so it is destroyed after the platform.
    Engine engine;
    std::unique_ptr<SdlPlatform> platform;
    std::vector<DrawCommand> overlay;  // extra commands drawn after the world, screen pixels

    void SetUp() override {
        // Replaces the resource roots, so sprite names resolve to the fixtures and not to the
        // game's art.
        engine.resources.roots = {kFixtures};
        auto opened =
            SdlPlatform::Open(engine, {.width = kWidth, .height = kHeight, .headless = true, .audio = false});
        // A fatal failure in SetUp skips the test body, so the tests can use the platform without
        // checking it.
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        platform = std::move(*opened);
        GameObject* cam = engine.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        auto* camera = cam->AddComponent<Camera>();
        // Half the visible height: 2 * 4.8 = 9.6 units over 480 pixels gives 50 pixels a unit.
        camera->orthographicSize = 4.8f;
        camera->backgroundColor = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1};
        // The overlay is copied into the draw list when a frame is built, so a test may change it
        // between frames. The callback holds a pointer to this fixture, which is why TearDown
        // clears it.
        engine.graphics.overlays.push_back(
            [this](std::vector<DrawCommand>& out) { out.insert(out.end(), overlay.begin(), overlay.end()); });
    }
    void TearDown() override {
        platform.reset();
        engine.graphics.overlays.clear();
    }

    // Makes an object showing a fixture sprite; the sprite's name doubles as the object's. The
    // position is in world units and the rotation in degrees, counter-clockwise when positive. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    SpriteRenderer* Sprite(const char* sprite, Vector3 at, float rotation = 0) {
        GameObject* go = engine.CreateObject(sprite);
        go->transform()->localPosition = at;
        go->transform()->localRotation = rotation;
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = engine.resources.LoadSprite(std::string("sprites/") + sprite);
        EXPECT_NE(sr->sprite, nullptr) << sprite;
        return sr;
    }
    // The centre is in screen pixels counted from the top left. Alignment numbers go row by row
    // through a 3 x 3 grid: 0 is upper left, 4 the middle, 8 lower right.
    DrawCommand Text(std::string text, Vector2 center, Vector2 size, std::uint8_t alignment,
                     float fontSize = 24) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Text;
        c.text = std::move(text);
        c.center = center;
        c.size = size;
        c.alignment = alignment;
        c.fontSize = fontSize;
        c.color = Color::black();
        return c;
    }
    // A 60 x 60 red square, partly filled. What the origin means depends on the method: for a
    // horizontal fill (1) 0 is the left and 1 the right, for a vertical one (2) 0 is the bottom,
    // for a radial one (3) 0 is the bottom and 2 the top.
    DrawCommand Filled(std::uint8_t method, std::uint8_t origin, float amount, Vector2 center) {
        DrawCommand c;
        c.sprite = engine.resources.LoadSprite("sprites/square");
        c.center = center;
        c.size = {60, 60};
        c.fillMethod = method;
        c.fillOrigin = origin;
        c.fillAmount = amount;
        return c;
    }
    // Draws one frame and reads it back.
    std::unique_ptr<Picture> Shoot(const std::string& name) {
        // This counts as a frame of its own, so renderer stats read after Shoot describe this
        // frame. It polls no events; a test that resizes the window must call PollEvents first.
        engine.Frame(1.0 / 60.0);
        const auto file = TempDir() / (name + ".png");
        auto saved = platform->SavePng(file);
        EXPECT_TRUE(saved.ok()) << saved.error().message;
        auto pic = std::make_unique<Picture>(file);
        EXPECT_TRUE(pic->ok()) << file << ": " << IMG_GetError();
        return pic;
    }
};

// A world point (x, y) is at pixel (160 + 50x, 240 - 50y), so (-2, 2) is at (60, 140). Each shape
// is probed just inside and just outside its edge.
TEST_F(E2e, SpritesTextAndALineAppearWhereTheyWerePlaced) {
    Sprite("square", {-2, 2});
    Sprite("disc", {2, 2})->color = {1, 1, 0, 1};
    Sprite("tiles_sheet", {-2, -2})->sheetFrame = 1;
    Sprite("square", {2, -2}, 45);
    GameObject* line = engine.CreateObject("Line");
    auto* lr = line->AddComponent<LineRenderer>();
    lr->positions = {{-3, 0, 0}, {3, 0, 0}};
    lr->startWidth = lr->endWidth = 0.2f;
    overlay.push_back(Text("Fern Fizz", {160, 420}, {240, 40}, 4));

    auto pic = Shoot("scene");
    ASSERT_TRUE(pic->ok());
    EXPECT_EQ(pic->width(), kWidth);
    EXPECT_EQ(pic->height(), kHeight);
    EXPECT_TRUE(LooksLike(*pic, 60, 140, {255, 0, 0})) << "the square, at world (-2, 2)";
    EXPECT_TRUE(LooksLike(*pic, 60 + 20, 140 - 20, {255, 0, 0})) << "it covers one unit";
    EXPECT_TRUE(LooksLike(*pic, 60 + 30, 140, kBackground)) << "and no more";
    EXPECT_TRUE(LooksLike(*pic, 260, 140, {255, 255, 0})) << "the disc, tinted yellow";
    // The point is about 31 px from the centre, outside the 25 px radius but inside the sprite's
    // square box.
    EXPECT_TRUE(LooksLike(*pic, 260 + 22, 140 - 22, kBackground)) << "a disc leaves its corners empty";
    EXPECT_TRUE(LooksLike(*pic, 60, 340, {0, 0, 255})) << "tile 1 of the sheet, not tile 0";
    EXPECT_TRUE(LooksLike(*pic, 260, 340, {255, 0, 0})) << "the turned square";
    EXPECT_TRUE(LooksLike(*pic, 260 + 22, 340 + 22, kBackground))
        << "turned by 45 degrees, its box corners are empty";
    // Half the diagonal of a 50 px square is about 35 px, so 32 px above the centre is still red,
    // whereas the upright square would end at 25.
    EXPECT_TRUE(LooksLike(*pic, 260, 340 - 32, {255, 0, 0})) << "while its corner points up";
    EXPECT_TRUE(LooksLike(*pic, 160, 240, {255, 255, 255})) << "the line";
    EXPECT_TRUE(LooksLike(*pic, 160, 240 + 9, kBackground)) << "the line is 10 px wide";
    // The last point is 150 px left of the middle and the cap adds a radius of 5, so 8 px further
    // out is already empty.
    EXPECT_TRUE(LooksLike(*pic, 160 - 150 - 8, 240, kBackground))
        << "the line ends a round cap past its last point";
    // The area is the text's box, 240 x 40 around (160, 420). Background pixels do not count as
    // ink, since their green and blue are above 60.
    const int ink = pic->Count(40, 400, 280, 440, [](Rgb c) { return c.r < 60 && c.g < 60 && c.b < 60; });
    EXPECT_GT(ink, 150) << "the text is drawn in black inside its box";
    EXPECT_EQ(pic->Count(0, 440, kWidth, kHeight, [](Rgb c) { return !Near(c, kBackground); }), 0)
        << "nothing below the text";
    EXPECT_TRUE(LooksLike(*pic, 300, 20, kBackground)) << "an empty spot";
}

// Each box reaches 30 px from its centre, so a probe 15 px off in both axes sits in the middle of
// one quarter.
TEST_F(E2e, FillsCutTheImageFromTheirOrigin) {
    overlay.push_back(Filled(1, 0, 0.5f, {60, 60}));    // horizontal from the left
    overlay.push_back(Filled(2, 0, 0.5f, {160, 60}));   // vertical from the bottom
    overlay.push_back(Filled(3, 2, 0.25f, {260, 60}));  // radial from the top, clockwise
    DrawCommand dim = Filled(3, 0, 0.75f, {160, 200});  // radial, tinted to half brightness
    dim.color = {0.5f, 0.5f, 0.5f, 1};
    overlay.push_back(dim);
    auto pic = Shoot("fills");
    ASSERT_TRUE(pic->ok());
    EXPECT_TRUE(LooksLike(*pic, 60 - 15, 60, {255, 0, 0}));
    EXPECT_TRUE(LooksLike(*pic, 60 + 15, 60, kBackground));
    EXPECT_TRUE(LooksLike(*pic, 160, 60 + 15, {255, 0, 0}));
    EXPECT_TRUE(LooksLike(*pic, 160, 60 - 15, kBackground));
    EXPECT_TRUE(LooksLike(*pic, 260 + 15, 60 - 15, {255, 0, 0})) << "the quarter after the top, clockwise";
    EXPECT_TRUE(LooksLike(*pic, 260 - 15, 60 - 15, kBackground));
    EXPECT_TRUE(LooksLike(*pic, 260 + 15, 60 + 15, kBackground));
    // Half of 255 is 128, and a second tint would bring it to 64. The tolerance of 12 keeps the
    // two apart.
    EXPECT_TRUE(LooksLike(*pic, 160 - 15, 200 + 15, {128, 0, 0}, 12)) << "tinted once, not twice";
    // Clockwise from the bottom the fill passes bottom-left, top-left and top-right, and stops
    // before the last quarter.
    EXPECT_TRUE(LooksLike(*pic, 160 + 15, 200 + 15, kBackground))
        << "three quarters from the bottom leave bottom-right";
}

// One command is changed and pushed three times. Each push stores a copy, but the fields carry
// over, so the rotation has to go back to 0 before the third.
TEST_F(E2e, QuadsArePlainColourRectangles) {
    DrawCommand quad;
    quad.kind = DrawCommand::Kind::Quad;
    quad.center = {80, 100};
    quad.size = {40, 20};
    quad.color = {0, 1, 0, 1};
    overlay.push_back(quad);
    quad.center = {240, 100};
    quad.rotation = 90;
    overlay.push_back(quad);
    quad.center = {160, 300};  // a colour panel filled halfway from the right
    quad.rotation = 0;
    quad.fillMethod = 1;
    quad.fillOrigin = 1;
    quad.fillAmount = 0.5f;
    overlay.push_back(quad);
    auto pic = Shoot("quads");
    ASSERT_TRUE(pic->ok());
    EXPECT_TRUE(LooksLike(*pic, 80 + 15, 100, {0, 255, 0}));
    EXPECT_TRUE(LooksLike(*pic, 80, 100 + 15, kBackground));
    // 40 x 20 turned by 90 degrees reaches 20 px up and down but only 10 px sideways, so 15 px
    // tells the two apart.
    EXPECT_TRUE(LooksLike(*pic, 240, 100 + 15, {0, 255, 0})) << "turned upright";
    EXPECT_TRUE(LooksLike(*pic, 240 + 15, 100, kBackground));
    EXPECT_TRUE(LooksLike(*pic, 160 + 10, 300, {0, 255, 0}));
    EXPECT_TRUE(LooksLike(*pic, 160 - 10, 300, kBackground));
}

// A bar and its cover filled from the right, on a box whose cover starts between two pixels:
// the cover reaches the bar's last column, so none of the bar shows at its right end.
TEST_F(E2e, AFillFromTheRightCoversTheBarsLastColumn) {
    // The cover is 275.1, 150 and 3.9 px wide, so its left edge falls at 34.9, 160 and 306.1: two
    // edges between pixels and one on a pixel border.
    for (const float amount : {0.917f, 0.5f, 0.013f}) {
        SCOPED_TRACE(amount);
        // The overlay keeps its commands from frame to frame; without this the previous bar and
        // cover would be drawn too.
        overlay.clear();
        DrawCommand bar;
        bar.kind = DrawCommand::Kind::Quad;
        bar.center = {160, 300};
        bar.size = {300, 20};  // x 10 to 310
        bar.color = {1, 1, 0, 1};
        overlay.push_back(bar);
        DrawCommand cover = bar;
        // Nine tenths black over yellow leaves about 25 in red and green, far below the 200 that
        // counts as bare bar.
        cover.color = {0, 0, 0, 0.9f};
        cover.fillMethod = 1;
        cover.fillOrigin = 1;
        cover.fillAmount = amount;
        overlay.push_back(cover);
        auto pic = Shoot("fill_edge");
        ASSERT_TRUE(pic->ok());
        auto yellow = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b < 100; };
        // Looks at one column of pixels, x 309, over the bar's full height; the next check takes x
        // 310, just past the bar.
        EXPECT_EQ(pic->Count(309, 290, 310, 310, yellow), 0) << "the bar's last column is covered";
        EXPECT_EQ(pic->Count(310, 290, 311, 310, [](Rgb c) { return !Near(c, kBackground); }), 0)
            << "and the cover goes no further";
        // The width left bare: 300 * 0.083 rounds to 25, then 150, and 300 * 0.987 rounds to 296.
        // The pixel the edge runs through may count either way, hence the tolerance of 1.
        const int open = static_cast<int>(std::lround(300 * (1 - amount)));
        EXPECT_NEAR(pic->Count(10, 300, 310, 301, yellow), open, 1) << "the bar shows where the cover is not";
    }
}

// The ink of a text command: the bounding box of dark pixels inside the box.
struct Ink {
    // Starts out empty: the minimums are larger than any picture used here and the maximums are
    // -1, so the first dark pixel sets all four. An x1 still at -1 means no ink was found.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};
// Looks at x0 to x1 - 1 and y0 to y1 - 1, while the bounds it returns include the outermost dark
// pixels.
Ink InkIn(const Picture& pic, int x0, int y0, int x1, int y1) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (const Rgb c = pic.At(x, y); c.r < 60 && c.g < 60 && c.b < 60) {
                ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
            }
    return ink;
}

TEST_F(E2e, TextSitsInItsBoxByItsAlignment) {
    // Two 300x100 boxes: upper-left alignment in the top one, lower-right in the bottom one.
    overlay.push_back(Text("Fizz", {160, 80}, {300, 100}, 0));
    // The boxes cover y 30 to 130, 250 to 350 and 370 to 470. They do not overlap, so each search
    // below finds the ink of one text.
    overlay.push_back(Text("Fizz", {160, 300}, {300, 100}, 8));
    overlay.push_back(Text("A\nB", {160, 420}, {300, 100}, 4, 20));
    auto pic = Shoot("text_alignment");
    ASSERT_TRUE(pic->ok());
    const Ink upper = InkIn(*pic, 10, 30, 310, 130);
    // Has to come first: an empty Ink has x1 = -1 and would pass the check that the text stays at
    // the left.
    ASSERT_GE(upper.x1, 0) << "the upper-left text is drawn";
    EXPECT_LT(upper.x0, 20);
    EXPECT_LT(upper.y0, 45);
    EXPECT_LT(upper.x1, 100) << "it stays at the left";
    const Ink lower = InkIn(*pic, 10, 250, 310, 350);
    ASSERT_GE(lower.x1, 0) << "the lower-right text is drawn";
    EXPECT_GT(lower.x1, 295);
    EXPECT_GT(lower.y1, 330);
    EXPECT_GT(lower.x0, 210) << "it stays at the right";
    const Ink twoLines = InkIn(*pic, 10, 370, 310, 470);
    ASSERT_GE(twoLines.x1, 0);
    // One line at size 20 is less than 30 px high, so this much height takes two.
    EXPECT_GT(twoLines.y1 - twoLines.y0, 30) << "a line break makes a second line below the first";
    EXPECT_LT(twoLines.x1 - twoLines.x0, 25) << "and not one wide line";
}

TEST_F(E2e, AnOutlineIsDrawnBehindTheText) {
    // White text and black outline can be counted apart, because the background is neither: its
    // blue of 153 lies between the two limits. The counting areas are the two text boxes, 140 x 80
    // each.
    DrawCommand plain = Text("OO", {80, 100}, {140, 80}, 4, 48);
    plain.color = Color::white();
    DrawCommand outlined = plain;
    outlined.center = {240, 100};
    outlined.outlineColor = Color::black();
    outlined.outlineWidth = 3;
    overlay = {plain, outlined};
    auto pic = Shoot("text_outline");
    ASSERT_TRUE(pic->ok());
    auto white = [](Rgb c) { return c.r > 220 && c.g > 220 && c.b > 220; };
    auto black = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; };
    EXPECT_GT(pic->Count(10, 60, 150, 140, white), 100);
    EXPECT_EQ(pic->Count(10, 60, 150, 140, black), 0) << "no outline asked for";
    EXPECT_GT(pic->Count(170, 60, 310, 140, white), 100) << "the fill stays on top";
    EXPECT_GT(pic->Count(170, 60, 310, 140, black), 100) << "the outline shows around it";
}

TEST_F(E2e, AMaskedSpriteShowsOnlyInsideItsMask) {
    GameObject* board = engine.CreateObject("Board");
    // The rectangle is x, y, width and height in world units, so it spans y -1 to 0 and its upper
    // edge lies on pixel row 240. The square covers rows 215 to 265, and the probes at 235 and 245
    // sit on either side of the cut.
    board->AddComponent<MaskArea>()->rects = {{-1, -1, 2, 1}};  // below world y 0 only
    SpriteRenderer* sr = Sprite("square", {0, 0});
    sr->transform()->SetParent(board->transform());
    sr->maskInteraction = MaskInteraction::VisibleInsideMask;
    auto pic = Shoot("masked");
    ASSERT_TRUE(pic->ok());
    EXPECT_TRUE(LooksLike(*pic, 160, 235, kBackground)) << "the upper half is cut away";
    EXPECT_TRUE(LooksLike(*pic, 160, 245, {255, 0, 0})) << "the lower half is drawn";
    EXPECT_TRUE(LooksLike(*pic, 160, 262, {255, 0, 0}));
}

TEST_F(E2e, ASpriteScaledEveryFrameIsDrawnFromAFewPicturesAndGetsItsOwnOnceAtRest) {
    SpriteRenderer* sr = Sprite("disc", {0, 0});
    // Makes the 50 px picture before the counting starts.
    engine.Frame(1.0 / 60.0);
    int rasterised = 0, standIns = 0;
    // From 50 px to 100 px in 50 frames: a new size every frame.
    for (int i = 1; i <= 50; ++i) {
        // The scale goes from 1.02 to 2, which is 51 to 100 px, one pixel more each frame.
        sr->transform()->localScale = Vector3::one() * (1 + static_cast<float>(i) / 50);
        engine.Frame(1.0 / 60.0);
        // The stats tell of the last frame alone, so they are added up after each one.
        rasterised += platform->renderer().stats().rasterised;
        standIns += platform->renderer().stats().makeshift ? 1 : 0;
    }
    // Six steps per doubling are a factor of about 1.12 each: near 56, 63, 71, 79, 89 and 100 px,
    // plus one to spare. The other 44 or so of the 50 frames have to make do with a picture of
    // another size.
    EXPECT_LE(rasterised, 7) << "a ladder of six sizes per doubling";
    EXPECT_GE(standIns, 44) << "the sizes between are drawn from the next one up";
    rasterised = 0;
    for (int i = 0; i < 10; ++i) {
        engine.Frame(1.0 / 60.0);
        rasterised += platform->renderer().stats().rasterised;
    }
    EXPECT_EQ(rasterised, 1) << "the size held gets its own picture";
    auto pic = Shoot("at_rest");
    EXPECT_FALSE(platform->renderer().stats().makeshift);
    // The radius is now 50 px, so 45 is inside and 55 outside.
    EXPECT_TRUE(LooksLike(*pic, 160 + 45, 240, {255, 255, 255})) << "a disc of 100 px";
    EXPECT_TRUE(LooksLike(*pic, 160 + 55, 240, kBackground));
}

TEST_F(E2e, ATextGrowingEveryFrameIsDrawnFromAFewPicturesAndGetsItsOwnOnceAtRest) {
    overlay = {Text("Score 10", {160, 240}, {300, 100}, 4, 20)};
    engine.Frame(1.0 / 60.0);
    // The first size seen is rendered at once; this picture is not part of the count below.
    EXPECT_EQ(platform->renderer().stats().textsRendered, 1);
    int made = 0, standIns = 0;
    for (int i = 1; i <= 40; ++i) {
        // Font sizes 20.5 to 40 in steps of a half: one doubling, so about six pictures serve the
        // 40 frames.
        overlay[0].fontSize = 20.0f + static_cast<float>(i) * 0.5f;
        engine.Frame(1.0 / 60.0);
        made += platform->renderer().stats().textsRendered;
        standIns += platform->renderer().stats().makeshift ? 1 : 0;
    }
    EXPECT_LE(made, 7) << "a ladder of six sizes per doubling";
    EXPECT_GE(standIns, 30) << "the sizes between are drawn from a larger picture";
    made = 0;
    for (int i = 0; i < 10; ++i) {
        engine.Frame(1.0 / 60.0);
        made += platform->renderer().stats().textsRendered;
    }
    // Once the size stays at 40, one text is rendered in the ten frames and then used again.
    EXPECT_EQ(made, 1) << "the size held gets its own picture";
    auto pic = Shoot("text_at_rest");
    EXPECT_FALSE(platform->renderer().stats().makeshift);
    // The background's channels add up to 306, so a sum below 150 can only come from the text.
    const int dark = pic->Count(0, 0, kWidth, kHeight, [](Rgb c) { return c.r + c.g + c.b < 150; });
    EXPECT_GT(dark, 200) << "the text shows";
}

TEST_F(E2e, AFrameLikeTheLastIsNotDrawnAgainAndAChangeIsDrawnInFull) {
    SpriteRenderer* sr = Sprite("square", {-2, 0});
    SpriteRenderer* disc = Sprite("disc", {2, 0});
    engine.Frame(1.0 / 60.0);
    EXPECT_FALSE(platform->renderer().stats().reused) << "the first frame is drawn";
    // Nothing has changed since the frame before, so this one must be reused, and the file saved
    // from it must still show both sprites.
    auto same = Shoot("same");
    EXPECT_TRUE(platform->renderer().stats().reused);
    EXPECT_TRUE(LooksLike(*same, 60, 240, {255, 0, 0})) << "the picture stays";
    EXPECT_TRUE(LooksLike(*same, 260, 240, {255, 255, 255}));
    // The sprite is red, so halving the red tint gives (128, 0, 0); the other two channels have
    // nothing to scale.
    sr->color = {0.5f, 1, 1, 1};
    auto changed = Shoot("changed");
    EXPECT_FALSE(platform->renderer().stats().reused);
    EXPECT_TRUE(LooksLike(*changed, 60, 240, {128, 0, 0}));
    EXPECT_TRUE(LooksLike(*changed, 260, 240, {255, 255, 255})) << "what did not change is drawn too";
    // With the disc gone, what remains to draw can match the start of the previous frame, so
    // comparing the shared part alone would take the two for equal.
    disc->gameObject()->SetActive(false);
    auto fewer = Shoot("fewer");
    EXPECT_FALSE(platform->renderer().stats().reused) << "a frame that ends early differs";
    EXPECT_TRUE(LooksLike(*fewer, 60, 240, {128, 0, 0}));
    EXPECT_TRUE(LooksLike(*fewer, 260, 240, kBackground));
    SDL_SetWindowSize(platform->window(), 640, 960);
    // Passes the new size on to the engine, so it has to run between the resize and the next
    // frame.
    platform->PollEvents();
    engine.Frame(1.0 / 60.0);
    EXPECT_FALSE(platform->renderer().stats().reused) << "a new size is drawn";
}

TEST_F(E2e, ThePictureKeptOfWhatStaysTheSameIsDroppedWhenPartOfItChanges) {
    std::vector<SpriteRenderer*> row;
    for (int i = 0; i < 10; ++i) {
        // The squares are 50 px wide and 30 px apart, so neighbours overlap by 20 px.
        row.push_back(Sprite("square", {-2.7f + 0.6f * static_cast<float>(i), 2}));
        row.back()->sortingOrder = -1;  // a group of its own, beneath the disc
    }
    SpriteRenderer* moving = Sprite("disc", {-2, -2});
    moving->transform()->localScale = Vector3::one() * 0.5f;
    // Something has to move in each frame, or the whole frame would be reused and the row would
    // never be drawn from its kept picture.
    for (int i = 0; i < 60; ++i) {
        moving->transform()->localPosition = {-2 + 0.05f * static_cast<float>(i), -2, 0};
        engine.Frame(1.0 / 60.0);
    }
    EXPECT_GE(platform->renderer().stats().fromBase, 10) << "the row is kept as one picture";
    // Changes one square of the kept row, so the picture of all ten is out of date and the next
    // frame must draw them one by one.
    row[3]->color = {0.5f, 1, 1, 1};
    moving->transform()->localPosition = {1, -2, 0};
    auto pic = Shoot("base_dropped");
    EXPECT_EQ(platform->renderer().stats().fromBase, 0);
    // Square 3 is centred near x 115, where its neighbours, ending at 110 and starting at 120, do
    // not reach. Square 4 is probed near x 145 in the same way.
    EXPECT_TRUE(LooksLike(*pic, 160 + static_cast<int>(50 * (-2.7f + 1.8f)), 140, {128, 0, 0})) << "the new colour";
    EXPECT_TRUE(LooksLike(*pic, 160 + static_cast<int>(50 * (-2.7f + 2.4f)), 140, {255, 0, 0})) << "its neighbour";
    EXPECT_TRUE(LooksLike(*pic, 160 + 50, 240 + 100, {255, 255, 255})) << "the disc where it went";
    // The disc passed x 85 in its eleventh frame; a background that was not drawn afresh would
    // still show it there.
    EXPECT_TRUE(LooksLike(*pic, 160 - 75, 240 + 100, kBackground)) << "and not where it was";
}

TEST_F(E2e, SpritesAreRasterisedOncePerSizeAndAgainAfterAResize) {
    Sprite("square", {0, 0});
    engine.Frame(1.0 / 60.0);
    EXPECT_EQ(platform->renderer().stats().rasterised, 1);
    engine.Frame(1.0 / 60.0);
    EXPECT_EQ(platform->renderer().stats().rasterised, 0) << "drawn from the cache";
    SDL_SetWindowSize(platform->window(), 640, 960);
    // The window's new size reaches the engine's screen here, as the next two checks show, and not
    // by the resize call itself.
    platform->PollEvents();
    EXPECT_EQ(engine.graphics.screen.width, 640);
    EXPECT_EQ(engine.graphics.screen.height, 960);
    auto pic = Shoot("resized");
    // The camera still shows 9.6 units over the height, now 960 px, so the square needs a 100 px
    // picture in place of the 50 px one.
    EXPECT_EQ(platform->renderer().stats().rasterised, 1) << "twice the pixels, a new picture";
    ASSERT_TRUE(pic->ok());
    EXPECT_EQ(pic->width(), 640);
    EXPECT_TRUE(LooksLike(*pic, 320 + 45, 480, {255, 0, 0})) << "one unit is now 100 px";
    EXPECT_TRUE(LooksLike(*pic, 320 + 55, 480, kBackground));
}

TEST_F(E2e, QuarterTurnsOfASpriteAreMadeFromItsOneRasterisedPicture) {
    Sprite("corner", {-2, 2});
    Sprite("corner", {2, 2}, 90);
    Sprite("corner", {-2, -2}, 180);
    // Combines a flip with a turn, so the order of the two matters: done the other way round, the
    // red patch would end in another corner.
    Sprite("corner", {2, -2}, -90)->flipX = true;
    auto pic = Shoot("quarter-turns");
    EXPECT_EQ(platform->renderer().stats().rasterised, 1) << "the upright picture, the turns moved from it";
    ASSERT_TRUE(pic->ok());
    // The sprites are 50 px a side, green with a red patch at the top left.
    EXPECT_TRUE(Near(pic->At(45, 122), {255, 0, 0}) && Near(pic->At(75, 150), {0, 255, 0}));
    // Each quarter turn and flip shows the picture's pixels where the turn puts them.
    int wrong = 0, looked = 0;
    // Odd offsets from -23 to 23 stay inside the sprite's 25 px half side and give 24 x 24 = 576
    // samples, each compared with three turned sprites.
    for (int dy = -23; dy <= 23; dy += 2)
        for (int dx = -23; dx <= 23; dx += 2) {
            // The upright sprite is the reference. Its red pixel at (45, 122), dx -15 and dy -18,
            // must be found at (242, 155) after the quarter turn, at (75, 358) after the half turn
            // and at (278, 355) when flipped and turned. The tolerance is 0, so a turn that
            // resampled the picture would fail.
            const Rgb upright = pic->At(60 + dx, 140 + dy);
            ++looked;
            // Turned counter-clockwise on screen: what lay right of the centre lies above it.
            if (!Near(pic->At(260 + dy, 140 - dx), upright, 0)) ++wrong;
            if (!Near(pic->At(60 - dx, 340 - dy), upright, 0)) ++wrong;
            // Flipped in its own axes first, then turned clockwise.
            if (!Near(pic->At(260 - dy, 340 - dx), upright, 0)) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "of " << looked * 3;
}

// The red pixels' bounding box on the row and column through (x, y).
struct Extent {
    int width = 0, height = 0;
};
// Counts the red pixels along the whole row y and the whole column x. The result is a size only if
// (x, y) lies in the shape and nothing else red is on those two lines.
Extent RedAround(const Picture& pic, int x, int y) {
    auto red = [&](int px, int py) {
        const Rgb c = pic.At(px, py);
        return c.r > 200 && c.g < 60 && c.b < 60;
    };
    Extent e;
    for (int px = 0; px < pic.width(); ++px)
        e.width += red(px, y) ? 1 : 0;
    for (int py = 0; py < pic.height(); ++py)
        e.height += red(x, py) ? 1 : 0;
    return e;
}

TEST_F(E2e, AScreenCanvasScalesWithTheWindow) {
    // A 100x100 image and a text in a canvas made for 540x960, drawn at 320x480 and 640x960.
    auto* canvas = engine.CreateObject("Canvas")->AddComponent<Canvas>();
    // With the height deciding, the scale is 480 / 960 = 0.5 in the small window and 1 in the
    // large one. Going by the width would give about 0.59 and 1.19.
    canvas->referenceResolution = {540, 960};
    canvas->matchWidthOrHeight = 1;  // follow the height, as the world camera does
    GameObject* box = engine.CreateObject("Box", canvas->transform());
    auto* rect = box->AddComponent<RectTransform>();
    rect->sizeDelta = {100, 100};
    rect->anchoredPosition = {0, 100};  // above the centre
    box->AddComponent<Image>()->sprite = engine.resources.LoadSprite("sprites/square");
    GameObject* label = engine.CreateObject("Label", canvas->transform());
    auto* labelRect = label->AddComponent<RectTransform>();
    labelRect->sizeDelta = {400, 80};
    labelRect->anchoredPosition = {0, -150};
    // The full name is needed because the fixture's own Text function hides the component's name
    // here.
    auto* text = label->AddComponent<fern::Text>();
    text->text = "Fizz";
    text->fontSize = 60;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::black();

    auto small = Shoot("canvas_small");
    ASSERT_TRUE(small->ok());
    const float s1 = kHeight / 960.0f;
    // Canvas y points up and picture y down, so 100 units above the centre is row 240 - 50 = 190.
    const Extent e1 = RedAround(*small, kWidth / 2, static_cast<int>(kHeight / 2 - 100 * s1));
    EXPECT_NEAR(e1.width, 100 * s1, 2) << "the image is scaled with the window's height";
    EXPECT_NEAR(e1.height, 100 * s1, 2);
    // The label is centred 150 units below the middle, so searching the lower half is enough.
    const Ink ink1 = InkIn(*small, 0, kHeight / 2, kWidth, kHeight);

    SDL_SetWindowSize(platform->window(), 640, 960);
    platform->PollEvents();
    auto large = Shoot("canvas_large");
    ASSERT_TRUE(large->ok());
    const Extent e2 = RedAround(*large, 320, 480 - 100);
    EXPECT_NEAR(e2.width, 100, 2) << "at the reference height a canvas unit is a pixel";
    EXPECT_NEAR(e2.height, 100, 2);
    const Ink ink2 = InkIn(*large, 0, 480, 640, 960);
    // Both texts must be there before their heights are compared, since the bounds of an empty Ink
    // are only start values.
    ASSERT_GE(ink1.x1, 0);
    ASSERT_GE(ink2.x1, 0);
    // Font size 60 is drawn as 30 px and then as 60 px, so the ink should be twice as high; the
    // tolerance leaves room for rounding to whole pixels.
    const float ratio = static_cast<float>(ink2.y1 - ink2.y0) / static_cast<float>(ink1.y1 - ink1.y0);
    EXPECT_NEAR(ratio, 2.0f, 0.2f) << "the text is drawn at twice the size, not stretched";
    EXPECT_NEAR((ink2.x0 + ink2.x1) / 2, 320, 4) << "and stays centred";
}

// ---- input ----

struct SdlInputTest : E2e {
    // SDL copies the event into its queue, so a local one will do. It returns 1 when the event was
    // queued and 0 when it was filtered out, so anything but 1 fails the test.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Motion and button events keep their position in different members of the SDL_Event union, so
    // the type decides which one is filled in. Coordinates are window pixels from the top left.
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }
    // SDL gives finger positions as fractions of the window: (0.25, 0.75) in 320 x 480 is pixel
    // (80, 360) from the top, which the engine reports as (80, 120) from the bottom.
    void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    // Sets only the key symbol and leaves the scancode at zero, so these tests cover the mapping
    // by symbol.
    void Key(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        Push(e);
    }
    // Events go in first and the frame runs after, as in one turn of the game loop. Checks made
    // after Step see the input state of that frame.
    void Step() {
        platform->PollEvents();
        engine.Frame(1.0 / 60.0);
    }
};

TEST_F(SdlInputTest, TheMouseIsThePointerInPixelsFromTheBottomLeft) {
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 50);
    Step();
    EXPECT_TRUE(engine.input.GetMouseButtonDown());
    // The window's y of 50 becomes 480 - 50 = 430 counted from the bottom.
    EXPECT_EQ(engine.input.mousePosition(), (Vector2{100, kHeight - 50}));
    Mouse(SDL_MOUSEMOTION, 120, 60);
    Step();
    EXPECT_TRUE(engine.input.GetMouseButton());
    EXPECT_EQ(engine.input.mousePosition(), (Vector2{120, kHeight - 60}));
    Mouse(SDL_MOUSEBUTTONUP, 120, 60);
    Step();
    EXPECT_TRUE(engine.input.GetMouseButtonUp());
}

TEST_F(SdlInputTest, TheFirstFingerIsThePointerAndOthersAreIgnored) {
    Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f);
    Step();
    EXPECT_TRUE(engine.input.GetMouseButtonDown());
    EXPECT_EQ(engine.input.mousePosition(), (Vector2{80, 120}));
    // A second finger goes through its whole life in one step. Its lifting must not end the press
    // that the first finger began.
    Finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f);
    Finger(SDL_FINGERMOTION, 8, 0.8f, 0.2f);
    Finger(SDL_FINGERUP, 8, 0.8f, 0.2f);
    Step();
    EXPECT_TRUE(engine.input.GetMouseButton()) << "the first finger is still down";
    EXPECT_EQ(engine.input.mousePosition(), (Vector2{80, 120})) << "the second finger moved nothing";
    Finger(SDL_FINGERUP, 7, 0.5f, 0.5f);
    Step();
    EXPECT_TRUE(engine.input.GetMouseButtonUp());
    // The finger lifts at a place it never reported moving to, so the pointer must take its
    // position from the release event itself.
    EXPECT_EQ(engine.input.mousePosition(), (Vector2{160, 240}));
}

TEST_F(SdlInputTest, EscapeAndTheBackKeyAreTheBackKey) {
    // Each key is pressed and released before the next one, so that the second press is seen as
    // new.
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        Key(SDL_KEYDOWN, key);
        Step();
        EXPECT_TRUE(engine.input.GetKeyDown(KeyCode::Escape)) << SDL_GetKeyName(key);
        Key(SDL_KEYUP, key);
        Step();
        EXPECT_TRUE(engine.input.GetKeyUp(KeyCode::Escape));
    }
    Key(SDL_KEYDOWN, SDLK_q);
    Key(SDL_KEYDOWN, SDLK_F5);
    Key(SDL_KEYDOWN, SDLK_LCTRL);
    Step();
    EXPECT_TRUE(engine.input.GetKeyDown(KeyCode::Q));
    EXPECT_TRUE(engine.input.GetKeyDown(KeyCode::F5));
    EXPECT_TRUE(engine.input.GetKey(KeyCode::LeftControl));
}

TEST_F(SdlInputTest, ClosingTheWindowAsksTheEngineToQuit) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    // No frame is run: polling alone must set the flag.
    platform->PollEvents();
    EXPECT_TRUE(engine.quitRequested);
}

// ---- sound ----

// SDL's dummy sound device mixes in real time without a sound card.
struct SdlAudioTest : ::testing::Test {
    // Declared before the audio that is opened with it, so it is destroyed later.
    Log log;
    std::unique_ptr<SdlAudio> audio;
    AudioClip clip;
    void SetUp() override {
        // SDL reads this variable when the audio starts up, so it must be set before Open.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        auto opened = SdlAudio::Open(log);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        audio = std::move(*opened);
        // Three seconds is far longer than a test needs, so a voice that is no longer playing was
        // stopped or cut and did not simply run out.
        clip = {"sounds/tone", WriteSilence(TempDir() / "tone.wav", 3.0).string(), 3.0f};
    }
    void TearDown() override {
        audio.reset();
        // Programs started by later tests inherit the environment, so the variable must not stay
        // behind.
        unsetenv("SDL_AUDIODRIVER");
    }
    // A 16-bit mono PCM WAV of `seconds` of silence.
    static std::filesystem::path WriteSilence(const std::filesystem::path& file, double seconds) {
        // Two bytes a sample: three seconds make 66150 samples and 132300 bytes.
        const std::uint32_t rate = 22050, bytes = static_cast<std::uint32_t>(seconds * rate) * 2;
        FILE* f = std::fopen(file.c_str(), "wb");
        // Writes the number as it lies in memory, which on a little-endian machine is the byte
        // order WAV uses.
        auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
        auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
        std::fwrite("RIFF", 1, 4, f);
        // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header
        // plus the samples.
        u32(36 + bytes);
        std::fwrite("WAVEfmt ", 1, 8, f);
        // The format chunk in order: its size, PCM, one channel, sample rate, bytes per second,
        // bytes per sample frame, bits per sample.
        u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
        std::fwrite("data", 1, 4, f);
        u32(bytes);
        std::vector<char> zeros(bytes, 0);
        std::fwrite(zeros.data(), 1, zeros.size(), f);
        std::fclose(f);
        return file;
    }
};

TEST_F(SdlAudioTest, AVoicePlaysUntilStopped) {
    const int voice = audio->Play(clip, 0.5f, false);
    // Voice numbers are positive; 0 means that nothing plays, and then the last log line gives the
    // reason.
    ASSERT_GT(voice, 0) << (log.Lines().empty() ? std::string() : log.Lines().back().text);
    EXPECT_TRUE(audio->IsPlaying(voice));
    audio->SetVolume(voice, 1);
    audio->Stop(voice);
    EXPECT_FALSE(audio->IsPlaying(voice));
    EXPECT_FALSE(audio->IsPlaying(voice + 1000)) << "an unknown voice is not playing";
}

TEST_F(SdlAudioTest, WhenEveryChannelIsBusyTheOldestOneShotMakesRoomButLoopsStay) {
    const int loop = audio->Play(clip, 1, true);
    // Other clips each time: copies of one clip started together are merged (see Mixer).
    std::vector<AudioClip> others;
    // Eight more shots than there are channels, and the loop holds one of those as well, so the
    // early shots have to give way.
    for (int i = 0; i < SdlAudio::kChannels + 8; ++i) {
        const auto file = WriteSilence(TempDir() / ("shot" + std::to_string(i) + ".wav"), 3.0);
        others.push_back({"sounds/shot" + std::to_string(i), file.string(), 3.0f});
    }
    std::vector<int> shots;
    for (const AudioClip& other : others)
        shots.push_back(audio->Play(other, 1, false));
    // Even the late shots must get a voice: a full mixer makes room and does not refuse.
    for (int v : shots)
        EXPECT_GT(v, 0);
    EXPECT_TRUE(audio->IsPlaying(loop)) << "the music loop is never cut";
    EXPECT_FALSE(audio->IsPlaying(shots.front())) << "the oldest one-shot gave its channel up";
    EXPECT_TRUE(audio->IsPlaying(shots.back()));
}

TEST_F(SdlAudioTest, CopiesOfOneClipStartedTogetherSoundAtMostTwice) {
    audio->SetPaused(true);  // the mixer's clock stands still: the three start together
    EXPECT_GT(audio->Play(clip, 1, false), 0);
    EXPECT_GT(audio->Play(clip, 1, false), 0);
    // The third copy is dropped, which Play reports as 0, the same value as for a sound that
    // cannot be played.
    EXPECT_EQ(audio->Play(clip, 1, false), 0);
}

TEST_F(SdlAudioTest, AFileThatIsNoSoundPlaysNothingAndIsReported) {
    // An SVG picture passed off as a sound: the file exists and can be read, so it is its content
    // that must be refused.
    const AudioClip bad{"sounds/bad", (kFixtures / "sprites" / "square.svg").string(), 1};
    EXPECT_EQ(audio->Play(bad, 1, false), 0);
    EXPECT_TRUE(log.Contains("sounds/bad"));
}

// ---- the program ----

#ifdef FERNFIZZ_BINARY
// Runs the program; returns its exit status and what it wrote to stderr.
std::pair<int, std::string> RunFernfizz(const std::string& args, const std::string& prefix = "") {
    const auto err = TempDir() / "fernfizz_stderr.txt";
    // The prefix comes before the program, so it can be an env command. Both paths are quoted
    // here, but the arguments go to the shell as they are, so callers quote their own paths and
    // may add redirections.
    const std::string cmd =
        prefix + "'" + FERNFIZZ_BINARY + "' " + args + " 2>'" + err.string() + "' >/dev/null </dev/null";
    const int rc = std::system(cmd.c_str());
    std::string text;
    if (FILE* f = std::fopen(err.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    // A run that did not exit normally gives -1, which matches none of the statuses the tests
    // expect.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text};
}

TEST(E2eProgram, AScreenshotRunWritesAFullPictureWithoutADisplay) {
    const auto shot = TempDir() / "fernfizz_shot.png";
    // Removes a picture left by an earlier run, which could otherwise pass for this run's result.
    std::filesystem::remove(shot);
    const auto data = TempDir() / "fernfizz_data";
    const auto [rc, err] =
        RunFernfizz("--screenshot '" + shot.string() + "' --frames 30 --data-dir '" + data.string() + "'");
    ASSERT_EQ(rc, 0) << err;
    Picture pic(shot);
    ASSERT_TRUE(pic.ok()) << IMG_GetError();
    EXPECT_EQ(pic.width(), 540);
    EXPECT_EQ(pic.height(), 960);
    const Rgb corner = pic.At(0, 0);
    // The top left pixel stands for the background; whatever is clearly different from it counts
    // as drawn.
    const int drawn = pic.Count(0, 0, 540, 960, [&](Rgb c) { return !Near(c, corner, 8); });
    EXPECT_GT(drawn, 540 * 960 / 4) << "a quarter of the picture or more shows something on the background";
    std::set<int> colours;
    for (int y = 0; y < 960; y += 3)
        for (int x = 0; x < 540; x += 3) {
            const Rgb c = pic.At(x, y);
            // Each channel is cut to 16 levels, so slight shading does not count as a new colour:
            // (200, 100, 50) becomes 12, 6, 3 and is stored as 0xc63.
            colours.insert((c.r / 16) << 8 | (c.g / 16) << 4 | (c.b / 16));
        }
    EXPECT_GT(colours.size(), 60u) << "many colours: the art, not a blank fill";
}

// Lines of a program's standard error.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a line break ends at the end of the text. "a\nb" and "a\nb\n" both
        // give two lines, and an empty text gives none.
        const std::size_t nl = std::min(text.find('\n', at), text.size());
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

TEST(E2eProgram, WithoutADisplayOnlyABoundedRunGoesOffscreen) {
    const auto data = TempDir() / "fernfizz_data";
    // Takes both display variables out of the program's environment and names the dummy sound
    // driver, so the outcome does not depend on the desktop the tests run on.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy ";
    const std::string args = " --data-dir '" + data.string() + "'";
    {
        // Nothing limits this run, so going offscreen would leave it running unseen; it must stop
        // with status 1.
        const auto [rc, err] = RunFernfizz(args, noDisplay);
        EXPECT_EQ(rc, 1) << err;
        EXPECT_NE(err.find("fernfizz: no display"), std::string::npos) << err;
        EXPECT_NE(err.find("--screenshot FILE"), std::string::npos) << "it says what to do instead: " << err;
    }
    {
        // Three frames and then the end: a bounded run may do without a display.
        const auto [rc, err] = RunFernfizz(args + " --frames 3 --mute --verbose", noDisplay);
        EXPECT_EQ(rc, 0) << err;
        EXPECT_NE(err.find("sound off"), std::string::npos) << "--mute opens no sound device: " << err;
    }
}

TEST(E2eProgram, StartUpProblemsWithTheLevelComeFirstAndSayWhatIsWrong) {
    const auto data = TempDir() / "fernfizz_data";
    const auto shot = TempDir() / "unused.png";
    const std::string args = " --data-dir '" + data.string() + "' --screenshot '" + shot.string() + "' --verbose";
    {
        const auto [rc, err] = RunFernfizz("--pieces pieces.txt" + args);
        EXPECT_EQ(rc, 2) << err;
        EXPECT_NE(err.find("--pieces needs --level"), std::string::npos) << err;
    }
    {
        // Keeps its default resource roots, unlike the fixture's engine, so it lists the game's
        // own levels.
        fern::Engine engine;
        const std::vector<int> levels = fizz::LevelNumbers(engine.resources);
        ASSERT_FALSE(levels.empty());
        // One past the last number is missing as long as the list is in ascending order.
        const int missing = levels.back() + 1;
        const auto [rc, err] = RunFernfizz("--level " + std::to_string(missing) + args);
        EXPECT_EQ(rc, 2) << err;
        // The run is verbose, so start-up messages would come before the error if the level were
        // checked later.
        const auto lines = Lines(err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "fernfizz: --level " + std::to_string(missing) + ": " +
                                     fizz::NoSuchLevel(levels, missing))
            << "the first line, before anything is opened";
        EXPECT_NE(lines.front().find("the levels are " + std::to_string(levels.front())), std::string::npos);
    }
}

TEST(E2eProgram, ABadOptionIsRefusedWithExitStatusTwo) {
    // A size without its second number, an option without its value, a value that is no number,
    // and an unknown option.
    for (const char* bad : {"--window 12", "--frames", "--seed minus", "--no-such-option"}) {
        const auto [rc, err] = RunFernfizz(bad);
        EXPECT_EQ(rc, 2) << bad;
        EXPECT_NE(err.find("fernfizz: "), std::string::npos) << bad << ": " << err;
    }
    // The redirection is passed along with the arguments and read by the shell, not by the
    // program.
    const auto [rc, err] = RunFernfizz("--help >/dev/null");
    EXPECT_EQ(rc, 0) << err;
}
#endif

}  // namespace
