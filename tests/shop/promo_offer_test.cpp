/*
 * Follows the 48-hour promo offer through whole game sessions: it opens the shop for a new player,
 * counts down on the map and in the shop, and ends by time or by purchase. Two clocks matter here:
 * Wait runs engine time, which lets windows and labels update, while Advance moves the wall clock
 * that the offer is measured against. Restarts on the same data folder check that an ended offer
 * stays ended. The last test needs no session and checks the label text on a lone offer object.
 */
#include "game/progress/PrefKeys.h"
#include "tests/shop/ShopSession.h"

namespace fizz::testing {
namespace {

using PromoOfferFlow = ShopSession;

constexpr double kHour = 3600;

TEST_F(PromoOfferFlow, ANewPlayersShopOpensWithThePromoWindowThreeSecondsAfterTheFirstStartOnlyOnce) {
    double openedAt = -1;
    // Nothing is written to the store here, which is what makes this a new player. The listener is
    // attached before the app starts so that no scene load is missed, and it keeps the time of the
    // first shop load.
    Launch(sim::PurchaseAnswer::Complete, [&openedAt](sim::Session& s) {
        fern::Engine& e = s.engine();
        e.resources.sceneLoaded.Connect([&e, &openedAt](int scene) {
            if (e.SceneName(scene) == Shop::kScene && openedAt < 0) openedAt = e.time.realtimeSinceStartup;
        });
    });
    session->Wait(4);
    ASSERT_TRUE(session->Settle());
    // Two seconds off 48 hours leave 47:59:58, which the label cuts down to 1d 23h instead of
    // rounding up.
    session->Advance(2);  // the wall clock of these sessions moves only when told to
    session->Wait(1.1);
    EXPECT_GE(openedAt, 3.0);
    EXPECT_LT(openedAt, 3.1);
    EXPECT_TRUE(PromoWindowShown());
    EXPECT_FALSE(ShopWindowShown());
    fern::GameObject* label = engine().Find("Shop/PromoWindow/Ends/Time");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<fern::Text>()->text, "1d 23h") << "just under 48 hours left";

    Restart();
    session->Wait(5);
    EXPECT_FALSE(ShopOpen()) << "only the first run opens it by itself";
}

TEST_F(PromoOfferFlow, TheOfferEndsAfterFortyEightHoursOfClockAndStaysEnded) {
    Start();
    fern::GameObject* button = engine().Find("LevelsMap/MapButtons/PromoButton");
    ASSERT_NE(button, nullptr);
    session->Wait(1.5);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_EQ(button->transform()->Find("Time")->gameObject()->GetComponent<fern::Text>()->text, "2d 0h");
    // The steps add up to exactly 48 hours: 47 h + 2 s leaves 3598 s (59m 58s), another 3597 s
    // leaves 1 s, and the final second brings it to zero, where the offer must already be over.
    session->Advance(47 * kHour + 2);
    session->Wait(1.1);
    EXPECT_TRUE(PromoOffer::IsPromoOfferAvailable);
    EXPECT_EQ(button->transform()->Find("Time")->gameObject()->GetComponent<fern::Text>()->text, "59m 58s");
    session->Advance(kHour - 3);
    session->Wait(1.1);
    EXPECT_TRUE(PromoOffer::IsPromoOfferAvailable);
    EXPECT_EQ(button->transform()->Find("Time")->gameObject()->GetComponent<fern::Text>()->text, "0m 1s");
    session->Advance(1);
    session->Wait(1.5);
    EXPECT_FALSE(PromoOffer::IsPromoOfferAvailable);
    EXPECT_FALSE(button->activeSelf()) << "the map's button goes with the offer";

    OpenShop(true);
    session->Wait(1.5);
    EXPECT_EQ(engine().Find("Shop/PromoWindow/Ends/Time")->GetComponent<fern::Text>()->text, "Now");

    // The new session takes over the stopped one's wall clock, so the offer is still past its end
    // after the restart.
    Restart();
    EXPECT_FALSE(PromoOffer::IsPromoOfferAvailable);
}

TEST_F(PromoOfferFlow, BuyingThePromoPackGrantsItEndsTheOfferAndHidesItsWindow) {
    Start();
    const int gems = Gems();
    OpenShop(true);
    ASSERT_TRUE(PromoWindowShown());
    Buy(ShopReward::kPromoPack);
    EXPECT_EQ(Gems(), gems + 1000);
    // The counts are compared with 3 itself, not with a difference, so this also relies on the
    // player starting without boosts.
    for (BoostType b : {BoostType::ExtraMoves, BoostType::Stripes, BoostType::ExtraTime, BoostType::Bomb,
                        BoostType::Colorful_bomb, BoostType::Shovel})
        EXPECT_EQ(Boost(b), 3) << static_cast<int>(b);
    EXPECT_EQ(Boost(BoostType::Energy), 0) << "a package grants no energy";
    EXPECT_EQ(ResultTitle(), "Success");
    EXPECT_EQ(ResultRows(), (std::vector<std::pair<std::string, std::string>>{
                                {"gems", "+1000"}, {"ExtraMoves", "+3"}, {"Stripes", "+3"}, {"ExtraTime", "+3"},
                                {"Bomb", "+3"}, {"Colorful_bomb", "+3"}, {"Shovel", "+3"}}));
    EXPECT_FALSE(PromoWindowShown());
    // The purchase hides the window at once, but the flag falls at a later check, so some frames
    // must run first.
    session->Wait(0.1);
    EXPECT_FALSE(PromoOffer::IsPromoOfferAvailable) << "the next check ends it";

    Restart();
    EXPECT_FALSE(PromoOffer::IsPromoOfferAvailable) << "ended for good";
    EXPECT_EQ(Gems(), gems + 1000) << "granted once";
}

// The label's forms, from the time left.
TEST(PromoOfferLabel, ReadsDaysHoursMinutesOrNothing) {
    fern::Runner runner;
    fern::GameObject* go = runner.engine.CreateObject("PromoOffer");
    auto* offer = go->AddComponent<PromoOffer>();
    // From a day up both forms give days and hours. Between an hour and a day the long form adds
    // seconds: 11109 s reads 3h 5m or 3h 5m 9s. Below an hour both give minutes and seconds, and
    // zero or less gives an empty text.
    struct Case {
        double seconds;
        const char* shortText;
        const char* longText;
    } cases[] = {
        {2 * 24 * kHour, "2d 0h", "2d 0h"},
        {47 * kHour + 59 * 60, "1d 23h", "1d 23h"},
        {3 * kHour, "3h 0m", "3h 0m 0s"},
        {3 * kHour + 5 * 60 + 9, "3h 5m", "3h 5m 9s"},
        {30 * 60, "30m 0s", "30m 0s"},
        {5 * 60, "5m 0s", "5m 0s"},
        {1, "0m 1s", "0m 1s"},
        {0, "", ""},
        {-60, "", ""},
    };
    for (const Case& c : cases) {
        offer->expirationTimeSpan = fern::TimeSpan::FromSeconds(c.seconds);
        EXPECT_EQ(PromoOffer::GetExpirationLabel(true), c.shortText) << c.seconds << " s left";
        EXPECT_EQ(PromoOffer::GetExpirationLabel(false), c.longText) << c.seconds << " s left";
        // Read right after the long form was asked for, and expected to hold that same text.
        EXPECT_EQ(PromoOffer::expirationText, c.longText);
    }
}

}  // namespace
}  // namespace fizz::testing
