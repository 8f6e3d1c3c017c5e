// The board part of the game scene: opening a level for development builds and settles it, or
// shows its pre-play popup, whose Play builds it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/testing/Runner.h"
#include "game/GameTypes.h"
#include "game/board/DevelopmentLevel.h"
#include "game/board/LevelManager.h"

using namespace fizz;

TEST(BoardGameScene, ConfiguresEveryBoardTemplateAndImage) {
    fern::Runner run;
    RegisterGameTypes(run.engine.types);
    ASSERT_TRUE(run.engine.resources.LoadScene("game").ok());
    // No frame is run before the checks, so they see what loading the scene leaves behind, without
    // help from any per-frame work.
    const LevelManager* lm = LevelManager::THIS;
    ASSERT_NE(lm, nullptr);
    for (const fern::Template* t :
         {&lm->itemTemplate, &lm->squareTemplate, &lm->blockTemplate, &lm->wireBlockTemplate,
          &lm->solidBlockTemplate, &lm->undesroyableBlockTemplate, &lm->thrivingBlockTemplate})
        EXPECT_TRUE(static_cast<bool>(*t));
    for (fern::SpriteRef s :
         {lm->squareSprite1, lm->outline1, lm->outline2, lm->outline3, lm->doubleBlock, lm->doubleSolidBlock})
        EXPECT_NE(s, nullptr);
    // The ingredient numbers in level files count from 0, so four images allow 0 to 3; the level
    // check further down relies on this.
    EXPECT_EQ(lm->ingrediendSprites.size(), 4u);
    ASSERT_TRUE(lm->GameField);
    EXPECT_EQ(lm->GameField->transform()->parent()->gameObject()->name, "Board");
    EXPECT_FLOAT_EQ(lm->squareWidth, 1.6f);
    EXPECT_FLOAT_EQ(lm->squareHeight, 1.6f);
    EXPECT_NE(fern::Camera::main(run.engine), nullptr);
}

TEST(BoardGameScene, OpeningALevelForDevelopmentBuildsAndSettlesItsBoard) {
    fern::Runner run;
    RegisterGameTypes(run.engine.types);
    ASSERT_TRUE(OpenLevelForDevelopment(run.engine, 3).ok());
    LevelManager* lm = LevelManager::THIS;
    ASSERT_NE(lm, nullptr);
    EXPECT_EQ(lm->currentLevel, 3);
    EXPECT_EQ(lm->target, Target::ITEMS);
    // 75 frames of 0.02 s are 1.5 s, longer than the board's slide and the first fill need.
    for (int i = 0; i < 75; ++i)
        run.engine.Frame(0.02);
    // Level 3 is 8 by 8, and GetSquares counts the gaps too: 64 cells, but 64 - 2 = 62 pieces.
    EXPECT_EQ(lm->GetSquares().size(), 64u);
    EXPECT_EQ(lm->GetItems().size(), 62u) << "two gaps in the top row";
    // The same formula as for any board at rest, with 8 columns and 8 rows: x = -5.6 and y about
    // 5.71.
    const fern::Vector3 rest(-8 * 0.8f + 0.8f, 8 / 1.4f, 0);
    EXPECT_NEAR(lm->GameField->transform()->localPosition.x, rest.x, 1e-4);
    EXPECT_NEAR(lm->GameField->transform()->localPosition.y, rest.y, 1e-4);
    EXPECT_TRUE(lm->GameField->activeInHierarchy());
    EXPECT_TRUE(lm->gameStatus() == GameState::PrepareBoosts || lm->gameStatus() == GameState::Playing)
        << NameOf(lm->gameStatus());
    for (Item* it : lm->GetItems())
        EXPECT_FALSE(it->falling);
    auto bad = OpenLevelForDevelopment(run.engine, 9999);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "Levels/9999: no level file");
}

TEST(BoardGameScene, ALevelIsCheckedWithoutOpeningAnythingAndItsProblemIsNamed) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // folders.
    const auto dir = std::filesystem::temp_directory_path() / ("fizz-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Levels");
    auto write = [&](int n, const std::string& text) {
        std::ofstream(dir / "Levels" / (std::to_string(n) + ".txt")) << text;
    };
    // The bad value stands on the third line of the text, and that is the 3 expected in the
    // message's prefix below.
    write(901, "MODE 0\nSIZE 3/3\nLIMIT 0/x\n");
    write(902, "MODE 1\nSIZE 3/3\nCOLLECT COUNT 2/2\nCOLLECT ITEMS 0/3\n");
    // Differs from 902 in the last ingredient alone, so a failure here can be put down to 9 being
    // outside the catalogue.
    write(903, "MODE 1\nSIZE 3/3\nCOLLECT COUNT 2/2\nCOLLECT ITEMS 0/9\n");
    fern::Engine engine;
    // The scratch levels first; the game scene and its ingredient catalogue from the assets.
    engine.resources.roots.insert(engine.resources.roots.begin(), dir);
    // One object with a known id: if the count stays 1 and the id is unchanged, the checks have
    // neither added objects nor cleared and rebuilt the world.
    const fern::ObjectId before = engine.CreateObject("marker")->id();
    const auto bad = CheckLevelForDevelopment(engine.resources, 901);
    ASSERT_FALSE(bad.ok());
    // Finding the text with rfind at position 0 tests that the message starts with it; the wording
    // after the line number is left open.
    EXPECT_EQ(bad.error().message.rfind("Levels/901:3: ", 0), 0u) << bad.error().message;
    EXPECT_TRUE(CheckLevelForDevelopment(engine.resources, 902).ok()) << "ingredients 0 and 3 are in the catalogue";
    EXPECT_FALSE(CheckLevelForDevelopment(engine.resources, 903).ok()) << "ingredient 9 is not";
    EXPECT_EQ(engine.ObjectCount(), 1u) << "nothing was built in the engine asked";
    EXPECT_EQ(engine.Find("marker")->id(), before);
    const auto missing = CheckLevelForDevelopment(engine.resources, 904);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, NoSuchLevel(LevelNumbers(engine.resources), 904));
    std::filesystem::remove_all(dir);
}

