/*
 * Checks what LevelManager does when a GameState is written through gameStatus. The tests write
 * one state or a run of them on the scene PlayTest builds, then read back the popups, music,
 * events, preferences and analytics. The fixture has already entered the map and cleared its
 * record, so events holds only what the test itself causes. Entry actions run inside the write, so
 * a check can often follow directly; removals, game time and key presses need frames. Order
 * matters where one state builds on another, as WaitForPopup does on the level PrepareGame has
 * loaded.
 */
#include <gmock/gmock.h>

#include "PlayFixture.h"
#include "game/progress/LoadFirstLevelIfNoProgress.h"

namespace fizz::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(PlayTest, StartUpEntersTheMapWithItsTuneAndFixesTheSwitches) {
    // The switches and the level object are first set to the opposite of what start-up leaves, so
    // each check below sees a real change.
    lm->FacebookEnable = true;
    lm->enableInApps = false;
    level->SetActive(true);
    // Switching the object off and on runs its start-up again.
    lm->gameObject()->SetActive(false);
    lm->gameObject()->SetActive(true);
    EXPECT_EQ(lm->gameStatus(), GameState::Map);
    EXPECT_FALSE(lm->FacebookEnable);
    EXPECT_TRUE(lm->enableInApps);
    EXPECT_FALSE(level->activeSelf());
    EXPECT_EQ(lm->passLevelCounter, 0);
    EXPECT_EQ(LevelManager::THIS, lm);
    EXPECT_EQ(LevelManager::Instance, lm);
    EXPECT_THAT(events, ElementsAre("OnMapState"));
    ASSERT_FALSE(MusicStarted().empty());
    EXPECT_EQ(MusicStarted().back(), "sounds/music_map");
}

TEST_F(PlayTest, StartUpFillsTwoPoolsOfTwentyHiddenEffects) {
    fern::GameObject* go = engine.CreateObject("Board");
    // The object stays inactive while the component is added and its flower template is set.
    // Start-up runs on activation and fills the pool from that template, so the template has to be
    // there first.
    go->SetActive(false);
    auto* other = go->AddComponent<LevelManager>();
    fern::GameObject* flowerTemplate = engine.CreateObject("FlowerTemplate");
    other->flower.object = flowerTemplate;
    go->SetActive(true);
    ASSERT_EQ(other->itemExplPool.size(), 20u);
    ASSERT_EQ(other->flowersPool.size(), 20u);
    for (const auto& pool : {other->itemExplPool, other->flowersPool})
        for (const auto& effect : pool) {
            ASSERT_TRUE(effect);
            EXPECT_FALSE(effect->activeSelf());
        }
    // Filled once: coming back to life keeps the same objects.
    fern::GameObject* first = other->flowersPool.front().get();
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(other->flowersPool.size(), 20u);
    EXPECT_EQ(other->flowersPool.front().get(), first);
}

TEST_F(PlayTest, PreparingALevelSpendsALifeLoadsItAndShowsItsBanner) {
    engine.prefs.SetInt(PrefKeys::kOpenLevel, 5);
    // Leftovers of an earlier level, there to show that preparing resets them.
    lm->Score = 900;
    lm->moveID = 4;
    lm->selectedColor = 2;
    const int lives = InitScript::Lifes;
    lm->gameStatus(GameState::PrepareGame);
    EXPECT_EQ(InitScript::Lifes, lives - 1);
    EXPECT_EQ(lm->currentLevel, 5);
    EXPECT_EQ(lm->target, Target::COLLECT);
    EXPECT_EQ(lm->Score, 0);
    EXPECT_EQ(lm->moveID, 0);
    // With -1 no colour is selected; 0 would not do as the reset value if it is itself a colour
    // index.
    EXPECT_EQ(lm->selectedColor, -1);
    EXPECT_TRUE(level->activeSelf());
    EXPECT_TRUE(level->transform()->Find("Canvas/PrePlay")->gameObject()->activeSelf());
    EXPECT_THAT(events, ElementsAre("OnEnterGame"));
    EXPECT_EQ(MusicStarted().back(), "sounds/music_level");
    EXPECT_EQ(InitScript::DateOfExit, engine.clock.Now().ToLocalText());
}

