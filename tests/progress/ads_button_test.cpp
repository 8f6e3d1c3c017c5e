/*
 * Plays rewarded videos through a fake ad service on a hand-moved clock and compares shows, gems,
 * stored counts and colours. Make wires a button while its object is inactive, so it wakes with
 * its limit, statement and reward in place. In the shop a show raises a stored count that greys
 * the button; tests advance the clock and reopen the button to see that limit lift. The last test
 * checks the continue icons against the board's limit.
 */
#include <gtest/gtest.h>

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/progress/ads/AdRewardedVideoButton.h"
#include "game/progress/ads/AdRewardedVideoButtonLimit.h"
#include "game/progress/ads/RewardedVideoItemOnFail.h"
#include "tests/progress/ProgressFixture.h"

namespace fizz::testing {
namespace {

const fern::Color kGrey{0.5f, 0.5f, 0.5f, 1};

class VideoButton : public ProgressTest {
protected:
    // The fakes must be in place before ads() casts the service, and the button's type registered
    // before a video looks up its reward.
    void SetUp() override {
        ProgressTest::SetUp();
        engine().services.FillMissingWithFakes();
        AdRewardedVideoButton::Register(engine().types);  // the reward is bound by name
        store = MakeStore();
        ads().SetReady("rewardedVideo", true);
    }
    fern::FakeVideoAds& ads() { return static_cast<fern::FakeVideoAds&>(*engine().services.videoAds); }

    /// A video button wired as on the scene: its limit, its colours, its statement, its reward.
    AdRewardedVideoButton* Make(bool inShop) {
        // Kept inactive until the fields are set, so waking code sees the whole wiring. Each call
        // replaces `statement`, so a test that makes two buttons checks the second one's.
        fern::GameObject* go = engine().CreateObject("Video");
        go->SetActive(false);
        go->AddComponent<fern::Image>();
        auto* button = go->AddComponent<fern::Button>();
        auto* video = go->AddComponent<AdRewardedVideoButton>();
        video->isButtonInShop = inShop;
        video->limiter = go->AddComponent<AdRewardedVideoButtonLimit>();
        video->rewardButton = button;
        statement = engine().CreateObject("Statement");
        statement->SetActive(false);
        video->rewardAdsStatement = statement;
        fern::MethodBinding gems;
        gems.target = go;
        gems.component = "AdRewardedVideoButton";
        gems.method = "GetGemsInShop";
        gems.arg = 5;
        video->videoWatchedEvent.push_back(gems);
        // Outside the shop the button switches itself off during this call when no video is ready.
        go->SetActive(true);
        return video;
    }
    // Runs the enabling step again, where the button sets its colour from the stored count and the
    // time passed.
    void Reopen(AdRewardedVideoButton* video) {
        video->gameObject()->SetActive(false);
        video->gameObject()->SetActive(true);
    }
    fern::Color Colour(AdRewardedVideoButton* video) { return video->rewardButton->normalColor; }

