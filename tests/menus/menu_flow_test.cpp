// The popups around a level as a player meets them: Play with no life, the last level's win,
// the back key, the continue offer, the sound and music switches across a restart, and the
// music that carries on after a level ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/services/Services.h"
#include "game/common/MusicBase.h"
#include "game/common/SoundBase.h"
#include "game/board/DevelopmentLevel.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/map/LevelsMap.h"
#include "game/ui/menus/MenuCommon.h"
#include "tests/menus/MenuSession.h"

namespace fizz::testing {
namespace {

using Json = nlohmann::json;

// Follows the player between map, level and popups, mostly by pressing the scene's buttons, and
// checks the game status, the stored progress, the gems, the lives and the music along the way. A
// test begins with a returning player on the map, a level just started or a level already won.
// Button() settles before and after its press, so the checks after it see the finished state;
// where a closing popup or a quit request matters, the call is made directly instead. The restart
// test leaves the fixture's session aside and runs two of its own over one directory.
class MenuFlow : public MenuSession {
protected:
    // The stamp is made at the time of the call, so it carries the day on which the test runs.
    static std::pair<std::string, Json> ClaimedToday() {
        return {PrefKeys::kLastRewardTime, fern::Clock{}.Now().ToStampText()};
    }
    // A returning player on the map with level 2 chosen there (today's daily reward taken, so
    // the calendar stays closed).
    void ChooseLevelTwo(int lifes) {
        // Written before StartApp so that the app starts from this progress. The star on level 1
        // marks it as passed, which makes level 2 the next one.
        session.WriteStore({{PrefKeys::kLifes, lifes}, {PrefKeys::LevelStarsKey(1), 1}, ClaimedToday()});
        ASSERT_TRUE(session.StartApp().ok());
        ASSERT_EQ(lm().gameStatus(), GameState::Map);
        // Raises the map's click handler directly, with no sender and 2 as the level number.
        InitScript::Instance->OnLevelClicked(nullptr, {2});
        ASSERT_TRUE(session.Settle());
        ASSERT_TRUE(Shown("MenuPlay"));
    }
};

TEST_F(MenuFlow, PlayWithNoLifeLeftShowsTheLifeShopAndStaysOnTheMap) {
    ChooseLevelTwo(0);
    Button("MenuPlay", "Play");
    EXPECT_TRUE(Shown("LiveShop"));
    // A refused Play leaves its popup open under the life shop, so the player can go on from there
    // after a refill.
    EXPECT_TRUE(Shown("MenuPlay"));
    EXPECT_EQ(lm().gameStatus(), GameState::Map);
    EXPECT_EQ(InitScript::Lifes, 0);
}

TEST_F(MenuFlow, PlayWithALifeSpendsItAndStartsTheLevel) {
    ChooseLevelTwo(3);
    Button("MenuPlay", "Play");
    EXPECT_FALSE(Shown("MenuPlay"));
    EXPECT_EQ(lm().gameStatus(), GameState::Playing);
    EXPECT_EQ(lm().currentLevel, 2);
    EXPECT_EQ(InitScript::Lifes, 2);
}

TEST_F(MenuFlow, WinningTheLastLevelShowsTheCongratulationsAndNoPrePlayPopup) {
    // Taken from the level files, so the test follows the last level when more are added.
    const int last = LevelNumbers(engine.resources).back();
    WinEasyLevel(last);
    // The number of markers equals the last level's number only while the levels run from 1
    // without a gap.
    ASSERT_EQ(menus::MapLevelCount(), last) << "one marker per level file";
    ASSERT_TRUE(Shown("MenuComplete"));
    Button("MenuComplete", "Next");
    EXPECT_EQ(lm().gameStatus(), GameState::Map);
    EXPECT_FALSE(Shown("MenuPlay"));
    EXPECT_TRUE(Shown("Congratulations"));
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kOpenLevel), last) << "no level past the last one";
    Button("Congratulations", "CloseMenu");
    EXPECT_EQ(Popup("Congratulations"), nullptr) << "made for the occasion, removed when closed";
}

