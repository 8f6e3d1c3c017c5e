/*
 * Adds points through LevelManager::PopupScore and reads the results off the scene: the score and
 * star count, the star effects and sounds, the fill of the bar's cover and the marker positions.
 * The bar is uncovered as points come in, so fillAmount is the part still missing, measured
 * against star3. A derived fixture adds a world-space canvas and a text template, so that the same
 * call also spawns floating numbers to inspect. The last test needs neither and checks the keys
 * under which stars and scores are stored.
 */
#include <gmock/gmock.h>

#include "game/play/ProgressBarScript.h"
#include "game/progress/PrefKeys.h"
#include "tests/hud/HudFixture.h"

namespace fizz::testing {
namespace {

// A level of 1000/2000/3000 with its score bar, three star markers (each with a "reached" look)
// and the three star effects.
class ScoreTest : public HudTest {
protected:
    // The thresholds are set before the bar is activated, because the marker positions checked
    // below are derived from them when the bar is shown.
    void SetUp() override {
        HudTest::SetUp();
        lm->star1 = 1000;
        lm->star2 = 2000;
        lm->star3 = 3000;
        for (int k = 0; k < 3; ++k) {
            fern::GameObject* effect = engine.CreateObject("Star" + std::to_string(k + 1) + "Anim");
            // Hidden at the start, so that an active effect later proves its star was lit.
            effect->SetActive(false);
            effects[k] = effect;
        }
        lm->star1Anim = effects[0];
        lm->star2Anim = effects[1];
        lm->star3Anim = effects[2];

        fern::GameObject* barObject = engine.CreateObject("Bar", canvas->transform());
        // Kept inactive while the script and its markers are put together; activating it at the
        // end lets the script start with its stars list filled.
        barObject->SetActive(false);
        cover = barObject->AddComponent<fern::Image>();
        cover->type = fern::ImageType::Filled;
        bar = barObject->AddComponent<ProgressBarScript>();
        for (int k = 0; k < 3; ++k) {
            fern::GameObject* marker = engine.CreateObject("Marker", barObject->transform());
            // All three start at x 266, so a marker that was placed can be told from one left
            // alone.
            marker->transform()->localPosition = fern::Vector3(266, 12, 0);
            // The tests reach this look as GetChild(0), so it has to stay the marker's first
            // child.
            engine.CreateObject("Reached", marker->transform());
            markers[k] = marker;
            bar->stars.emplace_back(marker);
        }
        barObject->SetActive(true);
    }

    // The count runs on through a test, so a sound that must not repeat shows as an unchanged
    // number.
    int StarSounds() const { return Played("sounds/getStarIngr"); }