    InitScript* store = nullptr;
    fern::GameObject* statement = nullptr;
};

// The clock starts at 12:00, so the videos run at 12:40, 13:20 and 14:00. At 13:54 the next day
// the first is over 25 hours old and the button is still grey: the day runs from the last video,
// not the first.
TEST_F(VideoButton, ThreeShopVideosGreyTheButtonTheFourthShowsTheStatementAndADayLaterItIsWhiteAgain) {
    AdRewardedVideoButton* video = Make(true);
    const int gems = InitScript::Gems;
    EXPECT_EQ(Colour(video), fern::Color::white());
    for (int i = 0; i < 3; ++i) {
        engine().clock.Advance(fern::TimeSpan::FromMinutes(40));
        video->ShowRewardedVideo();
    }
    EXPECT_EQ(ads().Shows().size(), 3u);
    EXPECT_EQ(InitScript::Gems, gems + 15) << "each finished video gives the 5 gems it is wired to";
    EXPECT_EQ(prefs().GetInt(PrefKeys::kAdRewardedVideoButtonShowCount), 3);
    EXPECT_EQ(Colour(video), kGrey);
    EXPECT_EQ(video->rewardButton->highlightedColor, kGrey);
    Reopen(video);
    EXPECT_EQ(Colour(video), kGrey) << "the count is read back from the store";

    video->ShowRewardedVideo();
    EXPECT_EQ(ads().Shows().size(), 3u) << "no fourth video";
    EXPECT_TRUE(statement->activeSelf());

    // 24 hours after the third video (which was counted when it started).
    engine().clock.Advance(fern::TimeSpan::FromHours(23.9));
    Reopen(video);
    EXPECT_EQ(Colour(video), kGrey);
    // 23.9 + 0.1 makes exactly 24 hours, which is already enough to lift the limit.
    engine().clock.Advance(fern::TimeSpan::FromHours(0.1));
    Reopen(video);
    EXPECT_EQ(Colour(video), fern::Color::white());
    EXPECT_EQ(prefs().GetInt(PrefKeys::kAdRewardedVideoButtonShowCount), 3) << "stored with the next video";
    video->ShowRewardedVideo();
    EXPECT_EQ(ads().Shows().size(), 4u);
    EXPECT_EQ(prefs().GetInt(PrefKeys::kAdRewardedVideoButtonShowCount), 1);
}

TEST_F(VideoButton, ASkippedShopVideoGivesNothingButIsCounted) {
    AdRewardedVideoButton* video = Make(true);
    // The limit counts shows rather than rewards, so a skip uses up one of the three.
    ads().result = fern::AdResult::Skipped;
    const int gems = InitScript::Gems;
    video->ShowRewardedVideo();
    EXPECT_EQ(InitScript::Gems, gems);
    EXPECT_EQ(video->limiter->showCounter, 1);
}

TEST_F(VideoButton, AnUnreadableStampCountsAsADayAgo) {
    // Stored before Make, because the limit reads both values on waking. With a readable, recent
    // stamp this count of 3 would grey the button.
    prefs().SetInt(PrefKeys::kAdRewardedVideoButtonShowCount, 3);
    prefs().SetString(PrefKeys::kAdRewardedVideoButtonLastShowTime, "soon");
    AdRewardedVideoButton* video = Make(true);
    EXPECT_EQ(video->limiter->showCounter, 0);
    EXPECT_EQ(Colour(video), fern::Color::white());
}

TEST_F(VideoButton, OutsideTheShopItShowsOnlyWithAVideoReadyAndIsNotLimited) {
    ads().SetReady("rewardedVideo", false);
    EXPECT_FALSE(Make(false)->gameObject()->activeSelf());
    ads().SetReady("rewardedVideo", true);
    AdRewardedVideoButton* video = Make(false);
    ASSERT_TRUE(video->gameObject()->activeSelf());
    // Five shows go past the shop's limit of three, and the missing key shows that no count was
    // stored.
    for (int i = 0; i < 5; ++i)
        video->ShowRewardedVideo();
    EXPECT_EQ(ads().Shows().size(), 5u);
    EXPECT_FALSE(prefs().HasKey(PrefKeys::kAdRewardedVideoButtonShowCount));
    EXPECT_FALSE(statement->activeSelf());
}

TEST_F(ProgressTest, TheContinueByVideoIconsFollowTheLevelsLimit) {
    auto make = [this] {
        fern::GameObject* go = engine().CreateObject("VideoIcons");
        go->SetActive(false);
        auto* icons = go->AddComponent<RewardedVideoItemOnFail>();
        icons->moves = engine().CreateObject("Moves", go->transform());
        icons->time = engine().CreateObject("Time", go->transform());
        return icons;
    };
    // Must come before the LevelManager below is created, as the icons look for it on waking.
    RewardedVideoItemOnFail* alone = make();
    alone->gameObject()->SetActive(true);
    EXPECT_FALSE(alone->gameObject()->activeSelf()) << "no board controller";

    auto* lm = engine().CreateObject("LevelManager")->AddComponent<LevelManager>();
    for (const LIMIT limit : {LIMIT::MOVES, LIMIT::TIME}) {
        lm->limitType = limit;
        RewardedVideoItemOnFail* icons = make();
        icons->gameObject()->SetActive(true);
        EXPECT_TRUE(icons->gameObject()->activeSelf());
        EXPECT_EQ(icons->moves->activeSelf(), limit == LIMIT::MOVES);
        EXPECT_EQ(icons->time->activeSelf(), limit == LIMIT::TIME);
    }
}

}  // namespace
}  // namespace fizz::testing
