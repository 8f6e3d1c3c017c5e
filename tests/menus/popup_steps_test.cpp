// The popups' own steps: the win popup's count of the score and its stars, the end of each
// opening clip, and the closing steps that change the play state.
#include <gtest/gtest.h>

#include "game/progress/PrefKeys.h"
#include "tests/menus/MenuSession.h"

namespace fizz::testing {
namespace {

// SetUp leaves a level running, so each test body starts in play and opens its popup directly
// instead of playing the level to its end.
class PopupSteps : public MenuSession {
protected:
    void SetUp() override {
        auto started = session.StartLevel(kEasyLevel, 1, EasyPieces());
        // GoogleTest skips the test body after a fatal failure in SetUp, so no test runs on a
        // level that did not start.
        ASSERT_TRUE(started.ok()) << started.error().message;
        ASSERT_TRUE(session.WaitForChain());
    }
    // Shows the win popup for a level won with `score` and `stars`, up to the end of its opening.
    AnimationManager& OpenWin(int score, int stars) {
        // Both values are written before the popup is activated, so nothing it runs from then on
        // can see the old ones.
        lm().Score = score;
        lm().stars = stars;
        Popup("MenuComplete")->SetActive(true);
        // The loop below steps single frames, so it returns on the frame where the opening ends.
        // The tests time and record what follows from that point.
        AnimationManager& win = Controller("MenuComplete");
        while (win.IsOpening()) session.RunFrames(1);
        return win;
    }
    bool StarShown(int i) {
        return engine.Find("CanvasGlobal/MenuComplete/Image/Star" + std::to_string(i) + "/Star")->activeSelf();
    }
};

TEST_F(PopupSteps, AScoreOf1200CountsZeroFiveHundredAThousandAndThen1200) {
    OpenWin(1200, 1);
    const fern::Text* text = engine.Find("CanvasGlobal/MenuComplete/Image/Score")->GetComponent<fern::Text>();
    // Starts with the text at the end of the opening, "0". The loop adds a text only when it
    // differs from the last one, so frames without a change leave no entry. The count climbs by
    // 500 and its last step stops at the score: 1200 follows 1000, not 1500.
    std::vector<std::string> shown{text->text};
    for (int i = 0; i < 10; ++i) {
        session.RunFrames(1);
        if (text->text != shown.back()) shown.push_back(text->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "500", "1000", "1200"}));
}

TEST_F(PopupSteps, TwoStarsWonAppearHalfASecondApartWithTheFirstTwoStarSoundsAndTheThirdStaysHidden) {
    // Sounds recorded before the popup opened are skipped by starting the later loop at this
    // index.
    const std::size_t before = Played(false).size();
    OpenWin(2500, 2);
    // The first star is already up when the opening ends, so the half second to the second star is
    // measured from here. The loop below gives up after two seconds of game time, which turns a
    // missing star into a failed check.
    const double opened = engine.time.time;
    EXPECT_TRUE(StarShown(1));
    EXPECT_FALSE(StarShown(2));
    while (!StarShown(2) && engine.time.time < opened + 2) session.RunFrames(1);
    EXPECT_NEAR(engine.time.time - opened, 0.5, 0.021);
    // A third star would have time to appear in these frames, so finding it hidden means it was
    // held back, not just late.
    session.RunFrames(100);
    EXPECT_FALSE(StarShown(3));
    std::vector<std::string> stars;
    const auto sounds = Played(false);
    for (std::size_t i = before; i < sounds.size(); ++i)
        if (sounds[i].starts_with("sounds/star")) stars.push_back(sounds[i]);
    EXPECT_EQ(stars, (std::vector<std::string>{"sounds/star_0", "sounds/star_1"}));
}

TEST_F(PopupSteps, TheWinPopupOpensWithItsStarsHiddenAndTheFireworksGoWithIt) {
    OpenWin(2500, 3);
    session.RunFrames(100);
    EXPECT_TRUE(StarShown(3));
    fern::GameObject* win = Popup("MenuComplete");
    EXPECT_EQ(win->transform()->Find("Firework") != nullptr, true) << "after the last star, fireworks";
    win->SetActive(false);
    // The fireworks object is looked up only after a frame has passed, which gives its removal
    // time to happen.
    session.RunFrames(1);
    EXPECT_EQ(win->transform()->Find("Firework"), nullptr);
    // No frame runs before the check, so the stars must already be hidden when SetActive returns.
    win->SetActive(true);
    EXPECT_FALSE(StarShown(1)) << "hidden again for the next opening";
}

TEST_F(PopupSteps, ThePausePopupPausesWhenOpenAndClosingItResumesThroughWaitAfterClose) {
    session.PressBack();
    ASSERT_TRUE(Shown("MenuPause"));
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(lm().gameStatus(), GameState::Pause);
    EXPECT_EQ(engine.time.timeScale, 0);
    // Closing and resuming are separate steps: CloseMenu leaves the level in WaitAfterClose, and
    // only Play sets Playing and returns the time scale from 0 to 1.
    Controller("MenuPause").CloseMenu();
    EXPECT_EQ(lm().gameStatus(), GameState::WaitAfterClose);
    Controller("MenuPause").Play();
    EXPECT_EQ(lm().gameStatus(), GameState::Playing);
    EXPECT_EQ(engine.time.timeScale, 1);
}

TEST_F(PopupSteps, QuittingFromThePausePopupLosesTheLevel) {
    session.PressBack();
    ASSERT_TRUE(session.Settle());
    Button("MenuPause", "BackToMap");
    EXPECT_EQ(lm().gameStatus(), GameState::GameOver);
    EXPECT_EQ(engine.time.timeScale, 1);
    EXPECT_TRUE(Shown("MenuFailed"));
    EXPECT_FALSE(Shown("MenuPause"));
}

TEST_F(PopupSteps, TheFailurePopupEndsALevelWhoseLimitRanOutWhenItFinishesOpening) {
    lm().Limit = 0;
    Popup("MenuFailed")->SetActive(true);
    // Neither the limit of 0 nor the activation has changed the state yet; GameOver comes only
    // with the end of the opening.
    EXPECT_EQ(lm().gameStatus(), GameState::Playing);
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(lm().gameStatus(), GameState::GameOver);
}

TEST_F(PopupSteps, TheGoalBannerClosesItselfAndTheBoardIsBuiltAfterIt) {
    lm().gameStatus(GameState::PrepareGame);
    AnimationManager& banner = *engine.Find("Level/Canvas/PrePlay")->GetComponent<AnimationManager>();
    EXPECT_TRUE(banner.IsOpening());
    EXPECT_EQ(lm().gameStatus(), GameState::PrepareGame);
    while (banner.IsOpening()) session.RunFrames(1);
    // The end of the opening does two things at once: it starts the closing clip and moves the
    // state to WaitForPopup.
    EXPECT_TRUE(banner.IsClosing());
    EXPECT_EQ(lm().gameStatus(), GameState::WaitForPopup);
    ASSERT_TRUE(session.Settle());
    EXPECT_FALSE(banner.gameObject()->activeSelf());
    EXPECT_EQ(lm().gameStatus(), GameState::Playing);
}

TEST_F(PopupSteps, ClosingThePrePlayPopupRemovesItsGoalIcons) {
    InitScript::Instance->OnLevelClicked(nullptr, {2});
    fern::GameObject* icons = engine.Find("CanvasGlobal/MenuPlay/Image/TargetIngr/TargetIngr");
    // Without icons here, the zero after closing would prove nothing.
    EXPECT_GT(icons->transform()->childCount(), 0);
    Controller("MenuPlay").CloseMenu();
    session.RunFrames(1);
    EXPECT_EQ(icons->transform()->childCount(), 0);
}

}  // namespace
}  // namespace fizz::testing

namespace fizz::testing {
namespace {

TEST_F(PopupSteps, TheShortLivedLabelsHideThemselvesWhenTheirClipEnds) {
    for (const char* path : {"Level/Canvas/NoMoreMatches", "Level/Canvas/Gratz/gratzWordGood",
                             "Level/Canvas/Gratz/gratzWordExcellent"}) {
        SCOPED_TRACE(path);
        fern::GameObject* label = engine.Find(path);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->GetComponent<AnimationManager>(), nullptr);
        EXPECT_TRUE(label->GetComponent<AnimationManager>()->IsLabel());
        label->SetActive(true);
        // The two waits bracket the end of the clip: the label is still up after 1.0 seconds and
        // gone by 1.3.
        session.Wait(1.0);
        EXPECT_TRUE(label->activeSelf()) << "shown while its clip plays";
        session.Wait(0.3);
        EXPECT_FALSE(label->activeSelf());
    }
    EXPECT_EQ(lm().gratzWords.size(), 3u);
    for (const auto& word : lm().gratzWords) EXPECT_TRUE(word.get() != nullptr);
}

}  // namespace
}  // namespace fizz::testing
