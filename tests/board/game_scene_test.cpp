// The board part of the game scene: opening a level for development builds and settles it.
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
    const LevelManager* lm = LevelManager::THIS;
    ASSERT_NE(lm, nullptr);
    for (const fern::Template* t :
         {&lm->itemTemplate, &lm->squareTemplate, &lm->blockTemplate, &lm->wireBlockTemplate,
          &lm->solidBlockTemplate, &lm->undesroyableBlockTemplate, &lm->thrivingBlockTemplate})
        EXPECT_TRUE(static_cast<bool>(*t));
    for (fern::SpriteRef s :
         {lm->squareSprite1, lm->outline1, lm->outline2, lm->outline3, lm->doubleBlock, lm->doubleSolidBlock})
        EXPECT_NE(s, nullptr);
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
    for (int i = 0; i < 75; ++i)
        run.engine.Frame(0.02);
    EXPECT_EQ(lm->GetSquares().size(), 64u);
    EXPECT_EQ(lm->GetItems().size(), 62u) << "two gaps in the top row";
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
    const auto dir = std::filesystem::temp_directory_path() / ("fizz-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Levels");
    auto write = [&](int n, const std::string& text) {
        std::ofstream(dir / "Levels" / (std::to_string(n) + ".txt")) << text;
    };
    write(901, "MODE 0\nSIZE 3/3\nLIMIT 0/x\n");
    write(902, "MODE 1\nSIZE 3/3\nCOLLECT COUNT 2/2\nCOLLECT ITEMS 0/3\n");
    write(903, "MODE 1\nSIZE 3/3\nCOLLECT COUNT 2/2\nCOLLECT ITEMS 0/9\n");
    fern::Engine engine;
    // The scratch levels first; the game scene and its ingredient catalogue from the assets.
    engine.resources.roots.insert(engine.resources.roots.begin(), dir);
    const fern::ObjectId before = engine.CreateObject("marker")->id();
    const auto bad = CheckLevelForDevelopment(engine.resources, 901);
    ASSERT_FALSE(bad.ok());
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
    EXPECT_EQ(NoSuchLevel({1, 2, 3, 5, 7, 8, 9}, 4), "there is no level 4; the levels are 1 to 3, 5, 7 to 9");
    EXPECT_EQ(NoSuchLevel({1, 2, 3}, 99), "there is no level 99; the levels are 1 to 3");
    EXPECT_EQ(NoSuchLevel({1, 2}, 3), "there is no level 3; the levels are 1, 2");
    EXPECT_EQ(NoSuchLevel({}, 1), "there is no level 1; no level files were found");
    EXPECT_EQ(NoSuchLevel({1, 2, 3}, 2), "") << "level 2 is there";
}
