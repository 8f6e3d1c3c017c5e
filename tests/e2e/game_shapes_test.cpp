// The game itself through the real SDL2 backend, offscreen, in windows of several shapes. Every
// board footprint of the level set is drawn at 540x960, then in the same window resized to 960x540 and 1080x1920; the
// pictures stay in the tests' output folder (test-tmp/shapes) to be looked at, and are checked:
// the board's frame lies between the HUD and the boost strip, a wide window shows the garden on
// both sides, and a window resized to twice the size shows the same picture twice as large.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/sdl/Sdl.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/DevelopmentLevel.h"
#include "game/board/LevelManager.h"
#include "tests/e2e/E2eSupport.h"

using namespace fern;
using namespace fern::e2e;

namespace {

std::filesystem::path ShotDir() {
    const char* env = std::getenv("FERN_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(env && *env ? env : "/tmp") / "shapes";
    std::filesystem::create_directories(dir);
    return dir;
}

// The frame's middle woods: nothing else on the screen has these browns (the dark outline of
// a goal tile's count is near the frame's darkest wood, so that one is not used).
bool FrameWood(Rgb c) {
    return Near(c, {0x5A, 0x3A, 0x22}, 10) || Near(c, {0x8A, 0x62, 0x38}, 10);
}

constexpr Rgb kGarden{0x8D, 0xB8, 0x6A};

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

// The rows and columns with at least `run` pixels of the kind: long edges, not specks (the
// stalk of a fruit on a goal tile is brown too).
Box LinesOf(const Picture& pic, bool (*pred)(Rgb), int run) {
    Box b;
    for (int y = 0; y < pic.height(); ++y)
        if (pic.Count(0, y, pic.width(), y + 1, pred) >= run) {
            b.y0 = std::min(b.y0, y);
            b.y1 = std::max(b.y1, y);
        }
    for (int x = 0; x < pic.width(); ++x)
        if (pic.Count(x, 0, x + 1, pic.height(), pred) >= run) {
            b.x0 = std::min(b.x0, x);
            b.x1 = std::max(b.x1, x);
        }
    return b;
}

// One level in one offscreen window.
struct Window {
    Engine engine;
    std::unique_ptr<SdlPlatform> platform;

    void Open(int level) {
        auto opened = SdlPlatform::Open(engine, {.width = 540, .height = 960, .headless = true, .audio = false});
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        platform = std::move(*opened);
        fizz::RegisterGameTypes(engine.types);
        ASSERT_TRUE(fizz::OpenLevelForDevelopment(engine, level).ok());
        // Settled without drawing: only the pictures taken are drawn.
        IRenderer* renderer = engine.graphics.renderer;
        engine.graphics.renderer = nullptr;
        for (int i = 0; i < 200 && fizz::LevelManager::THIS->gameStatus() != fizz::GameState::Playing; ++i)
            engine.Frame(0.02);
        engine.graphics.renderer = renderer;
        ASSERT_EQ(fizz::LevelManager::THIS->gameStatus(), fizz::GameState::Playing);
    }
    void Resize(int w, int h) {
        SDL_SetWindowSize(platform->window(), w, h);
        platform->PollEvents();
    }
    // Drawn until every sprite has its picture at the size drawn: past a frame's time budget, or
    // for a size seen once, the renderer makes do with a scaled one for a frame or two.
    std::unique_ptr<Picture> Shoot(const std::string& name) {
        const auto& stats = platform->renderer().stats();
        engine.Frame(1.0 / 60.0);
        for (int i = 0; i < 30 && (stats.rasterised > 0 || stats.makeshift); ++i)
            engine.Frame(1.0 / 60.0);
        // Read back from this process's own folder (runs side by side must not share a file),
        // then kept in the output folder.
        const auto file = TempDir() / (name + ".png");
        auto saved = platform->SavePng(file);
        EXPECT_TRUE(saved.ok()) << saved.error().message;
        auto picture = std::make_unique<Picture>(file);
        std::error_code ec;
        std::filesystem::copy_file(file, ShotDir() / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        return picture;
    }
    // The band between the HUD's top panel and the boost strip, in rows from the top.
    std::pair<float, float> Band() const {
        const float h = static_cast<float>(engine.graphics.screen.height);
        auto rect = [&](const char* path) {
            return engine.Find(path)->GetComponent<RectTransform>()->GetScreenRect();
        };
        const Rect panel = rect("Level/Canvas/HUD/TopPanel"), strip = rect("Level/Canvas/HUD/Boosts");
        return {h - panel.y, h - (strip.y + strip.height)};
    }
    ~Window() { platform.reset(); }
};

void ExpectFramedBetweenHudAndStrip(const Window& w, const Picture& pic, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic.width(), w.engine.graphics.screen.width);
    EXPECT_EQ(pic.height(), w.engine.graphics.screen.height);
    const Box frame = LinesOf(pic, FrameWood, pic.width() / 8);
    ASSERT_FALSE(frame.empty()) << "the frame is drawn";
    const auto [top, bottom] = w.Band();
    EXPECT_GE(frame.y0, top - 1) << "the board stays below the HUD";
    EXPECT_LE(frame.y1, bottom + 1) << "and above the boost strip";
    const Rect area = w.engine.graphics.GameArea();
    EXPECT_GE(frame.x0, area.x - 1);
    EXPECT_LE(frame.x1, area.x + area.width + 1);
    if (area.x >= 4) {
        const int x0 = static_cast<int>(area.x) - 2, x1 = static_cast<int>(area.x + area.width) + 1;
        const auto garden = [](Rgb c) { return Near(c, kGarden, 6); };
        EXPECT_EQ(pic.Count(0, 0, x0, pic.height(), garden), x0 * pic.height()) << "the garden on the left";
        EXPECT_EQ(pic.Count(x1, 0, pic.width(), pic.height(), garden), (pic.width() - x1) * pic.height())
            << "and on the right";
    }
}

// "SIZE w/h" and, row by row, which cells exist: what the board's frame is drawn from.
std::string Footprint(const std::string& text) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("SIZE ", 0) == 0) out += line + "|";
        if (line.size() < 2 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
            !std::isdigit(static_cast<unsigned char>(line[1])))
            continue;
        std::istringstream cells(line);
        for (std::string code; cells >> code;)
            out += code[0] == '0' ? '0' : '1';
        out += '/';
    }
    return out;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build, several times slower, draws the first footprints only.
