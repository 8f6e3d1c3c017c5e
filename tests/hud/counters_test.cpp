/*
 * Checks the small labels and pictures of the HUD by putting values straight into the level
 * manager, the prefs or the gem and life store, then reading what the label shows. Some labels are
 * written at the moment they are shown, some a frame later, and some follow their value while
 * visible; the tests pin down which by running a frame, or none, before they read. The limit label
 * gets the closest look, as it also changes colour and scale and plays sounds.
 */
#include "game/progress/PrefKeys.h"
#include "game/ui/BestScoreCounter.h"
#include "game/ui/GemsCounter.h"
#include "game/ui/LabelKeepPlayCounter.h"
#include "game/ui/LevelCounter.h"
#include "game/ui/LifesCounter.h"
#include "game/ui/LimitCounter.h"
#include "game/ui/MovesTime.h"
#include "game/ui/PriceKeepPlayCounter.h"
#include "game/ui/ScoreCounter.h"
#include "game/ui/TargetDescription1Counter.h"
#include "tests/hud/HudFixture.h"

namespace fizz::testing {
namespace {

constexpr fern::Color kRed{1, 0, 0, 1};

// The limit is set by hand here, so these tests choose the number shown and the runner only
// supplies the passing time.
class LimitCounterTest : public HudTest {
protected:
    // The label picks up a new limit during a frame, so one is run before the caller reads it.
    void Show(int limit) {
        lm->Limit = limit;
        runner.Frames(1);
    }
    const fern::Color normal = fern::Color{0.8392157f, 0, 0.76862746f, 1};
};

// Red starts at 5 itself, not below it. The alert sounds on entering the red range and stays
// silent at 4; going up to 10 arms it again, so the second drop to 5 brings the count of alerts to
// 2.
TEST_F(LimitCounterTest, MovesTurnRedAtFiveWithOneAlertAndRecoverAfterAContinue) {
    lm->limitType = LIMIT::MOVES;
    lm->Limit = 6;
    Label<LimitCounter>();
    runner.Frames(1);
    EXPECT_EQ(label->text, "6");
    EXPECT_EQ(label->color, normal);
    EXPECT_EQ(Played("sounds/alert"), 0);

    Show(5);
    EXPECT_EQ(label->text, "5");
    EXPECT_EQ(label->color, kRed);
    EXPECT_EQ(Played("sounds/alert"), 1);

    Show(4);
    EXPECT_EQ(label->text, "4");
    EXPECT_EQ(label->color, kRed);
    EXPECT_EQ(Played("sounds/alert"), 1) << "the alert plays once per run of low moves";

    Show(10);  // a continue after the loss
    EXPECT_EQ(label->text, "10");
    EXPECT_EQ(label->color, normal);

    Show(5);
    EXPECT_EQ(label->color, kRed);
    EXPECT_EQ(Played("sounds/alert"), 2);
}

// 75 seconds split into 1 minute and 15 seconds, both padded to two digits: "01:15".
TEST_F(LimitCounterTest, ClockShowsMinutesAndSecondsAtItsOwnScale) {
    lm->limitType = LIMIT::TIME;
    lm->GameStatus = GameState::Playing;
    lm->Limit = 75;
    Label<LimitCounter>();
    runner.Frames(1);
    EXPECT_EQ(label->text, "01:15");
    EXPECT_EQ(label->color, normal);
    EXPECT_EQ(label->transform()->localScale, fern::Vector3(0.35f, 0.35f, 0.35f));
    Show(9);
    EXPECT_EQ(label->text, "00:09");
    Show(600);
    EXPECT_EQ(label->text, "10:00");
}

// Two rules act together: the colour depends on the limit alone while playing, the sound also on
// the time since it last played. After the first sound, 20 seconds are too few; 11 more make 31,
// which passes the 30 second gap.
TEST_F(LimitCounterTest, ClockTurnsRedAtThirtySecondsWithATimeOutAtMostEveryThirtySeconds) {
    lm->limitType = LIMIT::TIME;
    lm->GameStatus = GameState::Playing;
    lm->Limit = 31;
    Label<LimitCounter>();
    runner.Frames(1);
    EXPECT_EQ(label->color, normal);
    EXPECT_EQ(Played("sounds/timeOut"), 0);

    Show(30);
    EXPECT_EQ(label->text, "00:30");
    EXPECT_EQ(label->color, kRed);
    EXPECT_EQ(Played("sounds/timeOut"), 1) << "even in the first 30 s after start-up";

    runner.Seconds(20);
    Show(10);
    EXPECT_EQ(label->color, kRed);
    EXPECT_EQ(Played("sounds/timeOut"), 1) << "20 s later is too soon";
    runner.Seconds(11);
    Show(9);
    EXPECT_EQ(Played("sounds/timeOut"), 2);
}

// Red needs both a low limit and the Playing state. The text keeps following the limit during the
// pause, and the colour returns without the limit having to change.
TEST_F(LimitCounterTest, ClockKeepsItsNormalColourDuringAPause) {
    lm->limitType = LIMIT::TIME;
    lm->GameStatus = GameState::Playing;
    lm->Limit = 20;
    Label<LimitCounter>();
    runner.Frames(1);
    EXPECT_EQ(label->color, kRed);

    lm->GameStatus = GameState::Pause;
    runner.Frames(1);
    EXPECT_EQ(label->color, normal) << "the pause shows the clock calm";
    Show(15);
    EXPECT_EQ(label->text, "00:15");
    EXPECT_EQ(label->color, normal);

    lm->GameStatus = GameState::Playing;
    runner.Frames(1);
    EXPECT_EQ(label->color, kRed);
}

TEST_F(LimitCounterTest, MovesAfterATimeLevelShowAtTheLabelsOwnScale) {
    lm->limitType = LIMIT::TIME;
    lm->Limit = 60;
    LimitCounter* counter = Label<LimitCounter>();
    label->transform()->localScale = fern::Vector3(0.6f, 0.6f, 0.6f);
    // This first label was already awake when its scale was changed, so it can't show what is
    // wanted and is switched off. The second is built by hand because Label shows its object
    // before a scale could be set.
    counter->gameObject()->SetActive(false);
    // The scale the label wakes with is its designed one; set it before waking.
    fern::GameObject* go = engine.CreateObject("Moves", canvas->transform());
    go->SetActive(false);
    fern::Text* text = go->AddComponent<fern::Text>();
    text->transform()->localScale = fern::Vector3(0.6f, 0.6f, 0.6f);
    go->AddComponent<LimitCounter>();
    go->SetActive(true);
    runner.Frames(1);
    EXPECT_EQ(text->transform()->localScale, fern::Vector3(0.35f, 0.35f, 0.35f));
    // The same label has to change back from the clock's 0.35 to the 0.6 it woke with, not merely
    // leave its scale alone.
    lm->limitType = LIMIT::MOVES;
    lm->Limit = 12;
    runner.Frames(1);
    EXPECT_EQ(text->text, "12");
    EXPECT_EQ(text->transform()->localScale, fern::Vector3(0.6f, 0.6f, 0.6f));
}

TEST_F(HudTest, ScoreLabelRewritesOnlyWhenTheScoreChanges) {
    lm->Score = 120;
    Label<ScoreCounter>();
    EXPECT_EQ(label->text, "120") << "written at once when shown";
    // A text that the counter would never write itself: if it survives two frames, nothing was
    // written in between.
    label->text = "scribbled";
    runner.Frames(2);
    EXPECT_EQ(label->text, "scribbled") << "an unchanged score is not written again";
    lm->Score = 130;
    runner.Frames(1);
    EXPECT_EQ(label->text, "130");
}

TEST_F(HudTest, BestScoreLabelReadsZeroWithoutAStoredScore) {
    engine.prefs.SetInt(PrefKeys::kOpenLevel, 12);
    Label<BestScoreCounter>();
    EXPECT_EQ(label->text, "Best score:0");

    engine.prefs.SetInt(PrefKeys::ScoreKey(12), 4350);
    // The stored score is read when the label is shown, so hiding and showing it makes it read
    // again.
    label->gameObject()->SetActive(false);
    label->gameObject()->SetActive(true);
    EXPECT_EQ(label->text, "Best score:4350");
}

TEST_F(HudTest, LevelLabelShowsTheLevelToBePlayed) {
    engine.prefs.SetInt(PrefKeys::kOpenLevel, 57);
    Label<LevelCounter>();
    EXPECT_EQ(label->text, "57");
}

TEST_F(HudTest, GemsLabelFollowsTheBalance) {
    store->SetGems(20);
    Label<GemsCounter>();
    runner.Frames(1);
    EXPECT_EQ(label->text, "20");
    store->SpendGems(12);
    runner.Frames(1);
    EXPECT_EQ(label->text, "8");
}

// The surplus is cut from the stored lives as well as from the label. If 9 had stayed in the
// store, spending one would leave 8 and the label would still read 5, not 4. Adding 3 to 4 is held
// at the cap in the same way.
TEST_F(HudTest, LivesLabelNeverShowsMoreThanTheCap) {
    store->CapOfLife = 5;
    InitScript::Lifes = 9;
    Label<LifesCounter>();
    runner.Frames(1);
    EXPECT_EQ(label->text, "5");
    EXPECT_EQ(InitScript::Lifes, 5);
    store->SpendLife(1);
    runner.Frames(1);
    EXPECT_EQ(label->text, "4");
    store->AddLife(3);
    runner.Frames(1);
    EXPECT_EQ(label->text, "5");
}

}  // namespace
}  // namespace fizz::testing

