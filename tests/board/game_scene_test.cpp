// The board part of the game scene: opening a level for development builds and settles it.
#include <gtest/gtest.h>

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
