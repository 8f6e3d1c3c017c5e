/*
 * Plays out what happens between winning a level and the Win state, on a built board with a filled
 * flower pool. A test builds a level with a given limit left, enters PreWinAnimations and runs
 * frames until the status is Win. On the way it looks at the flowers sent, the banner, the life
 * given back, the score gained and the values written to the preferences.
 */
#include <algorithm>

#include "game/play/ProgressBarScript.h"
#include "game/progress/PrefKeys.h"
#include "game/resolve/Flower.h"
#include "tests/match/BoardFixture.h"

namespace fizz::testing {
namespace {

// A won level's bonus on a real board: the flower pool of the game, the banner and the limit
// counter's object; every flower that sets off is counted frame by frame.
class BonusTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // The prefab has to be set before the manager is switched off and on below, since that is
        // when the pool is filled.
        lm->flower = Prefab("Prefabs/Flower");
        level = engine.CreateObject("Level");
        fern::GameObject* canvas = engine.CreateObject("Canvas", level->transform());
        banner = engine.CreateObject("PreCompleteBanner", canvas->transform());
        banner->SetActive(false);
        engine.CreateObject("Limit", canvas->transform());
        lm->Level = level;
        lm->gameObject()->SetActive(false);
        lm->gameObject()->SetActive(true);  // fills the pools
        level->SetActive(true);
    }

    /// A level with `amount` moves or seconds left; 0 is a level whose limit is used up.
    void BuildLevel(LIMIT limit, int amount) {
        // The level text gets a limit of at least 1, and the amount asked for is written over it
        // afterwards. BuildLevel(LIMIT::MOVES, 0) thus builds with 1 and then sets Limit to 0.
        Build(LevelText({"11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11", "11 11 11 11 11"}, limit,
                        std::max(amount, 1)),
              {});
        lm->Limit = amount;
    }

    /// Enters PreWinAnimations and runs until Win, counting the flowers that set off.
    int Win() {
        int sent = 0;
        // Sized from the pool as it stands now, so the pool must be filled before this call.
        std::vector<bool> busy(lm->flowersPool.size(), false);
        lm->gameStatus(GameState::PreWinAnimations);
        EXPECT_TRUE(runner.RunUntil(
            [&] {
                for (std::size_t i = 0; i < busy.size(); ++i) {
                    const bool now = lm->flowersPool[i]->GetComponent<Flower>()->InUse();
                    // Counts the change from idle to in use, so a flower in flight for many frames
                    // counts once, and one that is reused counts again.
                    if (now && !busy[i]) ++sent;
                    busy[i] = now;
                }
                return lm->gameStatus() == GameState::Win;
            },
            120));
        return sent;
    }

    fern::GameObject* level = nullptr;
    fern::GameObject* banner = nullptr;
};

TEST_F(BonusTest, MovesLevelWonWithTwelveMovesLeftSendsEightFlowers) {
    BuildLevel(LIMIT::MOVES, 12);
    ASSERT_EQ(lm->flowersPool.size(), 20u);
    // Not one flower per move: 12 moves send 8, although the pool of 20 could supply more, and the
    // limit still ends at 0.
    EXPECT_EQ(Win(), 8);
    EXPECT_EQ(lm->Limit, 0);
}

TEST_F(BonusTest, TimeLevelSendsThreeFlowersWhateverTimeIsLeft) {
    BuildLevel(LIMIT::TIME, 100);
    EXPECT_EQ(Win(), 3);
}

TEST_F(BonusTest, BonusShowsTheBannerGivesTheLifeBackAndFiresTheStripes) {
    BuildLevel(LIMIT::MOVES, 3);
    // A cap of 5 with 3 lives leaves room for one more, so the returned life is visible.
    store->CapOfLife = 5;
    InitScript::Lifes = 3;
    lm->gameStatus(GameState::PreWinAnimations);
    runner.Frames(1);
    EXPECT_TRUE(banner->activeSelf());
    EXPECT_EQ(InitScript::Lifes, 4);
    runner.Seconds(3.1);
    EXPECT_FALSE(banner->activeSelf());
    // Read after the banner has gone, so the comparison covers just the points scored from here to
    // Win.
    const int before = lm->Score;
    ASSERT_TRUE(runner.RunUntil([&] { return lm->gameStatus() == GameState::Win; }, 120));
    EXPECT_GT(lm->Score, before) << "the striped pieces cleared scoring pieces";
    EXPECT_TRUE(lm->GetAllExtraItems().empty());
}

TEST_F(BonusTest, StoredStarsAndBestScoreOnlyGrow) {
    // With no moves left there are no bonus points, so the scores set below reach the store check
    // unchanged.
    BuildLevel(LIMIT::MOVES, 0);
    const std::string starsKey = PrefKeys::LevelStarsKey(lm->currentLevel);
    const std::string scoreKey = PrefKeys::ScoreKey(lm->currentLevel);
    engine.prefs.SetInt(starsKey, 3);
    engine.prefs.SetInt(scoreKey, 5000);
    lm->stars = 2;
    lm->Score = 800;
    Win();
    EXPECT_EQ(engine.prefs.GetInt(starsKey), 3);
    EXPECT_EQ(engine.prefs.GetInt(scoreKey), 5000);

    // Now both stored values are beaten, 1 star by 2 and the 5000 kept from the first round by
    // 6200, so both are replaced.
    engine.prefs.SetInt(starsKey, 1);
    lm->stars = 2;
    lm->Score = 6200;
    Win();
    EXPECT_EQ(engine.prefs.GetInt(starsKey), 2);
    EXPECT_EQ(engine.prefs.GetInt(scoreKey), 6200);
}

}  // namespace
}  // namespace fizz::testing