namespace fizz::testing {
namespace {

// Each call to Label points the label member at the newest one, so every check reads the text made
// just before it. No frame is run: the texts are written on showing, which is why the limit kind
// is changed before the third label is made.
TEST_F(HudTest, ContinueOfferShowsItsPriceAndWhatItGives) {
    lm->FailedCost = 12;
    lm->ExtraFailedMoves = 5;
    lm->ExtraFailedSecs = 30;
    lm->limitType = LIMIT::MOVES;
    Label<PriceKeepPlayCounter>("Price");
    EXPECT_EQ(label->text, "12");
    Label<LabelKeepPlayCounter>("Moves");
    EXPECT_EQ(label->text, "GET + 5 moves");
    lm->limitType = LIMIT::TIME;
    Label<LabelKeepPlayCounter>("Secs");
    EXPECT_EQ(label->text, "GET + 30 secs");
}

}  // namespace
}  // namespace fizz::testing

namespace fizz::testing {
namespace {

// Descriptions are picked by the target's position in the list, from blocks at 1 to score at 6. In
// the score text, %n becomes the points of the star asked for, here star2's 2400, and %s the
// number of stars. For one star the word loses its plural: "1 star".
TEST_F(HudTest, GoalDescriptionIsWrittenOneFrameAfterShowingWithTheScoreFilledIn) {
    lm->targetDiscriptions = {"",
                              "Clear every block",
                              "Bring the acorns down",
                              "Gather the pieces shown",
                              "Free every caged piece",
                              "Defuse every bomb",
                              "Score %n points to earn %s stars"};
    lm->target = Target::SCORE;
    lm->star2 = 2400;
    lm->starsTargetCount = CollectStars::STARS_2;
    Label<TargetDescription1Counter>();
    EXPECT_EQ(label->text, "?") << "the level is loaded by the next frame";
    runner.Frames(1);
    EXPECT_EQ(label->text, "Score 2400 points to earn 2 stars");

    struct Stars {
        int stars;
        const char* text;
    };
    for (const Stars c : {Stars{1, "Score 900 points to earn 1 star"}, Stars{3, "Score 900 points to earn 3 stars"}})
        EXPECT_EQ(TargetDescription1Counter::Describe(lm->targetDiscriptions, Target::SCORE, 900, c.stars), c.text);

    struct Case {
        Target target;
        const char* text;
    };
    for (const Case c :
         {Case{Target::BLOCKS, "Clear every block"}, Case{Target::COLLECT, "Bring the acorns down"},
          Case{Target::ITEMS, "Gather the pieces shown"}, Case{Target::CAGES, "Free every caged piece"},
          Case{Target::BOMBS, "Defuse every bomb"}})
        EXPECT_EQ(TargetDescription1Counter::Describe(lm->targetDiscriptions, c.target, 0, 0), c.text);
    // The list has one entry and the bombs text would be the sixth, so the lookup must notice the
    // short list and give an empty text.
    EXPECT_EQ(TargetDescription1Counter::Describe({"only one"}, Target::BOMBS, 0, 0), "")
        << "a missing description leaves the label empty";
}

TEST_F(HudTest, LimitPictureFollowsTheLimitKindOneFrameAfterShowing) {
    fern::SpriteRef moves = engine.resources.LoadSprite("sprites/ui/star");
    fern::SpriteRef time = engine.resources.LoadSprite("sprites/ui/gem");
    ASSERT_NE(moves, nullptr);
    lm->limitType = LIMIT::TIME;
    fern::GameObject* go = engine.CreateObject("LimitPicture", canvas->transform());
    // Kept inactive until its two pictures are in place, so that it first wakes complete. They are
    // listed with moves first and time second.
    go->SetActive(false);
    fern::Image* image = go->AddComponent<fern::Image>();
    go->AddComponent<MovesTime>()->sprites = {moves, time};
    go->SetActive(true);
    EXPECT_EQ(image->sprite, nullptr);
    runner.Frames(1);
    EXPECT_EQ(image->sprite, time);
    lm->limitType = LIMIT::MOVES;
    // The picture is chosen once after each showing, so a new limit kind only counts when the
    // object is hidden and shown again.
    go->SetActive(false);
    go->SetActive(true);
    runner.Frames(1);
    EXPECT_EQ(image->sprite, moves);
}

}  // namespace
}  // namespace fizz::testing