TEST_F(PlayTest, TheBoostButtonsFollowTheLimitKind) {
    const struct {
        int level;
        bool movesShown;
    } cases[] = {{1, true}, {6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        engine.prefs.SetInt(PrefKeys::kOpenLevel, c.level);
        // The second round writes PrepareGame while the state is already PrepareGame. The entry
        // actions still run, so the two buttons swap when level 6 follows level 1.
        lm->gameStatus(GameState::PrepareGame);
        // Checks the level data first, so a level whose limit kind has changed is reported as that
        // and not as a button error.
        ASSERT_EQ(lm->limitType == LIMIT::MOVES, c.movesShown)
            << "level " << c.level << " has the other limit";
        EXPECT_EQ(movesBoost->activeSelf(), c.movesShown);
        EXPECT_EQ(timeBoost->activeSelf(), !c.movesShown);
    }
}

TEST_F(PlayTest, PreparingALevelForgetsThePreviousLevelsColourGoalsAndBombs) {
    lm->collectItems.fill(CollectItems::Item2);
    lm->TargetBombs = 3;
    // Called directly, without a state write, to test the method's own resets.
    lm->PrepareGame();  // level 1 asks for a score only
    for (CollectItems c : lm->collectItems)
        EXPECT_EQ(c, CollectItems::None);
    EXPECT_EQ(lm->TargetBombs, 0);
}

TEST_F(PlayTest, PreparingALevelHidesTheGoalDisplaysAndStarEffects) {
    std::vector<fern::GameObject*> shown;
    // The list holds the addresses of the manager's fields, so the loop can put a new, visible
    // object into each one and then see it hidden.
    for (auto* slot : {&lm->blocksObject, &lm->ingrObject, &lm->scoreTargetObject, &lm->cageTargetObject,
                       &lm->bombTargetObject, &lm->star1Anim, &lm->star2Anim, &lm->star3Anim}) {
        fern::GameObject* o = engine.CreateObject("Display");
        *slot = o;
        shown.push_back(o);
    }
    lm->gameStatus(GameState::PrepareGame);
    for (fern::GameObject* o : shown)
        EXPECT_FALSE(o->activeSelf());
}

TEST_F(PlayTest, WaitForPopupBuildsTheBoardAndRaisesLevelLoaded) {
    lm->gameStatus(GameState::PrepareGame);
    // Drops OnEnterGame, which PrepareGame raised, so that only the event of the next state is
    // compared.
    events.clear();
    lm->gameStatus(GameState::WaitForPopup);
    EXPECT_THAT(events, ElementsAre("OnLevelLoaded"));
    EXPECT_TRUE(field->activeSelf());
    EXPECT_EQ(lm->GetSquares().size(), static_cast<std::size_t>(lm->maxCols * lm->maxRows));
}

TEST_F(PlayTest, PrepareBoostsWithoutBoughtBoostsStartsPlay) {
    lm->gameStatus(GameState::PrepareBoosts);
    // No frame has run: with no boosts to place, the write itself goes on to Playing.
    EXPECT_EQ(lm->gameStatus(), GameState::Playing);
}

TEST_F(PlayTest, WritingPlayingTwiceStartsTheHintSearchTwice) {
    // Starts from a stopped clock, so the 1 below must come from the write.
    engine.time.timeScale = 0;
    lm->gameStatus(GameState::Playing);
    EXPECT_EQ(engine.time.timeScale, 1);
    EXPECT_EQ(tips->RoutineCount(), 1u);
    lm->gameStatus(GameState::Playing);
    // A repeated write is not ignored, and it does not stop the search already running. Code that
    // sets Playing again therefore adds another routine each time.
    EXPECT_EQ(tips->RoutineCount(), 2u);
}

TEST_F(PlayTest, PauseFreezesTheGameClockAndPlayingRunsItAgain) {
    lm->gameStatus(GameState::Pause);
    EXPECT_EQ(engine.time.timeScale, 0);
    const double before = engine.time.time;
    // Frames go on running during the pause, but at time scale 0 they add nothing to game time, so
    // the two values can be compared exactly.
    runner.Seconds(1);
    EXPECT_EQ(engine.time.time, before);
    lm->gameStatus(GameState::Playing);
    runner.Seconds(1);
    EXPECT_GT(engine.time.time, before);
}

TEST_F(PlayTest, GameOverStopsTheMusicPlaysItsSoundShowsTheFailurePopupAndRaisesLose) {
    // Entering the level starts its tune, which gives GameOver some music to stop.
    lm->gameStatus(GameState::PrepareGame);
    events.clear();
    lm->gameStatus(GameState::GameOver);
    EXPECT_FALSE(music->audioSource->isPlaying());
    EXPECT_EQ(engine.audio.recorder().Count("sounds/gameOver_0"), 1);
    EXPECT_TRUE(Shown("MenuFailed"));
    EXPECT_THAT(events, ElementsAre("OnLose"));
}

TEST_F(PlayTest, WinCountsTheLevelAndRaisesCompleteBeforeItsPopupThenWin) {
    // Starts as true so that the false expected below also proves the handler ran.
    bool popupWhenComplete = true;
    auto token = LevelManager::OnMenuComplete.Connect([&] { popupWhenComplete = Shown("MenuComplete"); });
    lm->gameStatus(GameState::Win);
    // The handler refers to a local variable, so it must be gone from the static signal before the
    // test returns.
    LevelManager::OnMenuComplete.Disconnect(token);
    EXPECT_FALSE(popupWhenComplete);
    EXPECT_TRUE(Shown("MenuComplete"));
    EXPECT_EQ(lm->passLevelCounter, 1);
    EXPECT_THAT(events, ElementsAre("OnMenuComplete", "OnWin"));
}

TEST_F(PlayTest, PreWinAnimationsStopsTheMusicAndPreFailedShowsItsPopup) {
    // Makes sure that the silence checked next is a change.
    ASSERT_TRUE(music->audioSource->isPlaying());
    lm->gameStatus(GameState::PreWinAnimations);
    EXPECT_FALSE(music->audioSource->isPlaying());
    lm->gameStatus(GameState::PreFailed);
    EXPECT_TRUE(Shown("PreFailed"));
}

TEST_F(PlayTest, StatesWithoutEntryActionsChangeNothingButTheState) {
    for (GameState s : {GameState::Highscore, GameState::WaitAfterClose, GameState::BlockedGame,
                        GameState::Tutorial, GameState::PreTutorial, GameState::WaitForPotion,
                        GameState::PreFailedBomb, GameState::RegenLevel}) {
        SCOPED_TRACE(NameOf(s));
        // Taken anew for each state, since the recorder keeps every sound played so far. The
        // states follow one another in the same scene, so a side effect of one would also show in
        // the rounds after it.
        const std::size_t played = engine.audio.recorder().played.size();
        lm->gameStatus(s);
        EXPECT_EQ(lm->gameStatus(), s);
        EXPECT_THAT(events, IsEmpty());
        EXPECT_EQ(engine.audio.recorder().played.size(), played);
        EXPECT_EQ(tips->RoutineCount(), 0u);
        for (fern::Transform* popup : canvas->transform()->children())
            EXPECT_FALSE(popup->gameObject()->activeSelf());
    }
}

TEST_F(PlayTest, ReturningFromTheCompletionPopupDoesNotRaiseMapStateButFromFailureDoes) {
    lm->gameStatus(GameState::Win);
    events.clear();
    // The lowered flag holds back one OnMapState. The write to Map raises it again, so the later
    // return from GameOver is announced as usual.
    lm->triggerOnMapStateDelegate = false;
    lm->gameStatus(GameState::Map);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_TRUE(lm->triggerOnMapStateDelegate);

    lm->gameStatus(GameState::GameOver);
    events.clear();
    lm->gameStatus(GameState::Map);
    EXPECT_THAT(events, ElementsAre("OnMapState"));
}

TEST_F(PlayTest, OpenLevelTestOpensTheStoredLevelStraightFromTheMap) {
    engine.prefs.SetInt(PrefKeys::kOpenLevel, 3);
    // A test level in this key makes the write to Map go straight on to PrepareGame. The key is
    // reset to 0 on the way, so the next visit to the map stays there, and OnMapState is not
    // raised.
    engine.prefs.SetInt(PrefKeys::kOpenLevelTest, 3);
    lm->gameStatus(GameState::Map);
    EXPECT_EQ(lm->gameStatus(), GameState::PrepareGame);
    EXPECT_EQ(lm->currentLevel, 3);
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kOpenLevelTest), 0);
    EXPECT_THAT(events, ElementsAre("OnEnterGame"));
    EXPECT_TRUE(level->activeSelf());
}

