/*
 * Plays the built-in house videos inside a full session and checks what they give, from the lives
 * shop, the gems shop, the failure popup and the interstitials. A HouseVideoScript decides how a
 * video goes for each placement: it may finish, be skipped, fail, be missing, or wait for the
 * player. Tests set the script before starting the app or a level, and let about 1.5 seconds pass
 * where videos must become ready. They then press a button or call the store, and look at the
 * overlay, the popups, the balances and the count of shown videos. Checks made before Settle see a
 * video still running, those after it see the result.
 */
#include <gtest/gtest.h>

#include "app/sim/Session.h"
#include "engine/services/HouseVideo.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/services/Advertising.h"
#include "game/ui/menus/AnimationManager.h"

namespace fizz {
namespace {

using fern::HouseVideoScript;

// The five rows of five cells must agree with the SIZE line. It is a moves level with a single
// move, which the failure popup test relies on when it expects the Moves picture and not the Time
// one.
const char* kLevel =
    "MODE 0\nSIZE 5/5\nLIMIT 0/1\nCOLOR LIMIT 4\nSTARS 100/300/100000\n"
    "11 11 11 11 11\n11 11 11 11 11\n11 11 11 11 11\n11 11 11 11 11\n11 11 11 11 11\n";

class HouseVideos : public ::testing::Test {
protected:
    sim::Session session{3};
    fern::Engine& engine = session.engine();