    fern::GameObject* effects[3] = {};
    fern::GameObject* markers[3] = {};
    fern::Image* cover = nullptr;
    ProgressBarScript* bar = nullptr;
};

TEST_F(ScoreTest, TwoThousandFiveHundredOfThreeThousandEarnsTwoStarsAndCoversASixthOfTheBar) {
    // 2500 passes 1000 and 2000 but not 3000, which gives two stars.
    lm->PopupScore(2500, {}, 0);
    EXPECT_EQ(lm->Score, 2500);
    EXPECT_EQ(lm->stars, 2);
    EXPECT_NEAR(cover->fillAmount, 1.0f - 2500.0f / 3000.0f, 1e-5f);
    EXPECT_TRUE(effects[0]->activeSelf());
    EXPECT_TRUE(effects[1]->activeSelf());
    EXPECT_FALSE(effects[2]->activeSelf());
    EXPECT_EQ(StarSounds(), 2);
}

// The percentage is cut to a whole number and then mapped to x as percent * 5.32 - 266. 1000 of
// 3000 is 33.3, so 33 * 5.32 - 266 = -90.44; 2000 of 3000 is 66.6, so 66 * 5.32 - 266 = 85.12.
TEST_F(ScoreTest, MarkersSitAtTheWholePercentOfTheirThresholds) {
    // The bar was shown with the level's thresholds already read.
    EXPECT_NEAR(markers[0]->transform()->localPosition.x, -90.44f, 1e-3f);
    EXPECT_NEAR(markers[1]->transform()->localPosition.x, 85.12f, 1e-3f);
    EXPECT_FLOAT_EQ(markers[2]->transform()->localPosition.x, 266.0f) << "the third marker keeps its place";
    for (fern::GameObject* m : markers) {
        // Placement changes x and leaves the height alone.
        EXPECT_FLOAT_EQ(m->transform()->localPosition.y, 12.0f);
        EXPECT_FALSE(m->transform()->GetChild(0)->gameObject()->activeSelf());
    }
}

TEST_F(ScoreTest, MarkersMoveWhenTheNextLevelsBoardIsBuilt) {
    // The level panel is shown before the level file is read.
    lm->star1 = 500;
    // Against the new top of 2000 the first two thresholds are 25 and 75 percent, which puts the
    // markers at -133 and 133.
    lm->star2 = 1500;
    lm->star3 = 2000;
    // The bar is already active here, so the markers can move only if it reacts to this event.
    LevelManager::OnLevelLoaded.Emit();
    EXPECT_NEAR(markers[0]->transform()->localPosition.x, 25 * 5.32f - 266, 1e-3f);
    EXPECT_NEAR(markers[1]->transform()->localPosition.x, 75 * 5.32f - 266, 1e-3f);
}

TEST_F(ScoreTest, AJumpPastEveryThresholdLightsEachStarOnceWithItsSound) {
    // 100 points short of the first threshold.
    lm->PopupScore(900, {}, 0);
    EXPECT_EQ(lm->stars, 0);
    EXPECT_EQ(StarSounds(), 0);
    // 900 + 2200 = 3100 crosses all three thresholds in one call, so the star check cannot stop
    // after the first one it finds.
    lm->PopupScore(2200, {}, 0);
    EXPECT_EQ(lm->stars, 3);
    for (fern::GameObject* e : effects)
        EXPECT_TRUE(e->activeSelf());
    EXPECT_EQ(StarSounds(), 3);
    // The plain formula would give 1 - 3100 / 3000, just below zero; the fill is held at 0.
    EXPECT_FLOAT_EQ(cover->fillAmount, 0.0f) << "past the third star the bar is fully uncovered";
    lm->PopupScore(10, {}, 0);
    EXPECT_EQ(StarSounds(), 3) << "a lit star is not sounded again";
}

TEST_F(ScoreTest, StarsNeverFallWithinALevel) {
    lm->PopupScore(2100, {}, 0);
    lm->Score = 0;  // the score is reset by the next level's preparation only; stars keep their count
    // Called by hand because writing Score directly does not go through PopupScore.
    lm->CheckStars();
    EXPECT_EQ(lm->stars, 2);
}

// The cover is 1 minus the bar's value, with the value held between 0 and 1: 0.9 + 0.5 ends at a
// fill of 0, and 0.2 - 0.5 at a fill of 1.
TEST_F(ScoreTest, BarFillFollowsAddValueAndReportsFullOnce) {
    struct Case {
        float start, add, fill;
    };
    for (const Case c : {Case{0.0f, 0.25f, 0.75f}, Case{0.5f, 0.25f, 0.25f}, Case{0.9f, 0.5f, 0.0f},
                         Case{0.2f, -0.5f, 1.0f}}) {
        SCOPED_TRACE(c.start);
        // Sets an absolute value, so no row depends on the one before it.
        bar->UpdateDisplay(c.start);
        bar->AddValue(c.add);
        EXPECT_NEAR(cover->fillAmount, c.fill, 1e-5f);
    }
    bar->UpdateDisplay(0.3f);
    EXPECT_FALSE(bar->IsFull());
    bar->UpdateDisplay(1.2f);
    // IsFull changes the bar when it answers true: the fill goes back to 1, and the next call
    // answers false. The order of these three checks therefore matters.
    EXPECT_TRUE(bar->IsFull());
    EXPECT_FLOAT_EQ(cover->fillAmount, 1.0f) << "a full bar starts again";
    EXPECT_FALSE(bar->IsFull());
}

TEST_F(ScoreTest, ResetBarCoversTheWholeBar) {
    // Half of 3000 leaves the cover at 0.5, so the 1 below can come only from the reset.
    lm->PopupScore(1500, {}, 0);
    bar->ResetBar();
    EXPECT_FLOAT_EQ(cover->fillAmount, 1.0f);
}

// ---- score numbers ----

class ScoreNumberTest : public ScoreTest {
protected:
    void SetUp() override {
        ScoreTest::SetUp();
        scoreCanvas = engine.CreateObject("CanvasScore");
        scoreCanvas->AddComponent<fern::Canvas>()->renderMode = fern::RenderMode::WorldSpace;
        fern::GameObject* tmpl = engine.CreateObject("PopupScoreTemplate");
        // The template lives outside scoreCanvas, so the canvas's child count covers just the
        // spawned numbers.
        tmpl->SetActive(false);
        fern::Text* t = tmpl->AddComponent<fern::Text>();
        t->color = templateColor;
        t->outlineColor = templateOutline;
        lm->popupScore.object = tmpl;
        // Two entries in each list make 0 and 1 the valid colour indexes; each outline is the
        // half-bright form of its fill.
        lm->scoresColors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
        lm->scoresColorsOutline = {{0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}};
    }
    // The newest number is the last child. Gives null when the canvas is empty, so callers assert
    // before reading it.
    fern::Text* LastNumber() const {
        const int n = scoreCanvas->transform()->childCount();
        return n ? scoreCanvas->transform()->GetChild(n - 1)->gameObject()->GetComponent<fern::Text>()
                 : nullptr;
    }
    fern::GameObject* scoreCanvas = nullptr;
    const fern::Color templateColor{1, 1, 1, 1};
    const fern::Color templateOutline{0.2f, 0.2f, 0.2f, 1};
};

TEST_F(ScoreNumberTest, NumberTakesTheColoursOfItsPieceColour) {
    lm->PopupScore(10, fern::Vector3(1.5f, -2, 0), 1);
    fern::Text* number = LastNumber();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->text, "10");
    EXPECT_EQ(number->color, (fern::Color{0, 1, 0, 1}));
    EXPECT_EQ(number->outlineColor, (fern::Color{0, 0.5f, 0, 1}));
    EXPECT_NEAR(number->transform()->position().x, 1.5f, 1e-4f);
    EXPECT_NEAR(number->transform()->position().y, -2.0f, 1e-4f);
    EXPECT_NEAR(number->transform()->localScale.x, 1 / 1.5f, 1e-5f);
}

TEST_F(ScoreNumberTest, ColourIndexPastTheListKeepsTheTemplatesColours) {
    // 2 is the first index past the two entries and -1 lies below the list; neither may be used to
    // read it.
    for (int color : {2, 555, 1000, -1}) {
        SCOPED_TRACE(color);
        lm->PopupScore(100, {}, color);
        fern::Text* number = LastNumber();
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->text, "100");
        EXPECT_EQ(number->color, templateColor);
        EXPECT_EQ(number->outlineColor, templateOutline);
    }
}