TEST(BoardGameScene, AMissingLevelIsToldWhichLevelsThereAre) {
    // Three or more numbers in a row shrink to a range, while a pair is written out: 7, 8, 9
    // becomes 7 to 9, but 1, 2 stays as it is. A lone 5 stands by itself.
    EXPECT_EQ(NoSuchLevel({1, 2, 3, 5, 7, 8, 9}, 4), "there is no level 4; the levels are 1 to 3, 5, 7 to 9");
    EXPECT_EQ(NoSuchLevel({1, 2, 3}, 99), "there is no level 99; the levels are 1 to 3");
    EXPECT_EQ(NoSuchLevel({1, 2}, 3), "there is no level 3; the levels are 1, 2");
    EXPECT_EQ(NoSuchLevel({}, 1), "there is no level 1; no level files were found");
    EXPECT_EQ(NoSuchLevel({1, 2, 3}, 2), "") << "level 2 is there";
}

TEST(BoardGameScene, OpeningALevelsPrePlayPopupForDevelopmentShowsItAndPlayBuildsTheBoard) {
    fern::Runner run;
    RegisterGameTypes(run.engine.types);
    ASSERT_TRUE(OpenPrePlayForDevelopment(run.engine, 3).ok());
    LevelManager* lm = LevelManager::THIS;
    ASSERT_NE(lm, nullptr);
    EXPECT_EQ(lm->currentLevel, 3);
    EXPECT_EQ(lm->target, Target::ITEMS);
    fern::GameObject* menu = run.Find("CanvasGlobal/MenuPlay");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->activeSelf());
    // The popup is open but no board is in play yet, so the state is still Map until Play is sent.
    EXPECT_EQ(lm->gameStatus(), GameState::Map);
    run.Frames(30);
    menu->SendMessage("Play");
    // Waits for Playing itself, which lies beyond the slide and PrepareBoosts, so the board is
    // complete when its pieces are counted.
    ASSERT_TRUE(run.RunUntil([&] { return lm->gameStatus() == GameState::Playing; }, 10));
    EXPECT_FALSE(menu->activeSelf());
    // The same count as when level 3 is opened directly, so both ways lead to the same board.
    EXPECT_EQ(lm->GetItems().size(), 62u) << "level 3's board";
    auto bad = OpenPrePlayForDevelopment(run.engine, 9999);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "Levels/9999: no level file");
}

// The developer's camera keys on the game scene: F4 sizes the main camera as the map does, F5
// as the board does, for the window's shape at the time.
TEST(BoardGameScene, CameraKeysSizeTheMainCameraForTheMapAndTheBoard) {
    struct Case {
        int width, height;
        fern::KeyCode key;
        float size;
    };
    // The size depends on the shape, not on the pixels: 540x960 and 1080x1920 both give 12 for the
    // board. For 768x1024 the height over width is used as 1.33, and 1.33 * 15 / 1.78 is about
    // 11.208. The unrounded 1.3333 would give 11.236 and miss the tolerance of 1e-4.
    for (const Case c : {Case{540, 960, fern::KeyCode::F4, 18.0f}, Case{540, 960, fern::KeyCode::F5, 12.0f},
                         // 1.33: a tablet shape, where the board's base grows from 12 to 15
                         Case{768, 1024, fern::KeyCode::F5, 1.33f * 15 / 1.78f},
                         Case{768, 1024, fern::KeyCode::F4, 1.33f * 18 / 1.78f},
                         Case{1080, 1920, fern::KeyCode::F5, 12.0f}}) {
        SCOPED_TRACE(c.width);
        fern::Runner run;
        RegisterGameTypes(run.engine.types);
        ASSERT_TRUE(run.engine.resources.LoadScene("game").ok());
        run.engine.graphics.screen = {c.width, c.height};
        fern::Camera* cam = fern::Camera::main(run.engine);
        ASSERT_NE(cam, nullptr);
        // A size that none of the cases expects, so the check cannot pass unless the key press
        // sets a new one.
        cam->orthographicSize = 1;
        run.PressKey(c.key);
        EXPECT_NEAR(cam->orthographicSize, c.size, 1e-4f);
    }
}