TEST_F(PlayTest, TheMapHidesTheBoardAndTheLevelAndShowsItsOwnChildren) {
    lm->gameStatus(GameState::PrepareGame);
    lm->gameStatus(GameState::WaitForPopup);
    runner.Frames(1);
    EXPECT_FALSE(map->transform()->Find("Levels")->gameObject()->activeSelf());
    fern::Transform* character = map->transform()->Find("Character");
    // The character object itself stays active; it disappears through its disabled sprite renderer
    // and its hidden child.
    EXPECT_TRUE(character->gameObject()->activeSelf());
    EXPECT_FALSE(character->gameObject()->GetComponent<fern::SpriteRenderer>()->enabled());
    EXPECT_FALSE(character->GetChild(0)->gameObject()->activeSelf());
    // The board must have children now, or finding none after the return to the map would prove
    // nothing.
    ASSERT_GT(field->transform()->childCount(), 0);

    lm->EnableMap(true);
    // The board's children are counted after a frame, which gives their removal time to finish.
    runner.Frames(1);
    EXPECT_EQ(field->transform()->childCount(), 0);
    EXPECT_FALSE(field->activeSelf());
    EXPECT_FALSE(level->activeSelf());
    EXPECT_TRUE(map->transform()->Find("Levels")->gameObject()->activeSelf());
    EXPECT_TRUE(map->transform()->Find("AvatarManager")->gameObject()->activeSelf());
    EXPECT_TRUE(character->gameObject()->GetComponent<fern::SpriteRenderer>()->enabled());
    EXPECT_TRUE(character->GetChild(0)->gameObject()->activeSelf());
}