constexpr std::size_t kMostFootprints = 12;
#else
constexpr std::size_t kMostFootprints = 1000;
#endif

// One level of each footprint: a level with the cells of one before it is framed as that one is.
std::vector<int> Levels() {
    Engine engine;
    std::vector<int> out;
    std::set<std::string> seen;
    for (int level : fizz::LevelNumbers(engine.resources)) {
        auto text = engine.resources.LoadText("Levels/" + std::to_string(level));
        if (!text.ok() || seen.insert(Footprint(*text)).second) out.push_back(level);
        if (out.size() == kMostFootprints) break;
    }
    return out;
}

}  // namespace

TEST(E2eGameShapes, EveryLevelIsFramedBetweenTheHudAndTheStripAtThreeShapes) {
    for (int level : Levels()) {
        Window w;
        w.Open(level);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string name = "level_" + std::to_string(level) + "_";
        ExpectFramedBetweenHudAndStrip(w, *w.Shoot(name + "540x960"), name + "540x960");
        w.Resize(960, 540);
        ExpectFramedBetweenHudAndStrip(w, *w.Shoot(name + "960x540"), name + "960x540");
        w.Resize(1080, 1920);
        ExpectFramedBetweenHudAndStrip(w, *w.Shoot(name + "1080x1920"), name + "1080x1920");
    }
}

TEST(E2eGameShapes, AWindowMadeTwiceAsLargeShowsThePictureTwiceAsLarge) {
    // What --fullscreen does on a 1080x1920 display: the drawable size doubles after the start.
    Window w;
    w.Open(1);
    if (::testing::Test::HasFatalFailure()) return;
    const auto small = w.Shoot("double_before");
    w.Resize(1080, 1920);
    const auto large = w.Shoot("double_after");
    ASSERT_TRUE(small->ok());
    ASSERT_TRUE(large->ok());
    ASSERT_EQ(large->width(), 1080);
    int same = 0, samples = 0;
    for (int y = 4; y < 960; y += 8)
        for (int x = 4; x < 540; x += 8) {
            ++samples;
            same += Near(small->At(x, y), large->At(2 * x, 2 * y), 40) ? 1 : 0;
        }
    EXPECT_GT(same, samples * 95 / 100) << same << " of " << samples << " points alike";
}
