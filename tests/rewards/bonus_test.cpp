// The wheel, the chest, the ten-level reward, the daily calendar and the reminders in the
// shipped game scene, played as a player would from the map, on a frozen wall clock.
#include <gtest/gtest.h>

#include "app/sim/Bonus.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/map/LevelsMap.h"
#include "game/progress/rewards/BonusGames.h"
#include "game/progress/rewards/DailyRewardGrant.h"
#include "game/progress/rewards/DailyRewardMenu.h"
#include "game/progress/rewards/FortuneWheelManager.h"
#include "game/progress/rewards/TreasureManager.h"
#include "game/services/GameNotification.h"
#include "game/services/NotificationTest.h"
#include "tests/menus/MenuSession.h"

namespace fizz::testing {
namespace {

using Json = nlohmann::json;
using Store = std::vector<std::pair<std::string, Json>>;

// Monday 6 May 2024, 09:00 on the player's wall clock.
const fern::DateTime kMonday9 = fern::DateTime(2024, 5, 6, 9, 0, 0, fern::DateTimeKind::Local).ToUniversalTime();

// Each test writes a store of saved values, starts the app on a fixed clock and then presses the
// real buttons by their scene paths. Time passes for the timers just when a test calls Advance, so
// their labels can be compared to the second. Prizes are drawn by chance, so the tests compare the
// stock before and after and do not name a prize.
class Bonus : public MenuSession {
protected:
    // A returning player on the map (level 1 has a star), today's calendar taken unless asked.
    void OnMap(Store store = {}, bool calendarTaken = true) {
        // The clock is set first because the calendar stamp below is taken from it, and the store
        // is written before the app starts so that the saved values are there to be read at
        // start-up.
        engine.clock.SetFixedUtc(kMonday9);
        store.emplace_back(PrefKeys::LevelStarsKey(1), 1);
        // With today's stamp in the store the calendar stays shut. Otherwise it would open over
        // the map and stand in the way of the other menus.
        if (calendarTaken) store.emplace_back(PrefKeys::kLastRewardTime, engine.clock.Now().ToStampText());
        session.WriteStore(store);
        ASSERT_TRUE(session.StartApp().ok());
        ASSERT_EQ(lm().gameStatus(), GameState::Map);
    }
    Json State() { return sim::BonusState(engine); }
    // It settles before and after, so that opening does not begin during an animation and the
    // caller finds the menu ready. A failed ASSERT here ends just this helper, not the test that
    // called it.
    void Open(const char* what) {
        ASSERT_TRUE(session.Settle());
        auto r = sim::OpenBonus(session, what);
        ASSERT_TRUE(r.ok()) << r.error().message;
        ASSERT_TRUE(session.Settle());
    }
    void Advance(double seconds) {
        // The wall clock jumps by the whole span at once, and the two frames give the labels and
        // markers a chance to follow it.
        engine.clock.Advance(fern::TimeSpan::FromSeconds(seconds));
        session.RunFrames(2);
    }
    int Stock(BoostType type) { return InitScript::Instance->GetBoost(type); }
    // Gems plus what each bomb and colour bomb of the stock is worth to a test: every prize
    // moves it, whichever was drawn.
    int Wealth() { return InitScript::Gems + 1000 * Stock(BoostType::Bomb) + 100000 * Stock(BoostType::Colorful_bomb); }
    // The cast is to a reference, so it throws if the session runs with some other notification
    // service.
    fern::FakeNotifications& Notes() { return dynamic_cast<fern::FakeNotifications&>(*engine.services.notifications); }
    fern::GameObject* Find(const char* path) { return engine.Find(path); }
};

TEST(BonusCountdown, ReadsInDaysAndHoursHoursMinutesAndSecondsOrMinutesAndSeconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The cases lie around the changes of format: 3599 s still reads in minutes and 3600 s gains
    // the hour, with zero parts kept. From a day on, minutes and seconds are dropped, so 29 h
    // reads 1d 5h.
    for (const Case& c : {Case{5 * 3600 + 3 * 60 + 9, "5h 3m 9s"}, Case{59, "0m 59s"}, Case{43199, "11h 59m 59s"},
                          Case{3600, "1h 0m 0s"}, Case{3599, "59m 59s"}, Case{29 * 3600, "1d 5h"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BonusGames::CountdownText(fern::TimeSpan::FromSeconds(c.seconds)), c.text);
    }
}

TEST_F(Bonus, AFreshWheelIsReadyAFreeSpinGrantsItsPrizeAndTheNextIsTwelveHoursAway) {
    OnMap();
    EXPECT_EQ(State()["wheel"], Json::parse(R"({"ready": true, "label": "Ready"})"));
    EXPECT_TRUE(Find("LevelsMap/MapButtons/WheelButton/Marker")->activeSelf());
    Open("wheel");
    ASSERT_TRUE(Shown("Wheel"));
    // A spin may give gems or boosts, so one number that covers them all is compared.
    const int before = Wealth();
    Button("Wheel", "FreeSpin");
    EXPECT_NE(Wealth(), before) << "the prize is in the stock";
    fern::GameObject* won = Find("CanvasGlobal/Wheel/Won");
    ASSERT_TRUE(won->activeSelf());
    // Searching backwards from position 0 can match at the very start alone, so this checks the
    // beginning of the text and leaves the prize open.
    EXPECT_EQ(won->GetComponentInChildren<fern::Text>()->text.rfind("You won : ", 0), 0u);
    Button("Wheel", "ClosePopup");
    Advance(1);
    // The spin starts a wait of 12 h on the frozen clock. One second later 43199 s remain, which
    // reads 11h 59m 59s.
    EXPECT_EQ(State()["wheel"], Json::parse(R"({"ready": false, "label": "11h 59m 59s"})"));
    EXPECT_EQ(Find("LevelsMap/MapButtons/WheelButton/Timer")->GetComponent<fern::Text>()->text, "11h 59m 59s");
    EXPECT_FALSE(Find("LevelsMap/MapButtons/WheelButton/Marker")->activeSelf());
    EXPECT_FALSE(Find("CanvasGlobal/Wheel/Image/FreeSpin/Badge")->activeSelf());
    Button("Wheel", "FreeSpin");
    // The button can still be pressed, so the test looks at the wheel itself, which must not have
    // started turning.
    EXPECT_FALSE(Find("CanvasGlobal/Wheel/Image/WheelGame")->GetComponent<fern::PrizeWheel>()->playing())
        << "no second free spin";
    // Together with the second above, this is 12 h and 1 s after the spin, just past the end of
    // the wait.
    Advance(12 * 3600);
    EXPECT_EQ(State()["wheel"]["label"], "Ready");
    EXPECT_TRUE(Find("LevelsMap/MapButtons/WheelButton/Marker")->activeSelf());
}

// A paid spin costs 3 gems. The stored expiry, five hours ahead, keeps the free spin away and
// gives a timer to watch.
TEST_F(Bonus, APaidSpinWithTwoGemsOpensTheShopAndWithFiveSpendsThree) {
    OnMap({{PrefKeys::kGems, 2}, {PrefKeys::kWheelExpirationTime, kMonday9.AddHours(5).ToStampText()}});
    Open("wheel");
    Button("Wheel", "PaidSpin");
    EXPECT_EQ(InitScript::Gems, 2) << "nothing spent";
    // The shop may show as a popup or as a scene of its own. Either is accepted here, and both are
    // closed below so that nothing covers the wheel for the next press.
    ASSERT_TRUE(Shown("GemsShop") || engine.FindScene("Shop") >= 0) << "the shop is open";
    if (Shown("GemsShop")) Popup("GemsShop")->SetActive(false);
    if (Shop::instance) Shop::instance->Close();  // as its close button does

    InitScript::Instance->SetGems(5);
    const int stock = Stock(BoostType::Bomb) + Stock(BoostType::Colorful_bomb);
    Button("Wheel", "PaidSpin");
    // The 2 is what remains of 5 gems after paying 3. If the wheel gave 10 gems, the player would
    // hold 12 and this would be 10, while a boost prize leaves 0 here.
    const int gemsWon = InitScript::Gems - 2;
    const int boostsWon = Stock(BoostType::Bomb) + Stock(BoostType::Colorful_bomb) - stock;
    // Comparing the two results with != demands exactly one kind of prize: it fails if both came
    // and also if none did.
    EXPECT_TRUE((gemsWon > 0) != (boostsWon > 0)) << "5 - 3 gems, and one prize: " << gemsWon << " " << boostsWon;
    EXPECT_EQ(State()["wheel"]["label"], "5h 0m 0s") << "a paid spin leaves the free one's timer alone";
}

TEST_F(Bonus, AnOpenedChestWaitsSixHoursAndLeavesOneReminderForThen) {
    OnMap();
    Open("chest");
    ASSERT_TRUE(Shown("Treasure"));
    const int before = Wealth();
    ASSERT_TRUE(session.Press("CanvasGlobal/Treasure/Image/Chests/Chest1").ok());
    ASSERT_TRUE(session.Settle());
    EXPECT_NE(Wealth(), before);
    ASSERT_EQ(Notes().Scheduled().size(), 1u);
    const auto& note = Notes().Scheduled()[0];
    EXPECT_EQ(note.title, "Treasure");
    EXPECT_EQ(note.body, "Treasure is ready ! Open chest !");
    // Six hours are 6 * 3600 = 21600 s, the same moment at which the chest opens again.
    EXPECT_EQ(note.secondsFromNow, 21600);
    EXPECT_EQ(note.look.icon, fern::NotificationIcon::Event);
    EXPECT_FALSE(Find("LevelsMap/MapButtons/ChestButton")->GetComponent<fern::Button>()->interactable);

    Button("Treasure", "ClosePopup");
    // The wait is 21600 s and the label should show 18189 s, so the clock moves by 3411 s. The
    // next step leaves 59 s, and the last one goes a second past the end.
    Advance(6 * 3600 - (5 * 3600 + 3 * 60 + 9));
    EXPECT_EQ(State()["chest"]["label"], "5h 3m 9s");
    EXPECT_EQ(Find("LevelsMap/MapButtons/ChestButton/Timer")->GetComponent<fern::Text>()->text, "5h 3m 9s");
    Advance(5 * 3600 + 3 * 60 + 9 - 59);
    EXPECT_EQ(State()["chest"]["label"], "0m 59s");
    // The button is not the sole guard: opening the chest by the other route must be refused as
    // well.
    EXPECT_FALSE(sim::OpenBonus(session, "chest").ok()) << "the chest still waits";
    Advance(60);
    EXPECT_EQ(State()["chest"], Json::parse(R"({"ready": true, "label": "Ready"})"));
    EXPECT_TRUE(Find("LevelsMap/MapButtons/ChestButton")->GetComponent<fern::Button>()->interactable);
    // A new baseline is needed because the first chest has already changed the stock.
    const int later = Wealth();
    ASSERT_TRUE(session.Press("CanvasGlobal/Treasure/Image/Chests/Chest0").ok());
    ASSERT_TRUE(session.Settle());
    EXPECT_NE(Wealth(), later) << "the chest opens again once its time has passed";
}

TEST_F(Bonus, AWatchedVideoGivesOneMoreChest) {
    OnMap();
    auto& ads = dynamic_cast<fern::FakeVideoAds&>(*engine.services.videoAds);
    // The video is ready from the start, so the offer being hidden at first is due to the free
    // chest and not to a missing video.
    ads.SetReady("rewardedVideo", true);
    Open("chest");
    EXPECT_FALSE(Find("CanvasGlobal/Treasure/Image/OneMore")->activeSelf()) << "not while a chest is free";
    ASSERT_TRUE(session.Press("CanvasGlobal/Treasure/Image/Chests/Chest2").ok());
    ASSERT_TRUE(session.Settle());
    Button("Treasure", "ClosePopup");
    ASSERT_TRUE(Find("CanvasGlobal/Treasure/Image/OneMore")->activeSelf());
    Button("Treasure", "ShowVideo");
    auto* chests = Find("CanvasGlobal/Treasure/Image/Chests")->GetComponent<fern::ChestGame>();
    // Watching the video gives one play and marks it as rewarded. The chest then opens although
    // the six hours have not passed.
    EXPECT_TRUE(chests->GetRewardedPlay());
    EXPECT_EQ(chests->GetFreePlays(), 1);
    const int before = Wealth();
    ASSERT_TRUE(session.Press("CanvasGlobal/Treasure/Image/Chests/Chest0").ok());
    ASSERT_TRUE(session.Settle());
    EXPECT_NE(Wealth(), before);
}

TEST_F(Bonus, EveryTenthLevelReachedFillsTheLivesOnceAndLevelTwentyAgain) {
    // Levels 2 to 9 get a star here and OnMap adds level 1, so the player has reached level 10
    // with no reward taken yet.
    Store store{{PrefKeys::kLifes, 2}, {PrefKeys::kLastAwardedLevel, 0}};
    for (int level = 2; level <= 9; ++level)
        store.emplace_back(PrefKeys::LevelStarsKey(level), 1);
    for (int level = 15; level <= 20; ++level)  // the map goes as far as the level files
        ASSERT_TRUE(session.ProvideLevel(kEasyLevel, level).ok());
    OnMap(store);
    session.RunFrames(3);  // the map lays out its markers
    ASSERT_TRUE(session.Settle());
    EXPECT_TRUE(Shown("Level10Reward"));
    // The lives start at 2 and must be at the cap, which shows a full refill and not a fixed
    // number added.
    EXPECT_EQ(InitScript::Lifes, InitScript::Instance->CapOfLife);
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kLastAwardedLevel), 10);
    Button("Level10Reward", "CloseMenu");
    // Lives are lowered again so that a second refill would be seen. Setting the status to Map
    // repeats the arrival on the map, where the reward is decided.
    InitScript::Instance->lifes(2);
    lm().gameStatus(GameState::Map);
    ASSERT_TRUE(session.Settle());
    EXPECT_FALSE(Shown("Level10Reward")) << "level 10 is rewarded once";
    EXPECT_EQ(InitScript::Lifes, 2);
    // Finishing levels 10 to 19 brings the player to level 20, the next multiple of ten above the
    // stored 10.
    for (int level = 10; level <= 19; ++level)
        LevelsMap::CompleteLevel(level);
    lm().gameStatus(GameState::Map);
    ASSERT_TRUE(session.Settle());
    EXPECT_TRUE(Shown("Level10Reward"));
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kLastAwardedLevel), 20);
}