TEST_F(MenuFlow, WinningALevelOpensTheNextOnesPopupWithoutTheMapEvent) {
    WinEasyLevel(1);
    int mapEvents = 0;
    // Connected after the win, so just the events raised by Next are counted. The signal is static
    // and the handler refers to a local variable, so it must be disconnected before the test ends.
    // A failed assertion inside Button() returns from Button() alone, and the disconnect still
    // runs.
    const auto token = LevelManager::OnMapState.Connect([&] { ++mapEvents; });
    Button("MenuComplete", "Next");
    LevelManager::OnMapState.Disconnect(token);
    EXPECT_EQ(mapEvents, 0);
    EXPECT_TRUE(Shown("MenuPlay"));
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kOpenLevel), 2);
    EXPECT_EQ(InitScript::openLevel, 2);
    EXPECT_EQ(lm().currentLevel, 2) << "the popup read level 2";
}

TEST_F(MenuFlow, TheBoardStaysInViewBehindTheWinPopupAndTheMapOpensOnTheNextLevel) {
    WinEasyLevel(1);
    const fern::Camera* camera = fern::Camera::main(engine);
    ASSERT_NE(camera, nullptr);
    // The camera must still be where it views the board, although the map has already taken in the
    // win.
    EXPECT_EQ(camera->transform()->position(), fern::Vector3(0, 0, -10)) << "the map refreshed behind the board";
    LevelsMap* map = LevelsMap::_instance;
    ASSERT_NE(map, nullptr);
    // The easy level asks for 100, 300 and 100000 points, so two stars mean a score of at least
    // 300 that stays below 100000.
    EXPECT_EQ(map->GetLevel(1)->StarsCount, 2);
    EXPECT_FALSE(map->GetLevel(2)->IsLocked);

    Button("MenuComplete", "Next");
    ASSERT_EQ(map->CharacterLevel.get(), map->GetLevel(2));
    // The character's place in the world is turned into screen pixels, so it can be compared with
    // the game area's lower and upper edges.
    const fern::Vector2 character = session.runner().ToScreen(map->WaypointsMover->transform()->position());
    const fern::Rect screen = engine.graphics.GameArea();
    EXPECT_GT(character.y, screen.y);
    EXPECT_LT(character.y, screen.y + screen.height) << "the view has gone to the character once the map shows";
    // The board's view has y at exactly 0, so another value shows that the camera has moved to the
    // map.
    EXPECT_NE(camera->transform()->position().y, 0.0f);
}

TEST_F(MenuFlow, TheBackKeyClosesThePrePlayPopupOnTheMapAndOnlyThenQuits) {
    ChooseLevelTwo(3);
    session.PressBack();
    ASSERT_TRUE(session.Settle());
    EXPECT_FALSE(Shown("MenuPlay"));
    EXPECT_FALSE(engine.quitRequested) << "the back key was the popup's";
    // No popup is left to take the key now, so the same press asks to quit.
    session.PressBack();
    EXPECT_TRUE(engine.quitRequested);
}

TEST_F(MenuFlow, TheBackKeyDoesNotClosePopupsOutsideItsList) {
    WinEasyLevel(1);
    session.PressBack();
    ASSERT_TRUE(session.Settle());
    // The key neither closes the win popup nor falls through to quitting.
    EXPECT_TRUE(Shown("MenuComplete"));
    EXPECT_FALSE(engine.quitRequested);
}

TEST_F(MenuFlow, AContinueBoughtOnTheOfferAddsTheExtraMovesAndPlaysOn) {
    ASSERT_TRUE(session.StartLevel(kEasyLevel, 1, EasyPieces()).ok());
    ASSERT_TRUE(session.WaitForChain());
    // With the limit at 0, the moves left after the purchase are exactly the extra ones. Setting
    // the status by hand replaces playing until the moves run out.
    lm().Limit = 0;
    lm().gameStatus(GameState::PreFailed);
    ASSERT_TRUE(Shown("PreFailed"));
    EXPECT_EQ(engine.Find("CanvasGlobal/PreFailed/Buy/Price")->GetComponent<fern::Text>()->text,
              std::to_string(lm().FailedCost));
    const int gems = InitScript::Gems;
    Button("PreFailed", "BuyFailed");
    EXPECT_EQ(lm().Limit, lm().ExtraFailedMoves);
    EXPECT_EQ(lm().gameStatus(), GameState::Playing);
    EXPECT_EQ(InitScript::Gems, gems - lm().FailedCost);
    EXPECT_FALSE(Shown("PreFailed"));
    EXPECT_FALSE(Shown("MenuFailed"));
}