TEST_F(PlayTest, TheCameraIsSizedForTheMapAndCentredForTheBoard) {
    fern::Camera* cam = fern::Camera::main(engine);
    // Off centre on both axes, to show which coordinates each view resets.
    cam->transform()->SetPosition(fern::Vector3(3, 7, -10));
    lm->EnableMap(true);
    // 960 / 540 rounds to 1.78: the map shows 36 units of height.
    EXPECT_NEAR(cam->orthographicSize, 18.0f, 1e-4);
    // The map centres only x and keeps the height at 7, while the board view below resets both.
    // The orthographic size is half the visible height, so 36 units give 18.
    EXPECT_FLOAT_EQ(cam->transform()->position().x, 0);
    EXPECT_FLOAT_EQ(cam->transform()->position().y, 7);
    lm->EnableMap(false);
    EXPECT_EQ(cam->transform()->position(), fern::Vector3(0, 0, -10));
}

TEST_F(PlayTest, MenuPlayEventRaisesMenuPlay) {
    lm->MenuPlayEvent();
    EXPECT_THAT(events, ElementsAre("OnMenuPlay"));
}

TEST_F(PlayTest, EventsWithoutSubscribersDoNothing) {
    for (auto& [signal, token] : tokens)
        signal->Disconnect(token);
    // TearDown disconnects whatever is left in this list, so it is emptied to avoid doing that
    // twice.
    tokens.clear();
    // The analytics listener subscribes as well, so it is switched off to leave the signals with
    // no receiver from this scene.
    listener->SetEnabled(false);
    lm->gameStatus(GameState::Win);
    lm->gameStatus(GameState::GameOver);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_TRUE(analytics().Events().empty());
}