TEST_F(Bonus, TheCalendarOpensOnTheMapOnlyOnceLevelOneHasAStarAndGrantsTheDay) {
    // OnMap is not used, since it would give level 1 its star and the test has to begin without
    // one.
    engine.clock.SetFixedUtc(kMonday9);
    ASSERT_TRUE(session.StartApp().ok());
    EXPECT_FALSE(DailyRewardMenu::IsOpen()) << "a new player plays level 1 first";
    LevelsMap::CompleteLevel(1);
    lm().gameStatus(GameState::Map);
    ASSERT_TRUE(session.Settle());
    ASSERT_TRUE(DailyRewardMenu::IsOpen());
    EXPECT_EQ(State()["daily"], Json::parse(R"({"open": true, "day": 1})"));
    const int gems = InitScript::Gems;
    Button("DailyReward", "Claim");
    EXPECT_FALSE(DailyRewardMenu::IsOpen());
    // The amount is read from the calendar, so changing the prize does not break the test. It does
    // rely on the first day giving gems.
    EXPECT_EQ(InitScript::Gems, gems + DailyRewardMenu::Calendar()->GetReward(1).amount);
    // The same day's second arrival on the map must leave the calendar shut. A full day later the
    // third arrival opens it on day 2, as day 1 was claimed.
    lm().gameStatus(GameState::Map);
    ASSERT_TRUE(session.Settle());
    EXPECT_FALSE(DailyRewardMenu::IsOpen()) << "once a day";
    Advance(24 * 3600);
    lm().gameStatus(GameState::Map);
    ASSERT_TRUE(session.Settle());
    EXPECT_EQ(State()["daily"], Json::parse(R"({"open": true, "day": 2})"));
}