TEST_F(MenuFlow, AContinueWithTooFewGemsOpensTheShopInstead) {
    ASSERT_TRUE(session.StartLevel(kEasyLevel, 1, EasyPieces()).ok());
    ASSERT_TRUE(session.WaitForChain());
    // One gem short is the largest balance that must still be refused.
    InitScript::Instance->SetGems(lm().FailedCost - 1);
    lm().Limit = 0;
    lm().gameStatus(GameState::PreFailed);
    Button("PreFailed", "BuyFailed");
    EXPECT_TRUE(ShopOpen());
    EXPECT_EQ(lm().Limit, 0);
    EXPECT_EQ(InitScript::Gems, lm().FailedCost - 1);
}

TEST_F(MenuFlow, ContinuingALostLevelGoesThroughTheFailurePopup) {
    ASSERT_TRUE(session.StartLevel(kEasyLevel, 1, EasyPieces()).ok());
    ASSERT_TRUE(session.WaitForChain());
    lm().Limit = 0;
    lm().gameStatus(GameState::GameOver);
    ASSERT_TRUE(session.Settle());
    ASSERT_TRUE(Shown("MenuFailed"));
    // Called without a settle after it, so the next checks catch the popup while it is closing:
    // the moves and the status have to be right before the clip ends.
    lm().GoOnFailed();
    EXPECT_EQ(lm().Limit, lm().ExtraFailedMoves);
    EXPECT_EQ(lm().gameStatus(), GameState::Playing) << "closing into continued play, not to the map";
    EXPECT_TRUE(Controller("MenuFailed").IsClosing());
    ASSERT_TRUE(session.Settle());
    EXPECT_FALSE(Shown("MenuFailed"));
    EXPECT_FALSE(Controller("MenuFailed").keepGaming) << "cleared by the close";
    EXPECT_EQ(LastTune(), "sounds/music_level");
}

TEST_F(MenuFlow, TheMusicComesBackWithTheMapAfterAWinAndWithTheLevelAfterARetry) {
    WinEasyLevel(1);
    EXPECT_EQ(MusicBase::Instance->audioSource->isPlaying(), false) << "silent over the win";
    Button("MenuComplete", "Next");
    // LastTune() names the looping clip started last, even if it has since stopped, so isPlaying()
    // is checked next to it.
    EXPECT_EQ(LastTune(), "sounds/music_map");
    EXPECT_TRUE(MusicBase::Instance->audioSource->isPlaying());
    Button("MenuPlay", "Play");
    EXPECT_EQ(LastTune(), "sounds/music_level");
    lm().Limit = 0;
    lm().gameStatus(GameState::GameOver);
    ASSERT_TRUE(session.Settle());
    EXPECT_FALSE(MusicBase::Instance->audioSource->isPlaying());
    Button("MenuFailed", "Again");
    // The level's tune was also the last one before the loss, so this check would pass without a
    // new start; the isPlaying() check below proves that the music is back.
    EXPECT_EQ(LastTune(), "sounds/music_level");
    EXPECT_TRUE(MusicBase::Instance->audioSource->isPlaying());
}

TEST_F(MenuFlow, TheVideoButtonShowsOnlyWhileAVideoIsReady) {
    ASSERT_TRUE(session.StartApp().ok());
    // A cast to a reference throws std::bad_cast if the service is not the fake one, so the test
    // cannot go on with another.
    auto& ads = dynamic_cast<fern::FakeVideoAds&>(*engine.services.videoAds);
    int withVideo = 0;
    for (fern::Transform* t : engine.Find("CanvasGlobal")->transform()->children()) {
        fern::GameObject* popup = t->gameObject();
        fern::Transform* video = popup->transform()->Find("Image/Video");
        if (!video) continue;
        ++withVideo;
        SCOPED_TRACE(popup->name);
        // Readiness is changed while the popup is hidden, and each value is checked on a new
        // showing.
        for (const bool ready : {false, true}) {
            ads.SetReady("rewardedVideo", ready);
            popup->SetActive(true);
            EXPECT_EQ(video->gameObject()->activeSelf(), ready);
            popup->SetActive(false);
        }
    }
    // Without this count the loop would pass even if it found no video button at all.
    EXPECT_EQ(withVideo, 3) << "the failure popup and the two shops";
}