    fern::HouseVideoAds& videos() { return *session.videos(); }
    // A popup that cannot be found counts as not shown, and so does one under an inactive parent.
    bool Shown(const char* popup) {
        fern::GameObject* p = AnimationManager::FindPopup(engine, popup);
        return p && p->activeInHierarchy();
    }
    // Settles first, so that a popup still opening is ready for the press, but not afterwards, so
    // the caller can look at a video while it runs.
    void Press(const char* under, const char* operation) {
        ASSERT_TRUE(session.Settle());
        auto r = session.PressButton(under, operation);
        ASSERT_TRUE(r.ok()) << r.error().message;
    }
    /// The map with one life short, the lives shop opened from the map's heart.
    void OpenLiveShop(HouseVideoScript script) {
        session.SetVideos(script);
        // Today's daily reward taken: the calendar stays closed.
        session.WriteStore({{PrefKeys::kLifes, 4},
                            {PrefKeys::LevelStarsKey(1), 1},
                            {PrefKeys::kLastRewardTime, engine.clock.Now().ToStampText()}});
        ASSERT_TRUE(session.StartApp().ok());
        session.Wait(1.5);  // the videos become ready
        AnimationManager::ShowPopup(engine, "LiveShop");
        ASSERT_TRUE(session.Settle());
        ASSERT_TRUE(Shown("LiveShop"));
    }
    /// A level lost on its only move, its failure popup up.
    void LoseALevel(HouseVideoScript script) {
        session.SetVideos(script);
        ASSERT_TRUE(session.StartLevel(kLevel, 1).ok());
        ASSERT_TRUE(session.WaitForChain());
        // The loss is set by hand instead of played. The wait before it lets the board come to
        // rest, so no running chain meets the change of status.
        session.lm().Limit = 0;
        session.lm().gameStatus(GameState::GameOver);
        ASSERT_TRUE(session.Settle());
        ASSERT_TRUE(Shown("MenuFailed"));
    }
    // Null while no video is on screen. It is looked up anew at each call because the object goes
    // away when its video ends.
    fern::GameObject* Overlay() { return engine.Find("HouseVideo"); }
};

TEST_F(HouseVideos, AVideoWatchedToTheEndFromTheLivesShopFillsTheLivesWithTheSoundPaused) {
    OpenLiveShop(HouseVideoScript::Finish);
    Press("LiveShop", "ShowAds");
    // Still before Settle: the video is running, the sound is paused and no life has been given
    // yet.
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_TRUE(engine.audio.recorder().paused());
    EXPECT_EQ(InitScript::Lifes, 4) << "nothing before the end";
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_FALSE(engine.audio.recorder().paused());
    // The finished video fills the lives up to the cap instead of adding a fixed number.
    EXPECT_EQ(InitScript::Lifes, InitScript::Instance->CapOfLife);
    EXPECT_FALSE(Shown("LiveShop"));
    EXPECT_TRUE(Shown("Reward"));
    EXPECT_EQ(videos().Shown().at("rewardedVideo"), 1);
}

TEST_F(HouseVideos, ASkippedVideoLeavesTheLivesAndTheShopAsTheyWere) {
    OpenLiveShop(HouseVideoScript::Skip);
    // The store's own path: the popup's button would also close the shop behind the video.
    InitScript::Instance->currentReward = RewardedAdsType::GetLifes;
    InitScript::Instance->ShowRewardedAds();
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(InitScript::Lifes, 4);
    EXPECT_TRUE(Shown("LiveShop"));
    EXPECT_FALSE(Shown("Reward"));
    // A skipped video is counted as shown as well, so this count says nothing about rewards.
    EXPECT_EQ(videos().Shown().at("rewardedVideo"), 1);
}

TEST_F(HouseVideos, AVideoFromTheGemsShopGivesFiveGems) {
    OpenLiveShop(HouseVideoScript::Finish);
    // Read before the video, so the test holds for any starting amount.
    const int gems = InitScript::Gems;
    AnimationManager::ShowPopup(engine, "GemsShop");
    Press("GemsShop", "ShowAds");
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(InitScript::Gems, gems + 5);
    EXPECT_FALSE(Shown("GemsShop"));
    EXPECT_TRUE(Shown("Reward"));
}

TEST_F(HouseVideos, WithNothingUnderTheFirstPlacementThePopupVideoPlaysFromTheSecond) {
    // The first argument is the script for placements not named in the map, so here only
    // "rewardedVideoZone" has a video.
    session.SetVideos(HouseVideoScript::None, {{"rewardedVideoZone", HouseVideoScript::Finish}});
    ASSERT_TRUE(session.StartApp().ok());
    session.Wait(1.5);
    InitScript* store = InitScript::Instance;
    // After this check the field holds the placement that has a video, and ShowRewardedAds then
    // plays from it.
    EXPECT_TRUE(store->GetRewardedVideoReady());
    EXPECT_EQ(store->rewardedVideoZone, "rewardedVideoZone");
    store->currentReward = RewardedAdsType::GetGems;
    store->ShowRewardedAds();
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(videos().Shown(), (std::map<std::string, int>{{"rewardedVideoZone", 1}}));
}

TEST_F(HouseVideos, AContinueByVideoFromTheFailurePopupAddsTheExtraMoves) {
    LoseALevel(HouseVideoScript::Finish);
    fern::Transform* video = AnimationManager::FindPopup(engine, "MenuFailed")->transform()->Find("Image/Video");
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->gameObject()->activeInHierarchy());
    EXPECT_TRUE(video->Find("Watch/Items/Moves")->gameObject()->activeInHierarchy()) << "a moves level";
    EXPECT_FALSE(video->Find("Watch/Items/Time")->gameObject()->activeInHierarchy());
    Press("MenuFailed", "ShowAds");
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(session.lm().gameStatus(), GameState::Playing);
    // The limit was 0 at the loss, so after the continue it equals the extra moves exactly.
    EXPECT_EQ(session.lm().Limit, session.lm().ExtraFailedMoves);
    EXPECT_FALSE(Shown("MenuFailed"));
}

TEST_F(HouseVideos, AFailingOrMissingVideoShowsNothingAndHidesTheButton) {
    // With no video to offer, the popup opens with its video button hidden.
    LoseALevel(HouseVideoScript::None);
    fern::Transform* video = AnimationManager::FindPopup(engine, "MenuFailed")->transform()->Find("Image/Video");
    EXPECT_FALSE(video->gameObject()->activeInHierarchy());

    bool failed = false;
    session.videos()->settings.script = HouseVideoScript::Fail;
    // The callback runs inside Show, so the result can be read on the next line. A failed video
    // makes no overlay and is not counted as shown.
    engine.services.videoAds->Show("rewardedVideo", [&](fern::AdResult r) { failed = r == fern::AdResult::Failed; });
    EXPECT_TRUE(failed);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_TRUE(videos().Shown().empty());
}

TEST_F(HouseVideos, AVideoThatEarnsNothingComesFromVideoElseFromTheDefaultPlacement) {
    session.SetVideos(HouseVideoScript::None, {{"defaultZone", HouseVideoScript::Finish}});
    ASSERT_TRUE(session.StartApp().ok());
    session.Wait(1.5);
    InitScript::Instance->ShowVideo();
    ASSERT_TRUE(session.Settle());
    // Now both placements have a video. One showing for each at the end proves that "video" is
    // tried first and "defaultZone" is the fallback.
    session.videos()->settings.placements["video"] = HouseVideoScript::Finish;
    InitScript::Instance->ShowVideo();
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(videos().Shown(), (std::map<std::string, int>{{"defaultZone", 1}, {"video", 1}}));
}

TEST_F(HouseVideos, WithAdsOffNoVideoIsEverReadySoTheShopsOfferNone) {
    session.SetVideos(HouseVideoScript::Finish);
    session.videos()->settings.noAds = true;
    ASSERT_TRUE(session.StartApp().ok());
    // Well beyond the 1.5 seconds after which the other tests find a video ready, so a slow start
    // cannot explain the result.
    session.Wait(5);
    for (const char* placement : {"rewardedVideo", "rewardedVideoZone", "video"})
        EXPECT_FALSE(engine.services.videoAds->IsReady(placement)) << placement;
    AnimationManager::ShowPopup(engine, "GemsShop");
    ASSERT_TRUE(session.Settle());
    fern::Transform* video = AnimationManager::FindPopup(engine, "GemsShop")->transform()->Find("Image/Video");
    EXPECT_FALSE(video->gameObject()->activeInHierarchy());
}

TEST_F(HouseVideos, APlayersVideoCountsDownOffersASkipAfterTwoSecondsAndACloseAtTheEnd) {
    session.SetVideos(HouseVideoScript::Player);
    ASSERT_TRUE(session.StartApp().ok());
    session.Wait(1.5);
    std::optional<fern::AdResult> result;
    engine.services.videoAds->Show("rewardedVideo", [&](fern::AdResult r) { result = r; });
    ASSERT_NE(Overlay(), nullptr);
    // Finds the child again at each call and does not check for null, so the overlay must still
    // exist.
    auto child = [this](const char* path) { return Overlay()->transform()->Find(path)->gameObject(); };
    auto countdown = [&] { return child("Card/Countdown")->GetComponent<fern::Text>()->text; };
    session.RunFrames(2);
    EXPECT_EQ(countdown(), "5");
    EXPECT_FALSE(child("Skip")->activeSelf());
    EXPECT_FALSE(child("Close")->activeSelf());
    session.Wait(2.1);
    // The countdown rounds up: after a little over 2.1 of 5 seconds, about 2.9 are left and it
    // reads 3.
    EXPECT_EQ(countdown(), "3");
    EXPECT_TRUE(child("Skip")->activeSelf());
    std::optional<fern::AdResult> second;
    // The second request is refused at once, and the first video plays on undisturbed.
    engine.services.videoAds->Show("rewardedVideo", [&](fern::AdResult r) { second = r; });
    EXPECT_EQ(second, fern::AdResult::Failed) << "one video at a time";
    // Makes more than 5.1 seconds in all, past the end of the video. Countdown and Skip are gone,
    // and the result still waits for Close.
    session.Wait(3);
    EXPECT_FALSE(child("Card/Countdown")->activeSelf());
    EXPECT_FALSE(child("Skip")->activeSelf());
    ASSERT_TRUE(child("Close")->activeSelf());
    EXPECT_FALSE(result.has_value()) << "the player closes it";
    child("Close")->GetComponent<fern::Button>()->Click();
    EXPECT_EQ(result, fern::AdResult::Finished);
    // The click delivers the result at once, but the overlay is looked for only after one more
    // frame.
    session.RunFrames(1);
    EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(HouseVideos, AnInterstitialOverTheFailurePopupLeavesItsContinueOffered) {
    session.SetVideos(HouseVideoScript::Finish);
    ASSERT_TRUE(session.StartLevel(kLevel, 1).ok());
    ASSERT_TRUE(session.WaitForChain());
    // A cadence of 1 makes this loss show an interstitial, and it starts within the change to
    // GameOver, before any frame runs.
    Advertising::showEvery = 1;
    session.lm().Limit = 0;
    session.lm().gameStatus(GameState::GameOver);
    EXPECT_NE(Overlay(), nullptr);
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(Advertising::adsShown, 1);
    fern::Transform* video = AnimationManager::FindPopup(engine, "MenuFailed")->transform()->Find("Image/Video");
    EXPECT_TRUE(video->gameObject()->activeInHierarchy());
}

TEST_F(HouseVideos, ALossAndAWinCountAsTwoEndsOfLevelTheMapAndAPauseAsNone) {
    LoseALevel(HouseVideoScript::Finish);
    // The counter begins at 1, so one loss leaves 2.
    EXPECT_EQ(Advertising::interShowCounter, 2);
    for (const GameState state : {GameState::Pause, GameState::Map, GameState::Playing})
        session.lm().gameStatus(state);
    EXPECT_EQ(Advertising::interShowCounter, 2);
    // The win finds the counter at 2, a multiple of the new cadence, so the ad is shown and the
    // counter moves on to 3. The loss before it showed none, which is why adsShown is 1.
    Advertising::showEvery = 2;
    session.lm().gameStatus(GameState::Win);
    EXPECT_EQ(Advertising::interShowCounter, 3);
    EXPECT_EQ(Advertising::adsShown, 1);
    EXPECT_EQ(videos().Shown().at("video"), 1);
}

}  // namespace
}  // namespace fizz