// Units are matched by their text, so each name used in the calendar needs its entry in Grant. The
// stored amount is that of the last successful grant.
TEST_F(Bonus, EachUnitOfTheCalendarGrantsItsStockAndRemembersTheAmount) {
    OnMap();
    auto* grant = engine.Find("DailyRewards")->GetComponent<DailyRewardGrant>();
    struct Case {
        const char* unit;
        BoostType type;
    };
    for (const Case& c : {Case{"Colorful Bomb", BoostType::Colorful_bomb}, Case{"Bomb", BoostType::Bomb},
                          Case{"Energy", BoostType::Energy}, Case{"Extra Moves", BoostType::ExtraMoves},
                          Case{"Extra Time", BoostType::ExtraTime}, Case{"Shovel", BoostType::Shovel},
                          Case{"Stripes", BoostType::Stripes}}) {
        SCOPED_TRACE(c.unit);
        const int before = Stock(c.type);
        ASSERT_TRUE(grant->Grant(c.unit, 2));
        EXPECT_EQ(Stock(c.type), before + 2);
        EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kReward), 2);
    }
    const int gems = InitScript::Gems;
    ASSERT_TRUE(grant->Grant("Gems", 7));
    EXPECT_EQ(InitScript::Gems, gems + 7);
    EXPECT_FALSE(grant->Grant("Hats", 3));
    // The 7 is left from the gems above. A 3 here would mean that the amount was written before
    // the unit was recognised.
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::kReward), 7) << "an unknown unit grants and writes nothing";
}