TEST_F(MenuFlow, AWatchedVideoFromTheLifeShopFillsTheLivesAndShowsTheReward) {
    ChooseLevelTwo(0);
    auto& ads = dynamic_cast<fern::FakeVideoAds&>(*engine.services.videoAds);
    // Set before Play opens the life shop, since the shop offers its video button when one is
    // ready.
    ads.SetReady("rewardedVideo", true);
    Button("MenuPlay", "Play");
    ASSERT_TRUE(Shown("LiveShop"));
    Button("LiveShop", "ShowAds");
    EXPECT_EQ(InitScript::Lifes, InitScript::Instance->CapOfLife);
    EXPECT_FALSE(Shown("LiveShop"));
    EXPECT_TRUE(Shown("Reward"));
    // Exactly one video was shown, under the same name that was made ready.
    EXPECT_EQ(ads.Shows(), std::vector<std::string>{"rewardedVideo"});
}

TEST_F(MenuFlow, TheSoundAndMusicSwitchesAreKeptInTheStoreAcrossARestart) {
    // The process number keeps test runs that go on at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::path(std::getenv("FERN_TEST_TMP") ? std::getenv("FERN_TEST_TMP") : "/tmp") /
                     ("switches-" + std::to_string(::getpid()));
    // A run that stopped at an assertion never reached the removal at the end, so leftovers are
    // cleared first.
    std::filesystem::remove_all(dir);
    {
        // The inner scope ends this session before the second one opens the same directory, which
        // is what makes it a restart.
        sim::Session first(1, dir);
        first.WriteStore({{PrefKeys::LevelStarsKey(1), 1}, ClaimedToday()});
        ASSERT_TRUE(first.StartApp().ok());
        for (const char* step : {"Settings", "SoundOff", "MusicOff"}) {
            ASSERT_TRUE(first.Settle());
            // Settings is pressed first, with no parent named, as the two switches lie inside the
            // popup it opens. The step is made a std::string because comparing two char pointers
            // would compare addresses.
            auto r = std::string(step) == "Settings" ? first.PressButton({}, step) : first.PressButton("Settings", step);
            ASSERT_TRUE(r.ok()) << r.error().message;
        }
        EXPECT_EQ(first.engine().prefs.GetInt(PrefKeys::kSound), 0);
        EXPECT_EQ(first.engine().prefs.GetInt(PrefKeys::kMusic), 0);
        EXPECT_FLOAT_EQ(SoundBase::Instance->audioSource->volume, 0);
        EXPECT_FLOAT_EQ(MusicBase::Instance->audioSource->volume, 0);
    }
    sim::Session second(1, dir);
    ASSERT_TRUE(second.StartApp().ok());
    EXPECT_FLOAT_EQ(SoundBase::Instance->audioSource->volume, 0);
    EXPECT_FLOAT_EQ(MusicBase::Instance->audioSource->volume, 0);
    ASSERT_TRUE(second.PressButton({}, "Settings").ok());
    // The stored 0 has to reach the picture as well as the volume: the crossed-out object is
    // active while the switch is off.
    EXPECT_TRUE(second.engine().Find("CanvasGlobal/Settings/Image/Sound/SoundOff")->activeSelf());
    EXPECT_TRUE(second.engine().Find("CanvasGlobal/Settings/Image/Music/MusicOff")->activeSelf());
    ASSERT_TRUE(second.Settle());
    // The same button turns the music both ways: the stored 0 becomes 1 and the volume returns to
    // 1.
    ASSERT_TRUE(second.PressButton("Settings", "MusicOff").ok());
    EXPECT_EQ(second.engine().prefs.GetInt(PrefKeys::kMusic), 1) << "pressed again, the music is on";
    EXPECT_FLOAT_EQ(MusicBase::Instance->audioSource->volume, 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fizz::testing
