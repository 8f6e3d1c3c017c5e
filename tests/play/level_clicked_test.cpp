/*
 * Calls the store's OnLevelClicked with level numbers and checks which taps are taken. An accepted
 * tap stores the level, loads it and shows MenuPlay while the state stays Map. A tap made with one
 * of the listed popups open, or with the pointer over a button, leaves the stored level alone.
 */
#include <gmock/gmock.h>

#include "PlayFixture.h"

namespace fizz::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LevelClickedTest : public PlayTest {
protected:
    void Click(int level) { store->OnLevelClicked(nullptr, LevelReachedEventArgs{level}); }
};

TEST_F(LevelClickedTest, ATapOnALevelStoresItLoadsItAndOpensThePlayPopup) {
    Click(6);
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kOpenLevel), 6);
    EXPECT_EQ(InitScript::openLevel, 6);
    EXPECT_EQ(lm->currentLevel, 6);
    EXPECT_EQ(lm->limitType, LIMIT::TIME);
    EXPECT_TRUE(Shown("MenuPlay"));
    EXPECT_THAT(events, ElementsAre("OnMenuPlay"));
    EXPECT_EQ(lm->gameStatus(), GameState::Map);
}

TEST_F(LevelClickedTest, ATapWhileThePlayOrAShopPopupIsOpenDoesNothing) {
    for (const char* popup : {"MenuPlay", "GemsShop", "LiveShop"}) {
        SCOPED_TRACE(popup);
        // Storing 2 and tapping 9 makes an unwanted write visible in each round.
        engine.prefs.SetInt(PrefKeys::kOpenLevel, 2);
        canvas->transform()->Find(popup)->gameObject()->SetActive(true);
        Click(9);
        EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kOpenLevel), 2);
        EXPECT_THAT(events, IsEmpty());
        canvas->transform()->Find(popup)->gameObject()->SetActive(false);
    }
}

TEST_F(LevelClickedTest, ATapOnTopOfAButtonDoesNothing) {
    fern::GameObject* hud = engine.CreateObject("Hud");
    hud->AddComponent<fern::Canvas>()->referenceResolution = {540, 960};
    fern::GameObject* button = engine.CreateObject("Button", hud->transform());
    auto* rect = button->AddComponent<fern::RectTransform>();
    rect->sizeDelta = {200, 200};
    button->AddComponent<fern::Image>();
    button->AddComponent<fern::Button>();
    // This is the middle of the 540 by 960 canvas, where the button lies.
    runner.PointerMove({270, 480});
    runner.Frames(1);
    Click(4);
    EXPECT_NE(engine.prefs.GetInt(PrefKeys::kOpenLevel), 4);
    EXPECT_FALSE(Shown("MenuPlay"));
    // Now 440 units from the middle, well past the button's half height of 100, so the same tap
    // counts.
    runner.PointerMove({270, 40});
    runner.Frames(1);
    Click(4);
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kOpenLevel), 4);
}

}  // namespace
}  // namespace fizz::testing
