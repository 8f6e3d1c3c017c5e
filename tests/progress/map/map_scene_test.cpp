/*
 * These tests load the real game scene and check how the map works with the rest of the game: the
 * camera, the player store, the level manager and the popups. Stars and other stored values are
 * set before Load, because the scene reads them as it starts. A tap on a marker reaches InitScript
 * through the map's event, and from there the open level goes to LevelManager and the play popup.
 * Changing the game status hides the map and shows it again. The last tests run the same scene at
 * several window shapes.
 */
#include <gmock/gmock.h>

#include "engine/anim/Animation.h"
#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/map/LevelsMap.h"

namespace fizz::testing {
namespace {

// The shipped game scene with its map.
class MapSceneTest : public ::testing::Test {
protected:
    // The types are registered before any scene is loaded, so that the scene's components can be
    // created.
    void SetUp() override {
        fern::RegisterAnimationTypes(engine.types);
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
    }
    void Load() {
        ASSERT_TRUE(engine.resources.LoadScene("game").ok());
        // One frame runs first, so that the scene's objects have started before a test looks at
        // them.
        runner.Frames(1);
        map = LevelsMap::_instance;
        ASSERT_NE(map, nullptr);
    }
    void StoreStars(int level, int stars) { engine.prefs.SetInt(PrefKeys::LevelStarsKey(level), stars); }
    // A returning player who has taken today's daily reward: the calendar stays closed.
    void CalendarClaimedToday() {
        engine.prefs.SetString(PrefKeys::kLastRewardTime, engine.clock.Now().ToStampText());
        engine.prefs.SetInt(PrefKeys::kLastReward, 1);
    }
    fern::GameObject* Character() const { return map->WaypointsMover->gameObject(); }
    fern::Camera* Camera() const { return fern::Camera::main(engine); }
    // True only if the object and all its parents are active. A path that finds nothing counts as
    // not shown.
    bool Shown(const char* path) const {
        const fern::GameObject* o = engine.Find(path);
        return o && o->activeInHierarchy();
    }
    void TapLevel(int number) { runner.Tap(runner.ToScreen(map->GetLevel(number)->transform()->position())); }

    // Declared before engine, which is a reference into it, since members are initialised in the
    // order of their declaration. The fixed seed makes runs repeatable.
    fern::Runner runner{fern::EngineConfig{.seed = 9}};
    fern::Engine& engine = runner.engine;
    // Null until Load has run, so TapLevel and Character may be called only after it.
    LevelsMap* map = nullptr;
};

TEST_F(MapSceneTest, TheGameStartsOnTheMapWithAMarkerPerLevelFile) {
    Load();
    LevelManager* lm = LevelManager::THIS;
    EXPECT_EQ(lm->gameStatus(), GameState::Map);
    int files = 0;
    while (!engine.resources.Locate("Levels/" + std::to_string(files + 1), {".txt"}).empty())
        ++files;
    EXPECT_EQ(LevelsMap::GetMapLevels().size(), static_cast<std::size_t>(files));
    EXPECT_TRUE(map->IsGenerated);
    EXPECT_TRUE(map->MapCamera->isActiveAndEnabled());
    EXPECT_FLOAT_EQ(Camera()->orthographicSize, 18.0f);
    EXPECT_TRUE(Shown("LevelsMap/Levels/Level1"));
    EXPECT_TRUE(Shown("LevelsMap/Garden"));
    EXPECT_FALSE(Shown("Level"));
    EXPECT_EQ(map->CharacterLevel.get(), map->GetLevel(1));
}

TEST_F(MapSceneTest, AReturningPlayerLandsOnTheLastReachedLevelWithTheViewOnIt) {
    // Stars on levels 1 to 6 open level 7, the highest one the character can stand on.
    for (int level = 1; level <= 6; ++level)
        StoreStars(level, 2);
    Load();
    EXPECT_EQ(map->CharacterLevel.get(), map->GetLevel(7));
    EXPECT_EQ(Character()->transform()->position(), map->GetLevel(7)->PathPivotPosition());
    // The view follows the character only up and down. Its x stays at 0, so the map remains
    // centred.
    EXPECT_NEAR(Camera()->transform()->position().y, Character()->transform()->position().y, 1e-3f);
    EXPECT_EQ(Camera()->transform()->position().x, 0.0f);
    const fern::Vector2 s = runner.ToScreen(Character()->transform()->position());
    // 480 is the middle of a window 960 pixels high.
    EXPECT_NEAR(s.y, 480, 1);
}

TEST_F(MapSceneTest, ATapOnAnOpenLevelOpensItsPlayPopupThroughThePlayerStore) {
    StoreStars(1, 3);
    // Without this the daily reward calendar would open over the map.
    CalendarClaimedToday();
    Load();
    TapLevel(2);
    // The level number passes through several hands: the stored key, InitScript's static field and
    // LevelManager's current level must all agree. The popup alone does not start play, so the
    // status is still Map.
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kOpenLevel), 2);
    EXPECT_EQ(InitScript::openLevel, 2);
    EXPECT_EQ(LevelManager::THIS->currentLevel, 2);
    EXPECT_TRUE(Shown("CanvasGlobal/MenuPlay"));
    EXPECT_EQ(LevelManager::THIS->gameStatus(), GameState::Map);
}

