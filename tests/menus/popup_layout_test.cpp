// Every popup of the shipped scene drawn offscreen at a portrait phone's 540x960 and at
// 1080x1920: everything it shows lies inside the window, its texts are large enough to read
// and fit their boxes. The pictures are kept in the tests' output folder to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/sdl/Sdl.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/progress/PrefKeys.h"
#include "game/ui/menus/AnimationManager.h"
#include "tests/e2e/E2eSupport.h"

using namespace fizz;

namespace {

// Opens a headless window of a given shape, loads the game scene into it and shows its popups one
// by one. Frames() lets the animations run without drawing, ExpectLaidOut() measures the
// rectangles of what is shown, and Shoot() draws a frame and saves it as a PNG. The shade tests
// read such pictures back and compare pixels with and without a popup. A Shape is the test
// parameter, in pixels, and reaches both the window's size and the pictures' names.
struct Shape {
    int width, height;
};

// Makes the folder on demand, which does no harm when it exists. A variable that is set but empty
// counts as unset, so the path falls back to /tmp.
std::filesystem::path ShotDir() {
    const char* env = std::getenv("FERN_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(env && *env ? env : "/tmp") / "menus";
    std::filesystem::create_directories(dir);
    return dir;
}

// The smallest text a player reads comfortably, in pixels at 540 pixels of width.
constexpr float kSmallestText = 17;

class PopupLayout : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        const Shape s = GetParam();
        auto opened = fern::SdlPlatform::Open(
            engine, {.width = s.width, .height = s.height, .headless = true, .audio = false});
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        platform = std::move(*opened);
        // A store in memory keeps saved progress out of the test. The open level is set before the
        // scene and the level are loaded.
        engine.prefs.OpenInMemory();
        // The scene holds the game's own components, so their types must be known before it is
        // loaded.
        RegisterGameTypes(engine.types);
        engine.prefs.SetInt(PrefKeys::kOpenLevel, 1);
        ASSERT_TRUE(engine.resources.LoadScene("game").ok());
        // Read after the scene has loaded, which brings the manager; the pointer is borrowed, not
        // owned.
        lm = LevelManager::THIS;
        ASSERT_NE(lm, nullptr);
        ASSERT_TRUE(lm->LoadLevel().ok());
    }
    // Releases the platform while the engine it was opened on is still alive.
    void TearDown() override { platform.reset(); }