TEST_F(Bonus, GoingAwayLeavesRemindersForTheNextFourDaysAtTwentyPastTwoAndComingBackClearsThem) {
    OnMap();
    // The texts and the icon are checked on each call, and just the delays are returned for
    // comparison.
    auto delays = [&] {
        std::vector<double> out;
        for (const auto& n : Notes().Scheduled()) {
            EXPECT_EQ(n.title, "Fern Fizz");
            EXPECT_EQ(n.body, "Come back and crush some candies");
            EXPECT_EQ(n.look.icon, fern::NotificationIcon::Message);
            out.push_back(n.secondsFromNow);
        }
        return out;
    };
    // From Monday 09:00, Tuesday to Friday 14:20: 1 day 5 h 20 min on, then a day apart.
    const double first = 24 * 3600 + 5 * 3600 + 20 * 60;
    // The first delay is 86400 + 18000 + 1200 = 105600 s. At 09:00 today's 14:20 is still to come,
    // yet the reminders must begin tomorrow.
    engine.SetApplicationPaused(true);
    EXPECT_EQ(delays(), (std::vector<double>{first, first + 86400, first + 2 * 86400, first + 3 * 86400}));
    Advance(5 * 60);
    engine.SetApplicationPaused(false);
    EXPECT_TRUE(Notes().Scheduled().empty());
    Advance(7 * 3600 - 5 * 60);  // 16:00
    engine.SetApplicationFocus(false);
    // Seven hours later the first reminder is 105600 - 25200 = 80400 s away, still Tuesday at
    // 14:20. The delays depend on the time of leaving, but the reminders do not move.
    const double later = first - 7 * 3600;
    EXPECT_EQ(delays(), (std::vector<double>{later, later + 86400, later + 2 * 86400, later + 3 * 86400}));
    // Minimising can report both a lost focus and a pause. The second report must not add four
    // more reminders.
    engine.SetApplicationPaused(true);
    EXPECT_EQ(Notes().Scheduled().size(), 4u) << "minimised after the focus went: scheduled once";
    // Focus alone does not count as coming back while the app is paused. The reminders are cleared
    // when the pause ends too.
    engine.SetApplicationFocus(true);
    EXPECT_EQ(Notes().Scheduled().size(), 4u) << "still minimised";
    engine.SetApplicationPaused(false);
    EXPECT_TRUE(Notes().Scheduled().empty());
}

TEST_F(Bonus, TheTestComponentReplacesEverythingWithTwoNotesFiveAndTenSecondsOn) {
    OnMap();
    // The component is added to the running scene beside the game's own reminders, and both react
    // to the same pause.
    engine.CreateObject("Test")->AddComponent<Tidemark::Notifications::NotificationTest>();
    engine.SetApplicationPaused(true);
    std::vector<std::string> notes;
    for (const auto& n : Notes().Scheduled())
        notes.push_back(n.title + "/" + n.body + "@" + std::to_string(static_cast<int>(n.secondsFromNow)));
    // The whole list is compared, so a single daily reminder left over would fail the test just as
    // a missing note would.
    EXPECT_EQ(notes, (std::vector<std::string>{"tit5/msg5@5", "tit10/msg10@10"})) << "the daily reminders cancelled";
}

}  // namespace
}  // namespace fizz::testing