TEST_F(MapSceneTest, TheStoreListensToTheMapOnlyWhileItIsEnabled) {
    StoreStars(1, 3);
    CalendarClaimedToday();
    Load();
    // The first tap must have no effect and the second, after enabling, must work. The same tap is
    // used both times, so only the enabled state makes the difference.
    InitScript::Instance->SetEnabled(false);
    TapLevel(2);
    EXPECT_FALSE(Shown("CanvasGlobal/MenuPlay"));
    EXPECT_NE(engine.prefs.GetInt(PrefKeys::kOpenLevel), 2);
    InitScript::Instance->SetEnabled(true);
    TapLevel(2);
    EXPECT_TRUE(Shown("CanvasGlobal/MenuPlay"));
}

TEST_F(MapSceneTest, DuringPlayTheLastReachedLevelIsTheLevelBeingPlayed) {
    for (int level = 1; level <= 4; ++level)
        StoreStars(level, 1);
    Load();
    EXPECT_EQ(LevelsMap::GetLastestReachedLevel(), 5);
    // The open level is stored before the status changes. While the game is on the map the answer
    // is 5, from the stars on levels 1 to 4, and in play it becomes 2, the stored open level.
    engine.prefs.SetInt(PrefKeys::kOpenLevel, 2);
    LevelManager::THIS->gameStatus(GameState::PrepareGame);
    EXPECT_EQ(LevelsMap::GetLastestReachedLevel(), 2);
}

TEST_F(MapSceneTest, ALevelHidesTheMapAndTheMapComesBackAfterIt) {
    Load();
    LevelManager* lm = LevelManager::THIS;
    engine.prefs.SetInt(PrefKeys::kOpenLevel, 1);
    lm->gameStatus(GameState::PrepareGame);
    runner.Frames(1);
    for (const char* path : {"LevelsMap/Levels", "LevelsMap/Garden", "LevelsMap/Path", "LevelsMap/Numbers"})
        EXPECT_FALSE(Shown(path)) << path;
    // The character is hidden by switching off its renderer, so the renderer is checked here and
    // not whether the object is active. Its shadow is a separate object and needs its own check.
    EXPECT_FALSE(Character()->GetComponent<fern::SpriteRenderer>()->enabled());
    EXPECT_FALSE(Shown("LevelsMap/Character/Shadow"));
    EXPECT_FALSE(map->MapCamera->enabled());
    // The camera is shared by the map and the level, so it has to leave the character's height and
    // return to the origin for play.
    EXPECT_EQ(Camera()->transform()->position(), fern::Vector3(0, 0, -10));
    // The markers give up their number labels while the map is hidden.
    for (MapLevel* level : LevelsMap::GetMapLevels())
        EXPECT_FALSE(level->numberLabel) << level->Number;

    // Level 1 won: back on the map the character stands on level 2.
    StoreStars(1, 2);
    // The stars are stored before this call, because the return to the map is when the markers and
    // the character are brought up to date.
    lm->gameStatus(GameState::Map);
    runner.Frames(1);
    for (const char* path :
         {"LevelsMap/Levels/Level2", "LevelsMap/Garden", "LevelsMap/Path", "LevelsMap/Numbers"})
        EXPECT_TRUE(Shown(path)) << path;
    EXPECT_TRUE(Character()->GetComponent<fern::SpriteRenderer>()->enabled());
    EXPECT_TRUE(map->MapCamera->enabled());
    EXPECT_EQ(map->CharacterLevel.get(), map->GetLevel(2));
    EXPECT_FALSE(map->GetLevel(2)->IsLocked);
    EXPECT_EQ(map->GetLevel(1)->StarsCount, 2);
    EXPECT_FLOAT_EQ(Camera()->orthographicSize, 18.0f);
}

