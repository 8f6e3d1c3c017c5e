// The shop's own video button on the shipped shop scene: five gems on the result panel for a
// video watched to the end, nothing for one skipped or failed, three a day kept in the store.
#include "engine/services/HouseVideo.h"
#include "engine/ui/UI.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/ads/AdRewardedVideoButton.h"
#include "game/progress/ads/AdRewardedVideoButtonLimit.h"
#include "tests/shop/ShopSession.h"

namespace fizz::testing {
namespace {

using fern::HouseVideoScript;
using Rows = std::vector<std::pair<std::string, std::string>>;

// The helpers ask the running session each time they are called and keep no pointer, because a
// test may launch a second session on the same fixture.
class ShopVideo : public ShopSession {
protected:
    /// A returning player on the map whose videos end as `script` says, the shop open once they are ready.
    void OpenWithVideos(HouseVideoScript script, std::map<std::string, HouseVideoScript> placements = {}) {
        Launch(sim::PurchaseAnswer::Complete, [&](sim::Session& s) {
            // Stars on level 1 make the player a returning one, and a reward time equal to the
            // session's own clock marks today's reward as taken.
            s.WriteStore(
                {{"Level.001.StarsCount", 3}, {"LastRewardTime", s.engine().clock.Now().ToStampText()}});
            s.SetVideos(script, placements);
        });
        // The videos need this time to become ready before the shop opens.
        session->Wait(1.5);
        OpenShop();
    }
    // Null when the scene has no such object or the object lacks the component. ButtonShown allows
    // for that, but Grey and StatementShown read through the pointer, so they need a button that
    // exists.
    AdRewardedVideoButton* Button() {
        fern::GameObject* video = engine().Find("Shop/ShopWindow/Video");
        return video ? video->GetComponent<AdRewardedVideoButton>() : nullptr;
    }
    bool ButtonShown() { return Button() && Button()->gameObject()->activeInHierarchy(); }
    // Any tint other than pure white counts as grey.
    bool Grey() { return Button()->rewardButton->normalColor != fern::Color::white(); }
    bool StatementShown() { return Button()->rewardAdsStatement->activeInHierarchy(); }
    int Counted() { return engine().prefs.GetInt(PrefKeys::kAdRewardedVideoButtonShowCount); }
    void Watch() { Press("ShopWindow", "ShowRewardedVideo"); }
};

TEST_F(ShopVideo, AVideoWatchedToTheEndGivesFiveGemsAndShowsThemOnTheResultPanel) {
    OpenWithVideos(HouseVideoScript::Finish);
    ASSERT_TRUE(ButtonShown());
    EXPECT_FALSE(Grey());
    const int gems = Gems();
    Watch();
    EXPECT_EQ(Gems(), gems + 5);
    EXPECT_EQ(engine().prefs.GetInt(PrefKeys::kGems), gems + 5) << "saved at once";
    EXPECT_EQ(ResultTitle(), "Success");
    EXPECT_EQ(ResultRows(), (Rows{{"gems", "+5"}}));
    EXPECT_EQ(Counted(), 1);
    EXPECT_EQ(session->videos()->Shown().at(AdRewardedVideoButton::kPlacement), 1);
    EXPECT_TRUE(ShopOpen());
}

TEST_F(ShopVideo, ASkippedOrFailedVideoGivesNothingAndShowsNoPanelButIsCounted) {
    for (HouseVideoScript script : {HouseVideoScript::Skip, HouseVideoScript::Fail}) {
        SCOPED_TRACE(script == HouseVideoScript::Skip ? "skipped" : "failed");
        // The session ends before its directory is deleted, and each script starts on an empty
        // store. Otherwise the press of the skipped round would still be stored and the failed
        // round would count 2, not 1.
        session.reset();
        std::filesystem::remove_all(dir.path);
        std::filesystem::create_directories(dir.path);
        OpenWithVideos(script);
        const int gems = Gems();
        Watch();
        EXPECT_EQ(Gems(), gems);
        EXPECT_FALSE(Panel()->IsShown());
        EXPECT_EQ(Counted(), 1) << "counted at the press";
        EXPECT_FALSE(Grey());
    }
}

TEST_F(ShopVideo, TheThreeVideosOfADayAreCountedAcrossARestartSoTheFourthShowsTheStatement) {
    OpenWithVideos(HouseVideoScript::Finish);
    // A finished video opens the result panel, so it is hidden before the next press.
    for (int i = 0; i < 3; ++i) {
        Watch();
        Press("ResultPanel", "Hide");
    }
    EXPECT_TRUE(Grey());
    const int gems = Gems();
    // This launch keeps the directory and writes nothing to the store, so the count of three can
    // only come from what the first session saved.
    Launch(sim::PurchaseAnswer::Complete, [](sim::Session& s) { s.SetVideos(HouseVideoScript::Finish); });
    session->Wait(1.5);
    OpenShop();
    ASSERT_TRUE(ButtonShown());
    EXPECT_TRUE(Grey()) << "read back from the store";
    EXPECT_FALSE(StatementShown());
    // The grey button still takes a press, but answers with the statement where a video would have
    // played.
    Watch();
    EXPECT_TRUE(StatementShown());
    // The list belongs to the new session, so the three videos of the first one are not in it.
    EXPECT_TRUE(session->videos()->Shown().empty()) << "no fourth video";
    EXPECT_EQ(Gems(), gems);
    EXPECT_EQ(Counted(), 3);
}

TEST_F(ShopVideo, TheShopOffersItsVideoOnlyWhileItsOwnPlacementIsReady) {
    // `placements` sets single placements apart from `all`: in the last case one is ready, but not
    // the shop's, and the button must stay hidden.
    struct Case {
        const char* what;
        HouseVideoScript all;
        std::map<std::string, HouseVideoScript> placements;
        bool shown;
    } cases[] = {
        {"every placement", HouseVideoScript::Finish, {}, true},
        {"none ready", HouseVideoScript::None, {}, false},
        {"only the second placement",
         HouseVideoScript::None,
         {{"rewardedVideoZone", HouseVideoScript::Finish}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.reset();
        OpenWithVideos(c.all, c.placements);
        EXPECT_EQ(ButtonShown(), c.shown);
    }
}

}  // namespace
}  // namespace fizz::testing