    // Frames run without drawing; only a shot draws.
    void Frames(int n) {
        // The renderer is taken out for the loop and put back afterwards; a return in between
        // would leave later shots without one.
        fern::IRenderer* drawing = engine.graphics.renderer;
        engine.graphics.renderer = nullptr;
        for (int i = 0; i < n; ++i) {
            platform->PollEvents();
            engine.Frame(1.0 / 60.0);
        }
        engine.graphics.renderer = drawing;
    }
    std::string Name(const std::string& what) const {
        return what + "_" + std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height);
    }
    // Runs one more frame to have something to save, so the animations move on by a sixtieth of a
    // second.
    void Shoot(const std::string& what) {
        platform->PollEvents();
        engine.Frame(1.0 / 60.0);
        auto saved = platform->SavePng(ShotDir() / (Name(what) + ".png"));
        EXPECT_TRUE(saved.ok()) << saved.error().message;
    }

    // Where the glyphs of a text land in its box, by its alignment (screen pixels).
    static fern::Rect Inked(const fern::Text& text, fern::Rect box, float scale) {
        // The preferred size is in canvas units; the scale turns it into the pixels that the box
        // is given in.
        const float w = text.preferredWidth() * scale, h = text.preferredHeight() * scale;
        // Alignments are numbered row by row from the upper left, and y grows upwards. For 0 the
        // column and row are 0, so the text starts at box.x and its top meets the box's top; for 4
        // both are 1 and half the spare room is left on each side.
        const int a = static_cast<int>(text.alignment);
        const int column = a % 3, row = a / 3;  // left, centre, right; upper, middle, lower
        const float x = box.x + (box.width - w) * static_cast<float>(column) * 0.5f;
        const float y = box.y + (box.height - h) * static_cast<float>(2 - row) * 0.5f;
        return {x, y, w, h};
    }

    // Every graphic shown under `root` lies inside the window; every text is readable, fits and
    // keeps clear of the other texts.
    void ExpectLaidOut(fern::GameObject* root) {
        const Shape s = GetParam();
        // Screen pixels per pixel of a 540 wide window: at 1080 it is 2, so the smallest text
        // allowed there is 34 pixels.
        const float px = static_cast<float>(s.width) / 540.0f;
        std::vector<std::pair<const fern::Text*, fern::Rect>> inked;
        for (fern::Graphic* g : root->GetComponentsInChildren<fern::Graphic>()) {
            const auto* rect = g->GetComponent<fern::RectTransform>();
            // A fully transparent graphic cannot be seen, so it may lie anywhere.
            if (!rect || g->color.a <= 0) continue;
            const std::string what = g->gameObject()->name;
            const fern::Rect r = rect->GetScreenRect();
            // One pixel of slack on each side allows for rounding.
            EXPECT_GE(r.x, -1) << what;
            EXPECT_GE(r.y, -1) << what;
            EXPECT_LE(r.x + r.width, s.width + 1) << what;
            EXPECT_LE(r.y + r.height, s.height + 1) << what;
            auto* text = dynamic_cast<fern::Text*>(g);
            if (!text || text->text.empty()) continue;
            const fern::UiPlacement place = fern::ResolvePlacement(*g->gameObject());
            const fern::Rect area = engine.graphics.GameArea();
            const float scale = place.canvas ? place.canvas->ComputeScaleFactor({area.width, area.height}) : 1;
            EXPECT_GE(text->fontSize * scale, kSmallestText * px) << what << " \"" << text->text << "\"";
            // Both widths are in canvas units, so no scale is needed; 2 percent of overhang is
            // accepted.
            EXPECT_LE(text->preferredWidth(), rect->rect().width * 1.02f) << what << " \"" << text->text << "\"";
            // Texts out of view are left out of the overlap check, so two that take turns in one
            // place do not count as a clash.
            if (g->gameObject()->activeInHierarchy()) inked.emplace_back(text, Inked(*text, r, scale));
        }
        for (std::size_t i = 0; i < inked.size(); ++i)
            for (std::size_t j = i + 1; j < inked.size(); ++j) {
                const fern::Rect a = inked[i].second, b = inked[j].second;
                // The shared width, negative when the boxes are apart: spans 10 to 50 and 40 to 90
                // give 50 - 40 = 10. Texts overlap when they share more than px both across and
                // down, so touching edges pass.
                const float across = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
                const float down = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
                EXPECT_FALSE(across > px && down > px)
                    << "\"" << inked[i].first->text << "\" overlaps \"" << inked[j].first->text << "\"";
            }
    }

    // Declared before the platform, so it is destroyed after it.
    fern::Engine engine{{.seed = 1}};
    std::unique_ptr<fern::SdlPlatform> platform;
    LevelManager* lm = nullptr;
};

TEST_P(PopupLayout, EveryPopupIsInsideTheWindowAndReadable) {
    lm->Score = 1200;
    lm->stars = 2;
    fern::GameObject* canvas = engine.Find("CanvasGlobal");
    ASSERT_NE(canvas, nullptr);
    int shown = 0;
    for (fern::Transform* t : canvas->transform()->children()) {
        fern::GameObject* popup = t->gameObject();
        SCOPED_TRACE(popup->name);
        popup->SetActive(true);
        auto* controller = popup->GetComponent<AnimationManager>();
        ASSERT_NE(controller, nullptr);
        // At most 120 frames, two seconds of game time, so a clip that never ends fails the check
        // below and does not hang the test.
        for (int i = 0; i < 120 && controller->IsOpening(); ++i) Frames(1);
        EXPECT_FALSE(controller->IsOpening()) << "the opening clip ends";
        // Another two thirds of a second for the popup to come to rest before it is measured.
        Frames(40);
        ExpectLaidOut(popup);
        Shoot(popup->name);
        // Hidden again so that it does not appear in the next popup's picture.
        popup->SetActive(false);
        ++shown;
    }
    // Guards against passing on a canvas that has lost its popups.
    EXPECT_GE(shown, 14);
}

