/*
 * Checks the level's interface in the loaded "game" scene. SetUp registers the types, opens level
 * 1 and moves the level's state forward until play starts, so the tests begin on a running level.
 * They then act on LevelManager directly, through PopupScore or a state change, and read the
 * result back from labels, the progress bar, the score canvas and the stored progress. Objects are
 * looked up by their path in the scene, so moving or renaming one there breaks these lookups.
 */
#include "game/play/ProgressBarScript.h"
#include "game/progress/PrefKeys.h"
#include "tests/hud/HudFixture.h"

namespace fizz::testing {
namespace {

// The level's interface of the shipped game scene, entered the way the pre-play popup does.
class GameSceneHudTest : public ::testing::Test {
protected:
    void SetUp() override {
        fern::RegisterAnimationTypes(engine.types);
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
        engine.prefs.SetInt(PrefKeys::kOpenLevel, 1);
        ASSERT_TRUE(engine.resources.LoadScene("game").ok());
        lm = LevelManager::THIS;
        ASSERT_NE(lm, nullptr);
        lm->gameStatus(GameState::PrepareGame);
        lm->gameStatus(GameState::WaitForPopup);
        ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::Playing; }, 5));
        runner.Frames(1);
    }
    fern::Text* Label(const char* path) const {
        fern::GameObject* go = engine.Find(path);
        return go ? go->GetComponent<fern::Text>() : nullptr;
    }
    fern::Runner runner{fern::EngineConfig{.seed = 3}};
    // A reference into runner, so runner has to stay declared above it: members are initialised in
    // declaration order.
    fern::Engine& engine = runner.engine;
    LevelManager* lm = nullptr;
};

TEST_F(GameSceneHudTest, PanelShowsTheLimitTheLevelAndTheScore) {
    fern::Text* limit = Label("Level/Canvas/HUD/Limit");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->text, std::to_string(lm->Limit));
    fern::Text* level = Label("Level/Canvas/HUD/LevelNumber");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->text, "1");
    fern::Text* score = Label("Level/Canvas/HUD/Score");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->text, "0");
    // The score changes in this call, but the label is read after one more frame.
    lm->PopupScore(10, lm->GetSquare(0, 0)->transform()->position(), 0);
    runner.Frames(1);
    EXPECT_EQ(score->text, "10");
}

TEST_F(GameSceneHudTest, BarMarksTheLevelsThresholdsAndLightsItsStars) {
    ProgressBarScript* bar = ProgressBarScript::Instance;
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->stars.size(), 3u);
    EXPECT_NEAR(bar->stars[0]->transform()->localPosition.x, ProgressBarScript::MarkerX(lm->star1, lm->star3),
                1e-3f);
    EXPECT_NEAR(bar->stars[1]->transform()->localPosition.x, ProgressBarScript::MarkerX(lm->star2, lm->star3),
                1e-3f);
    // The fill runs backwards: it is 1 with no score and gets smaller as points come in.
    EXPECT_FLOAT_EQ(bar->slider->fillAmount, 1.0f);
    ASSERT_TRUE(lm->star1Anim);
    EXPECT_FALSE(lm->star1Anim->activeSelf());
    // Reaching the threshold exactly is enough, and the star lights within the call, with no frame
    // in between.
    lm->PopupScore(lm->star1, {}, 0);
    EXPECT_TRUE(lm->star1Anim->activeSelf());
    EXPECT_LT(bar->slider->fillAmount, 1.0f);
}

TEST_F(GameSceneHudTest, ScoreNumbersAppearOnTheScoreCanvas) {
    fern::GameObject* canvas = engine.Find("CanvasScore");
    ASSERT_NE(canvas, nullptr);
    lm->PopupScore(10, fern::Vector3(1, 2, 0), 0);
    ASSERT_EQ(canvas->transform()->childCount(), 1);
    fern::Text* number = canvas->transform()->GetChild(0)->gameObject()->GetComponentInChildren<fern::Text>();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text, "10");
    EXPECT_NEAR(canvas->transform()->GetChild(0)->position().x, 1.0f, 1e-3f);
}

TEST_F(GameSceneHudTest, GoalDescriptionsCoverEveryGoal) {
    ASSERT_GE(lm->targetDiscriptions.size(), 7u);
    // Entry 0 is not checked, so the goals are entries 1 to 6 and the list needs at least seven.
    for (std::size_t i = 1; i < 7; ++i)
        EXPECT_FALSE(lm->targetDiscriptions[i].empty()) << i;
    EXPECT_NE(lm->targetDiscriptions[6].find("%n"), std::string::npos);
}

}  // namespace
}  // namespace fizz::testing

namespace fizz::testing {
namespace {

TEST_F(GameSceneHudTest, WonLevelShowsTheBannerThenSavesAndEndsInWin) {
    fern::GameObject* banner = engine.Find("Level/Canvas/PreCompleteBanner");
    ASSERT_NE(banner, nullptr);
    // The score is lifted to the first threshold before the win, so that at least one star can be
    // saved. The saved score is compared with the final Score, which may have grown during the win
    // sequence.
    lm->PopupScore(lm->star1, {}, 0);
    lm->gameStatus(GameState::PreWinAnimations);
    runner.Frames(1);
    EXPECT_TRUE(banner->activeSelf());
    ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::Win; }, 120));
    EXPECT_FALSE(banner->activeSelf());
    EXPECT_EQ(lm->Limit, 0);
    EXPECT_GE(engine.prefs.GetInt(PrefKeys::LevelStarsKey(1)), 1);
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::ScoreKey(1)), lm->Score);
}

}  // namespace
}  // namespace fizz::testing
