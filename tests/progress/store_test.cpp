/*
 * These tests check the player store, InitScript: lives, gems, boosts, stars, sound switches and
 * the state written when the app is left. The store keeps working values in static fields and
 * copies them to the preference store, so the tests compare both. MakeStore creates it and can
 * take a function that sets its fields before it starts. Where saving matters, the preferences are
 * opened on a temporary folder and read back through a second PlayerPrefs, which sees only what
 * reached the disk.
 */
#include <gmock/gmock.h>

#include "ProgressFixture.h"

namespace fizz::testing {
namespace {

using ::testing::HasSubstr;

TEST_F(ProgressTest, FirstRunGivesFullLivesGemsAndSwitchesOnce) {
    MakeStore();
    EXPECT_EQ(InitScript::Lifes, 5);
    EXPECT_EQ(InitScript::Gems, 20);
    EXPECT_EQ(prefs().GetInt(PrefKeys::kLifes), 5);
    EXPECT_EQ(prefs().GetInt(PrefKeys::kGems), 20);
    EXPECT_EQ(prefs().GetInt(PrefKeys::kMusic), 1);
    EXPECT_EQ(prefs().GetInt(PrefKeys::kSound), 1);
    // This key records that the first run has happened, so the starting gifts are not given a
    // second time.
    EXPECT_EQ(prefs().GetInt(PrefKeys::kLauched), 1);
}

TEST_F(ProgressTest, SecondRunReadsStoredValuesAndGivesNothingAgain) {
    InitScript* first = MakeStore();
    first->SpendGems(13);
    first->SpendLife(2);
    engine().Destroy(first->gameObject());
    runner.Frames(1);

    // FirstGems is set to 99 so that a second gift would show. The counts must instead come from
    // the first run: 20 - 13 = 7 gems and 5 - 2 = 3 lives.
    InitScript* second = MakeStore([](InitScript& s) { s.FirstGems = 99; });
    EXPECT_EQ(InitScript::Instance, second);
    EXPECT_EQ(InitScript::Gems, 7);
    EXPECT_EQ(InitScript::Lifes, 3);
}

TEST_F(ProgressTest, FirstRunUsesTheCapAndFirstGemsSetWithTheScene) {
    // The function sets the fields before the store starts, so the first run hands out 3 lives and
    // 50 gems in place of 5 and 20.
    MakeStore([](InitScript& s) {
        s.CapOfLife = 3;
        s.FirstGems = 50;
    });
    EXPECT_EQ(InitScript::Lifes, 3);
    EXPECT_EQ(InitScript::Gems, 50);
}

TEST_F(ProgressTest, EveryGemLifeAndBoostChangeIsOnDiskAtOnce) {
    TempDir dir;
    // The folder is opened before the store is made, so that the first-run values are written to
    // it too.
    ASSERT_TRUE(prefs().Open(dir.path, &engine().log).ok());
    InitScript* store = MakeStore();
    // Opens the same folder with a fresh PlayerPrefs each time, so a value still only in memory
    // would not be found.
    auto onDisk = [&] {
        fern::PlayerPrefs reread;
        EXPECT_TRUE(reread.Open(dir.path, nullptr).ok());
        return reread;
    };
    store->AddGems(5);
    EXPECT_EQ(onDisk().GetInt(PrefKeys::kGems), 25);
    store->SpendLife(1);
    EXPECT_EQ(onDisk().GetInt(PrefKeys::kLifes), 4);
    store->AddBoost(BoostType::Bomb, 2);
    EXPECT_EQ(onDisk().GetInt("Bomb"), 2);
    // SetGems replaces the count, so the 25 from before becomes 3 and not 28.
    store->SetGems(3);
    EXPECT_EQ(onDisk().GetInt(PrefKeys::kGems), 3);
    // SpendBoost takes one piece, which leaves 1 of the 2 added above.
    store->SpendBoost(BoostType::Bomb);
    EXPECT_EQ(onDisk().GetInt("Bomb"), 1);
}

TEST_F(ProgressTest, StarsAreWrittenWithoutSaving) {
    TempDir dir;
    ASSERT_TRUE(prefs().Open(dir.path, &engine().log).ok());
    InitScript* store = MakeStore();
    store->SaveLevelStarsCount(7, 2);
    EXPECT_EQ(prefs().GetInt("Level.007.StarsCount"), 2);
    EXPECT_TRUE(runner.LogContains("Stars count 2 of level 7 saved."));
    fern::PlayerPrefs reread;
    ASSERT_TRUE(reread.Open(dir.path, nullptr).ok());
    // The stars are in the open preferences but not yet in the folder. They reach the disk only
    // with a later save, unlike gems, lives and boosts.
    EXPECT_FALSE(reread.HasKey("Level.007.StarsCount"));
}

TEST_F(ProgressTest, LivesNeverPassTheCap) {
    InitScript* store = MakeStore();
    store->SpendLife(2);
    // 5 - 2 leaves 3 lives, and adding 10 stops at the cap of 5 and does not reach 13.
    store->AddLife(10);
    EXPECT_EQ(InitScript::Lifes, 5);
    EXPECT_EQ(prefs().GetInt(PrefKeys::kLifes), 5);

    // A stored value above the cap is corrected when read through GetLife, and only then.
    store->lifes(8);
    EXPECT_EQ(prefs().GetInt(PrefKeys::kLifes), 5);
    EXPECT_EQ(store->GetLife(), 5);
    EXPECT_EQ(InitScript::Lifes, 5);
}

TEST_F(ProgressTest, SpendingALifeIsRefusedBelowOne) {
    InitScript* store = MakeStore();
    store->lifes(0);
    // With no life left the call changes nothing, so the count stays at 0 and does not become -1.
    store->SpendLife(1);
    EXPECT_EQ(InitScript::Lifes, 0);
    store->lifes(1);
    store->SpendLife(1);
    EXPECT_EQ(InitScript::Lifes, 0);
    store->RestoreLifes();
    EXPECT_EQ(InitScript::Lifes, 5);
}

TEST_F(ProgressTest, BuyingABoostPackReplacesTheStockWhileAddingIncreasesIt) {
    InitScript* store = MakeStore();
    store->SetBoost(BoostType::Stripes, 2);
    // Buying sets the stock to the pack's size: 2 owned and 3 bought leaves 3. AddBoost below adds
    // instead, so 2 and 3 make 5.
    store->BuyBoost(BoostType::Stripes, 15, 3);
    EXPECT_EQ(store->GetBoost(BoostType::Stripes), 3);

    store->SetBoost(BoostType::ExtraMoves, 2);
    store->AddBoost(BoostType::ExtraMoves, 3);
    EXPECT_EQ(store->GetBoost(BoostType::ExtraMoves), 5);
    EXPECT_EQ(prefs().GetInt("ExtraMoves"), 5);
}

TEST_F(ProgressTest, SpendingGemsDoesNotCheckTheBalance) {
    InitScript* store = MakeStore();
    store->SpendGems(25);
    // 20 - 25 gives -5, so a caller has to compare the price with the balance before spending.
    EXPECT_EQ(InitScript::Gems, -5);
}

// Boost counts are stored under these exact strings. Changing one would lose sight of the boosts a
// player already has.
TEST(PrefKeysTest, KeysOfEveryBoostAreTheBoostNames) {
    const std::pair<BoostType, const char*> cases[] = {
        {BoostType::ExtraMoves, "ExtraMoves"},
        {BoostType::Stripes, "Stripes"},
        {BoostType::ExtraTime, "ExtraTime"},
        {BoostType::Bomb, "Bomb"},
        {BoostType::Colorful_bomb, "Colorful_bomb"},
        {BoostType::Shovel, "Shovel"},
        {BoostType::Energy, "Energy"},
    };
    for (const auto& [type, key] : cases)
        EXPECT_EQ(PrefKeys::BoostKey(type), key);
}

// The padding is a minimum width, not a limit: 7 becomes 007, while 1234 keeps its four digits.
// Both functions must give the same key, or stars written through one would not be found through
// the other. Score keys are not padded.
TEST(PrefKeysTest, StarKeysPadLevelNumbersToThreeDigits) {
    const std::pair<int, const char*> cases[] = {
        {7, "Level.007.StarsCount"},   {1, "Level.001.StarsCount"},     {57, "Level.057.StarsCount"},
        {100, "Level.100.StarsCount"}, {1234, "Level.1234.StarsCount"},
    };
    for (const auto& [level, key] : cases) {
        EXPECT_EQ(InitScript::GetLevelKey(level), key);
        EXPECT_EQ(PrefKeys::LevelStarsKey(level), key);
    }
    EXPECT_EQ(PrefKeys::ScoreKey(7), "Score7");
    EXPECT_EQ(PrefKeys::ScoreKey(1234), "Score1234");
}

TEST_F(ProgressTest, GoingToTheBackgroundWritesTheExitStateAndSaves) {
    TempDir dir;
    ASSERT_TRUE(prefs().Open(dir.path, &engine().log).ok());
    MakeStore();
    // Only the static fields are set here, so the values found on disk below must have been
    // written by the pause.
    InitScript::RestLifeTimer = 300;
    InitScript::Lifes = 2;
    engine().SetApplicationPaused(true);

    fern::PlayerPrefs reread;
    // Reading through a second PlayerPrefs proves that the exit state was saved and not just set
    // in memory.
    ASSERT_TRUE(reread.Open(dir.path, nullptr).ok());
    EXPECT_FLOAT_EQ(reread.GetFloat(PrefKeys::kRestLifeTimer), 300);
    EXPECT_EQ(reread.GetInt(PrefKeys::kLifes), 2);
    EXPECT_EQ(reread.GetString(PrefKeys::kDateOfExit), engine().clock.Now().ToLocalText());
    EXPECT_EQ(InitScript::DateOfExit, engine().clock.Now().ToLocalText());
}

// Which app events write the exit state, and whether a timer at 0 is written too.
struct ExitCase {
    const char* what;
    // Triggers the event, either on the engine or on the store itself.
    std::function<void(fern::Engine&, InitScript&)> act;
    // If false, a timer at 0 leaves the stored timer as it was.
    bool writesZeroTimer;
};

TEST_F(ProgressTest, FocusLossQuitAndDisableWriteTheExitStateLikeTheBackground) {
    const ExitCase cases[] = {
        {"pause", [](fern::Engine& e, InitScript&) { e.SetApplicationPaused(true); }, false},
        {"focus lost", [](fern::Engine& e, InitScript&) { e.SetApplicationFocus(false); }, false},
        {"quit", [](fern::Engine& e, InitScript&) { e.Quit(); }, false},
        {"disable", [](fern::Engine&, InitScript& s) { s.SetEnabled(false); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the preferences so that each case begins as a first run, with nothing left from
        // the case before.
        prefs().DeleteAll();
        InitScript* store = MakeStore();
        // 77 is a marker value: it stays if the timer is left alone and turns to 0 if a zero is
        // written. Of the four cases only disabling writes the zero.
        prefs().SetFloat(PrefKeys::kRestLifeTimer, 77);
        prefs().DeleteKey(PrefKeys::kDateOfExit);
        InitScript::RestLifeTimer = 0;
        InitScript::Lifes = 3;
        // Moves the clock past the time of the store's start, so the exit date must be taken at
        // the event. 61 seconds would change even a text without seconds.
        engine().clock.Advance(fern::TimeSpan::FromSeconds(61));
        c.act(engine(), *store);
        EXPECT_EQ(prefs().GetInt(PrefKeys::kLifes), 3);
        EXPECT_EQ(prefs().GetString(PrefKeys::kDateOfExit), engine().clock.Now().ToLocalText());
        EXPECT_FLOAT_EQ(prefs().GetFloat(PrefKeys::kRestLifeTimer), c.writesZeroTimer ? 0.0f : 77.0f);
        // The store is removed before the next case makes its own, so that two stores do not
        // answer the same event.
        engine().Destroy(store->gameObject());
        runner.Frames(1);
    }
}

TEST_F(ProgressTest, TheRatePopupIsFoundUnderTheGlobalCanvasAndHidden) {
    // The popup must exist before the store is made, since the store looks for it and hides it
    // when it starts.
    fern::GameObject* canvas = engine().CreateObject("CanvasGlobal");
    fern::GameObject* rate = engine().CreateObject("Rate", canvas->transform());
    InitScript* store = MakeStore();
    EXPECT_EQ(store->rate.get(), rate);
    EXPECT_FALSE(rate->activeSelf());
    store->ShowRate();
    EXPECT_TRUE(rate->activeSelf());
}

TEST_F(ProgressTest, MusicAndSoundSourcesTakeTheStoredSwitches) {
    // Marks the first run as done. Otherwise the first-run defaults would set both switches to 1
    // and hide the stored 0 for music.
    prefs().SetInt(PrefKeys::kLauched, 1);
    prefs().SetInt(PrefKeys::kMusic, 0);
    prefs().SetInt(PrefKeys::kSound, 1);
    auto* music = engine().CreateObject("Music")->AddComponent<MusicBase>();
    auto* sound = engine().CreateObject("SoundBase")->AddComponent<SoundBase>();
    // 0.25 is neither off nor full, so a volume of 1 afterwards must have been set by the store.
    sound->audioSource->volume = 0.25f;
    MakeStore();
    EXPECT_EQ(music->audioSource->volume, 0);
    EXPECT_EQ(sound->audioSource->volume, 1);
    EXPECT_FALSE(InitScript::music);
    EXPECT_TRUE(InitScript::sound);
}

TEST_F(ProgressTest, SpendingGemsPlaysThePurchaseSound) {
    auto* sound = engine().CreateObject("SoundBase")->AddComponent<SoundBase>();
    sound->cash = engine().resources.LoadClip("sounds/cash");
    ASSERT_NE(sound->cash, nullptr);
    InitScript* store = MakeStore();
    store->SpendGems(3);
    EXPECT_EQ(engine().audio.recorder().Count("sounds/cash"), 1);
}

TEST_F(ProgressTest, ARegainedFocusRestartsStoppedMusicButLeavesPlayingMusicAlone) {
    auto* music = engine().CreateObject("Music")->AddComponent<MusicBase>();
    music->music = {engine().resources.LoadClip("sounds/music_map")};
    ASSERT_NE(music->music[0], nullptr);
    MakeStore();
    music->PlayMusic(0);
    // The music is already playing, so the count stays at 1. Only after StopMusic does a regained
    // focus start the clip again, which makes it 2.
    engine().SetApplicationFocus(true);
    EXPECT_EQ(engine().audio.recorder().Count("sounds/music_map"), 1);
    music->StopMusic();
    engine().SetApplicationFocus(true);
    EXPECT_EQ(engine().audio.recorder().Count("sounds/music_map"), 2);
    EXPECT_TRUE(music->audioSource->isPlaying());
}

TEST_F(ProgressTest, VideoAdsAreEnabledAndTheServiceStartedWithTheGamesId) {
    // The flag is switched off before the store starts, to show that the store turns it on again
    // whatever the scene says.
    MakeStore([](InitScript& s) { s.enableVideoAds = false; });
    EXPECT_TRUE(InitScript::Instance->enableVideoAds);
    // The cast gives null if the service is of another type, so it is checked before use.
    auto* ads = dynamic_cast<fern::FakeVideoAds*>(engine().services.videoAds.get());
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->GameId(), InitScript::Instance->adsGameId);
    EXPECT_THAT(ads->GameId(), ::testing::MatchesRegex("[0-9]{7}"));
}

TEST_F(ProgressTest, ReleasingUGivesOneStarToEveryLevelButTheLastMarker) {
    // The number of levels is taken from the children of this object. The last one is left out, so
    // four markers give stars to levels 1 to 3.
    fern::GameObject* levels = engine().CreateObject("Levels");
    for (int i = 0; i < 4; ++i)
        engine().CreateObject("Level", levels->transform());
    MakeStore();
    runner.PressKey(fern::KeyCode::U);
    for (int level = 1; level <= 3; ++level)
        EXPECT_EQ(prefs().GetInt(InitScript::GetLevelKey(level)), 1);
    EXPECT_FALSE(prefs().HasKey(InitScript::GetLevelKey(4)));
    EXPECT_THAT(engine().log.Lines().back().text, HasSubstr("of level 3 saved."));
}

TEST_F(ProgressTest, LeftControlIsTrackedWhileHeld) {
    InitScript* store = MakeStore();
    runner.KeyDown(fern::KeyCode::LeftControl);
    // The key is read once a frame, so a frame has to run after each change before the field
    // follows.
    runner.Frames(1);
    EXPECT_TRUE(store->leftControl);
    runner.KeyUp(fern::KeyCode::LeftControl);
    runner.Frames(1);
    EXPECT_FALSE(store->leftControl);
}

}  // namespace
}  // namespace fizz::testing