TEST_P(PopupLayout, TheLevelsBannerAndTheMapsButtonsAreInsideTheWindow) {
    fern::GameObject* map = engine.Find("LevelsMap/MapButtons");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->activeInHierarchy()) << "the map is shown on start";
    Frames(5);
    ExpectLaidOut(map);
    Shoot("Map");

    // The change of status is what brings up the banner and takes the map away, so the map's
    // buttons are measured before it.
    lm->gameStatus(GameState::PrepareGame);
    fern::GameObject* banner = engine.Find("Level/Canvas/PrePlay");
    ASSERT_TRUE(banner->activeInHierarchy());
    EXPECT_FALSE(map->activeInHierarchy()) << "the map's buttons go with the map";
    Frames(50);
    ExpectLaidOut(banner);
    Shoot("PrePlay");
    fern::GameObject* pause = engine.Find("Level/Canvas/HUD/Pause");
    ASSERT_NE(pause, nullptr);
    ExpectLaidOut(pause);
    fern::GameObject* gameOver = engine.Find("Level/Canvas/MenuGameOver");
    gameOver->SetActive(true);
    Frames(30);
    ExpectLaidOut(gameOver);
    Shoot("MenuGameOver");
}

// A popup's shade darkens the whole window: in a wide window the garden on both sides of the
// portrait column too, not just the column.
class PopupShade : public PopupLayout {};

TEST_P(PopupShade, EveryPopupsShadeDarkensTheWholeWindow) {
    const Shape s = GetParam();
    // The window's edges and corners: outside the portrait column in a wide window, and beside
    // every popup's panel in a portrait one.
    const int probes[][2] = {{2, s.height / 2}, {s.width - 3, s.height / 2}, {2, 2}, {s.width - 3, s.height - 3}};
    // A rough brightness with weights that add up to 10: a grey of 100 in each channel gives 1000.
    const auto luma = [](fern::e2e::Rgb c) { return c.r * 3 + c.g * 6 + c.b; };
    Frames(5);
    // The reference picture has to be taken before the first popup is shown.
    Shoot("Unshaded");
    const fern::e2e::Picture before(ShotDir() / (Name("Unshaded") + ".png"));
    ASSERT_TRUE(before.ok());
    fern::GameObject* canvas = engine.Find("CanvasGlobal");
    ASSERT_NE(canvas, nullptr);
    for (fern::Transform* t : canvas->transform()->children()) {
        fern::GameObject* popup = t->gameObject();
        SCOPED_TRACE(popup->name);
        popup->SetActive(true);
        Frames(40);
        Shoot("Shaded_" + popup->name);
        const fern::e2e::Picture after(ShotDir() / (Name("Shaded_" + popup->name) + ".png"));
        ASSERT_TRUE(after.ok());
        for (const auto& p : probes) {
            const int was = luma(before.At(p[0], p[1])), now = luma(after.At(p[0], p[1]));
            // The pixel must fall below 60 percent of its former brightness: from 1000 to under
            // 600. A pixel that was black can never pass, so the probes need some light behind
            // them.
            EXPECT_LT(now * 10, was * 6) << "pixel (" << p[0] << ", " << p[1] << ") stays bright: " << now
                                         << " of " << was;
        }
        popup->SetActive(false);
    }
}

// A derived fixture does not take over its base's shapes, so this suite names its own, with a wide
// window among them.
INSTANTIATE_TEST_SUITE_P(WideAndTall, PopupShade, ::testing::Values(Shape{960, 540}, Shape{540, 960}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

INSTANTIATE_TEST_SUITE_P(PhoneShapes, PopupLayout, ::testing::Values(Shape{540, 960}, Shape{1080, 1920}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             // GoogleTest allows no spaces or punctuation in these names, so a
                             // shape is written like 1080x1920.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