TEST_F(ScoreNumberTest, NumberGoesAfterOnePointFourSeconds) {
    lm->PopupScore(10, {}, 0);
    // 1.3 seconds is just short of the lifetime, and the further 0.2 brings the total to 1.5, just
    // past it.
    runner.Seconds(1.3);
    EXPECT_EQ(scoreCanvas->transform()->childCount(), 1);
    runner.Seconds(0.2);
    EXPECT_EQ(scoreCanvas->transform()->childCount(), 0);
}

TEST_F(ScoreNumberTest, HiddenNumbersStillCountThePoints) {
    lm->showPopupScores = false;
    lm->PopupScore(40, {}, 0);
    EXPECT_EQ(lm->Score, 40);
    EXPECT_EQ(scoreCanvas->transform()->childCount(), 0);
}

// ---- the store's keys ----

TEST_F(HudTest, StarKeysPadTheLevelToThreeDigits) {
    // The width of three is a minimum: 7 becomes 007, while 1234 keeps its four digits.
    EXPECT_EQ(InitScript::GetLevelKey(7), "Level.007.StarsCount");
    EXPECT_EQ(InitScript::GetLevelKey(1234), "Level.1234.StarsCount");
    EXPECT_EQ(PrefKeys::ScoreKey(1234), "Score1234");
    store->SaveLevelStarsCount(7, 2);
    EXPECT_EQ(engine.prefs.GetInt("Level.007.StarsCount"), 2);
    EXPECT_TRUE(runner.LogContains("Stars count 2 of level 7 saved."));
}

}  // namespace
}  // namespace fizz::testing
