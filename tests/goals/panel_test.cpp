// The shipped game scene: the goal panel's tiles for a level's open goal entries, their counts
// changing as pictures land, the flower pool, a timed level's clock and a bomb level's bombs.
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/play/TargetGUI.h"
#include "game/progress/PrefKeys.h"
#include "game/resolve/Flower.h"

using namespace fizz;

namespace {

class GoalPanel : public ::testing::Test {
protected:
    void SetUp() override {
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
    }
    LevelManager* OpenLevel(int level) {
        engine.prefs.SetInt(PrefKeys::kOpenLevel, level);
        EXPECT_TRUE(engine.resources.LoadScene("game").ok());
        LevelManager* lm = LevelManager::THIS;
        lm->gameStatus(GameState::PrepareGame);
        lm->gameStatus(GameState::WaitForPopup);
        EXPECT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::Playing; }, 5));
        return lm;
    }
    std::string Shown(fern::GameObject* tile) {
        runner.Frames(1);
        auto* text = tile->transform()->Find("CountIngr")->gameObject()->GetComponent<fern::Text>();
        return text->text;
    }
    fern::Runner runner{fern::EngineConfig{.seed = 3}};
    fern::Engine& engine = runner.engine;
};

TEST_F(GoalPanel, ACollectLevelShowsOneTilePerEntryAndACountDropsWhenItsPictureLands) {
    LevelManager* lm = OpenLevel(5);
    ASSERT_EQ(lm->target, Target::COLLECT);
    ASSERT_TRUE(lm->ingrObject);
    EXPECT_TRUE(lm->ingrObject->activeSelf());
    ASSERT_EQ(lm->listIngredientsGUIObjects.size(), 2u);
    fern::Transform* first = lm->ingrObject->transform()->Find("Ingr0");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(lm->ingrObject->transform()->Find("Ingr1"), nullptr);
    EXPECT_EQ(Shown(first->gameObject()), "2");
    auto* gui = first->gameObject()->GetComponent<TargetGUI>();
    EXPECT_EQ(gui->image->sprite, lm->ingrTarget[0].sprite);
    const float x0 = first->gameObject()->GetComponent<fern::RectTransform>()->anchoredPosition.x;
    const float x1 = lm->ingrObject->transform()
                         ->Find("Ingr1")
                         ->gameObject()
                         ->GetComponent<fern::RectTransform>()
                         ->anchoredPosition.x;
    EXPECT_FLOAT_EQ(x1 - x0, 100.0f);

    fern::GameObject* copy = engine.CreateObject("Copy");
    lm->StartRoutine(lm->StartAnimateIngredient(copy, 0));
    EXPECT_EQ(lm->ingrTarget[0].count, 1);
    EXPECT_EQ(Shown(first->gameObject()), "2") << "the tile changes when the picture lands";
    ASSERT_TRUE(runner.RunUntil([&] { return !lm->ingredientFly; }, 2));
    EXPECT_EQ(Shown(first->gameObject()), "1");
    EXPECT_EQ(lm->flowersPool.size(), 20u);
}

TEST_F(GoalPanel, ATimedLevelsClockRunsFromTheStartOfPlay) {
    LevelManager* lm = OpenLevel(6);
    ASSERT_EQ(lm->limitType, LIMIT::TIME);
    const int start = lm->Limit;
    runner.Seconds(3);
    EXPECT_LT(lm->Limit, start);
    EXPECT_GE(lm->Limit, start - 4);
}

TEST_F(GoalPanel, ABombLevelPlacesItsBombsWithTheirStartingCount) {
    LevelManager* lm = OpenLevel(8);
    ASSERT_EQ(lm->target, Target::BOMBS);
    EXPECT_TRUE(lm->bombTargetObject->activeSelf());
    auto bombs = [&] {
        std::vector<int> counts;
        for (const Item* piece : lm->GetItems())
            if (piece->CurrentType == ItemsTypes::BOMB) counts.push_back(piece->bombTimer);
        return counts;
    };
    ASSERT_TRUE(runner.RunUntil([&] { return bombs().size() == 3u; }, 5));
    EXPECT_EQ(bombs(), (std::vector<int>{10, 10, 10}));
}

}  // namespace

namespace {

TEST_F(GoalPanel, TheGoalBannerShowsThePanelOfTheLevelsGoal) {
    struct Case {
        int level;
        const char* panel;
    };
    for (const Case c : {Case{5, "Ingredients"}, Case{8, "Bomb"}, Case{6, "Score"}}) {
        SCOPED_TRACE(c.level);
        engine.prefs.SetInt(PrefKeys::kOpenLevel, c.level);
        if (!LevelManager::THIS) {
            ASSERT_TRUE(engine.resources.LoadScene("game").ok());
        }
        LevelManager* lm = LevelManager::THIS;
        fern::GameObject* banner = engine.Find("Level/Canvas/PrePlay");
        ASSERT_NE(banner, nullptr);
        banner->SetActive(false);
        lm->gameStatus(GameState::PrepareGame);
        ASSERT_TRUE(banner->activeSelf());
        for (const char* name : {"Blocks", "Ingredients", "Cage", "Items", "Bomb", "Score"})
            EXPECT_EQ(banner->transform()->Find(name)->gameObject()->activeSelf(),
                      std::string(name) == c.panel)
                << name;
        fern::Transform* second = banner->transform()->Find("Ingredients/Ingr2");
        EXPECT_TRUE(second->gameObject()->activeSelf());
        EXPECT_FLOAT_EQ(second->localPosition.x, 50.1f);
        lm->gameStatus(GameState::Map);
    }
}

}  // namespace