TEST_F(PlayTest, AnalyticsGetEnterWinAndLoseWithTheLevelNumber) {
    engine.prefs.SetInt(PrefKeys::kOpenLevel, 4);
    lm->gameStatus(GameState::PrepareGame);
    lm->gameStatus(GameState::WaitForPopup);
    lm->gameStatus(GameState::Playing);
    // Raises OnMenuPlay, which is not passed on. The run also raises OnLevelLoaded and
    // OnMenuComplete, yet only three events are sent.
    lm->MenuPlayEvent();
    lm->gameStatus(GameState::Win);
    lm->gameStatus(GameState::GameOver);
    lm->gameStatus(GameState::Map);
    const auto& sent = analytics().Events();
    ASSERT_EQ(sent.size(), 3u);
    const char* names[] = {"OnEnterGame", "OnWin", "OnLose"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i].name, names[i]);
        // The event's name is also its parameter key, so winning level 4 sends OnWin with OnWin
        // set to "4".
        EXPECT_EQ(sent[i].params, (std::map<std::string, std::string>{{names[i], "4"}}));
    }
}

TEST_F(PlayTest, ADisabledListenerSendsNothing) {
    listener->SetEnabled(false);
    lm->gameStatus(GameState::Win);
    EXPECT_TRUE(analytics().Events().empty());
    listener->SetEnabled(true);
    lm->gameStatus(GameState::Win);
    // One event, not two: the win that happened while the listener was off is not sent later.
    EXPECT_EQ(analytics().Events().size(), 1u);
}

TEST_F(PlayTest, ANewPlayerGoesStraightIntoLevelOne) {
    // A stored level 6 does not count as progress. With no stars saved, the component overwrites
    // it with 1 and enters that level.
    engine.prefs.SetInt(PrefKeys::kOpenLevel, 6);
    engine.CreateObject("FirstLevel")->AddComponent<LoadFirstLevelIfNoProgress>();
    runner.Frames(2);
    EXPECT_EQ(lm->gameStatus(), GameState::PrepareGame);
    EXPECT_EQ(lm->currentLevel, 1);
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kOpenLevel), 1);
    EXPECT_EQ(InitScript::openLevel, 1);
}

TEST_F(PlayTest, APlayerWithProgressStaysOnTheMap) {
    // Stars on level 1 are enough to count as progress, so the component leaves the state alone.
    engine.prefs.SetInt(PrefKeys::LevelStarsKey(1), 2);
    engine.CreateObject("FirstLevel")->AddComponent<LoadFirstLevelIfNoProgress>();
    runner.Frames(2);
    EXPECT_EQ(lm->gameStatus(), GameState::Map);
}

TEST_F(PlayTest, TheBackKeyPausesInPlayAndQuitsOnTheMap) {
    lm->gameStatus(GameState::Playing);
    runner.PressKey(fern::KeyCode::Escape);
    EXPECT_TRUE(Shown("MenuPause"));
    EXPECT_FALSE(engine.quitRequested);
    // Writing Map does not close the pause popup, so it is still up for the next key press and
    // keeps the game from quitting.
    lm->gameStatus(GameState::Map);
    runner.PressKey(fern::KeyCode::Escape);
    EXPECT_FALSE(engine.quitRequested) << "while a popup is up the back key is the popup's";
    // Hidden by hand, so that no popup is left to take the last key press.
    canvas->transform()->Find("MenuPause")->gameObject()->SetActive(false);
    runner.PressKey(fern::KeyCode::Escape);
    EXPECT_TRUE(engine.quitRequested);
}

}  // namespace
}  // namespace fizz::testing