TEST_F(MapSceneTest, MarkersOnScreenShowTheirNumbers) {
    Load();
    runner.Frames(1);
    int labelled = 0;
    for (MapLevel* level : LevelsMap::GetMapLevels()) {
        // Orthographic size is half the view's height, so a marker closer to the camera than that
        // is on screen. Markers up to 3 units beyond the edge are not checked, as they may or may
        // not have a label yet.
        const float dy = std::fabs(level->transform()->position().y - Camera()->transform()->position().y);
        if (dy < Camera()->orthographicSize) {
            ASSERT_TRUE(level->numberLabel) << level->Number;
            EXPECT_EQ(level->numberLabel->text, std::to_string(level->Number));
            EXPECT_TRUE(level->numberLabel->gameObject()->activeInHierarchy());
            ++labelled;
        } else if (dy > Camera()->orthographicSize + 3) {
            EXPECT_FALSE(level->numberLabel) << level->Number;
        }
    }
    // Guards against the loop passing only because no marker was in view.
    EXPECT_GE(labelled, 5);
    runner.SetDrawing(true);
    runner.Frames(1);
    bool drawn = false;
    for (const auto& c : runner.renderer.commands)
        drawn = drawn || (c.kind == fern::DrawCommand::Kind::Text && c.text == "1");
    EXPECT_TRUE(drawn);
}

struct WindowSize {
    int width, height;
    float size;  // the map camera's orthographic size
};

// Each row sets the window before the scene is loaded and then turns it on its side while the map
// is showing.
class MapSceneWindowTest : public MapSceneTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(MapSceneWindowTest, TheMapFillsTheGameAreasWidthAtAnyWindowShape) {
    const WindowSize& w = GetParam();
    engine.graphics.screen = {w.width, w.height};
    for (int level = 1; level <= 3; ++level)
        StoreStars(level, 1);
    Load();
    runner.Frames(1);
    fern::Camera* cam = Camera();
    // The expected size grows with the height of the shape. At 540 by 960 it is 18, and at 540 by
    // 1200 it is 2.22 * 18 / 1.78, about 22.4, which keeps the visible width the same.
    EXPECT_NEAR(cam->orthographicSize, w.size, 1e-3f);
    // The map's width, no more, across the game area, the view on the character.
    EXPECT_NEAR(2 * cam->orthographicSize * cam->aspect(), map->mapWidth, 0.2f);
    EXPECT_EQ(cam->transform()->position().x, 0.0f);
    const fern::Vector2 s = runner.ToScreen(Character()->transform()->position());
    EXPECT_GT(s.x, 0);
    EXPECT_LT(s.x, static_cast<float>(w.width));
    EXPECT_GT(s.y, 0);
    EXPECT_LT(s.y, static_cast<float>(w.height));

    // Turned on its side and back: the same map, sized again.
    engine.graphics.screen = {w.height, w.width};
    // The new window shape is picked up while frames run, without loading the scene again.
    runner.Frames(2);
    EXPECT_NEAR(2 * cam->orthographicSize * cam->aspect(), map->mapWidth, 0.2f);
    EXPECT_EQ(cam->transform()->position().x, 0.0f);
}

// The two wide windows, 960 by 540 and 800 by 600, expect the same size as 768 by 1024, about
// 13.4. The camera's aspect is therefore that of the game area, which stays upright, and not that
// of the whole window.
INSTANTIATE_TEST_SUITE_P(
    Map, MapSceneWindowTest,
    ::testing::Values(WindowSize{540, 960, 18.0f}, WindowSize{1080, 1920, 18.0f},
                      WindowSize{768, 1024, 1.33f * 18 / 1.78f}, WindowSize{320, 480, 1.5f * 18 / 1.78f},
                      WindowSize{540, 1200, 2.22f * 18 / 1.78f}, WindowSize{960, 540, 1.33f * 18 / 1.78f},
                      WindowSize{800, 600, 1.33f * 18 / 1.78f}),
    [](const auto& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

}  // namespace
}  // namespace fizz::testing
