// The mini-games (the prize wheel and the chests) and the daily calendar, on their own: plays,
// weighted draws, the wheel coming to rest on the drawn segment, and the calendar's day rules.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/services/Rewards.h"
#include "engine/testing/Runner.h"

using namespace fern;

namespace {

// Counts the reward calls and the end calls a mini-game makes, in order.
class Tally : public Cloneable<Tally> {
public:
    std::vector<std::string> calls;
    void Prize(int which) { calls.push_back("prize " + std::to_string(which)); }
    void End() { calls.push_back("end"); }
    // Bindings find their component and methods by these strings, so they have to match the names
    // Bind and Make use.
    static void Register(TypeRegistry& types) {
        types.Register<Tally>("Tally").Method("Prize", &Tally::Prize).Method("End", &Tally::End);
    }
};

struct Games : ::testing::Test {
    Runner run;
    GameObject* root = nullptr;
    Tally* tally = nullptr;

    Games() {
        Tally::Register(run.engine.types);
        root = run.engine.CreateObject("Root");
        tally = root->AddComponent<Tally>();
    }
    // The empty default argument serves End, which takes none; Prize gets its index through arg.
    MethodBinding Bind(const char* method, MethodArg arg = {}) {
        MethodBinding b;
        b.target = root;
        b.component = "Tally";
        b.method = method;
        b.arg = std::move(arg);
        return b;
    }
    // Builds a game with one prize per weight. Prize i calls Prize(i), so the tally shows which
    // index was drawn, and the end call follows from onEnd.
    template <typename T>
    T* Make(std::vector<float> weights) {
        GameObject* go = run.engine.CreateObject("Game");
        T* game = go->AddComponent<T>();
        for (std::size_t i = 0; i < weights.size(); ++i)
            game->prizes.push_back({.weight = weights[i], .reward = Bind("Prize", static_cast<int>(i))});
        game->onEnd = {Bind("End")};
        return game;
    }
};

TEST_F(Games, APlayTakesTheFreePlayFirstThenABoughtOneAndNoneWhileOneRuns) {
    auto* wheel = Make<PrizeWheel>({1, 1});
    wheel->spinSeconds = 1;
    // A new game already holds one free play, so with this bought spin there are two plays in all.
    wheel->AddSpins(1);
    ASSERT_TRUE(wheel->StartGame());
    EXPECT_EQ(wheel->GetFreePlays(), 0);
    EXPECT_EQ(wheel->spins, 1) << "the bought spin is kept";
    EXPECT_FALSE(wheel->StartGame()) << "a spin runs";
    run.Seconds(1.1);
    EXPECT_FALSE(wheel->playing());
    ASSERT_TRUE(wheel->StartGame());
    EXPECT_EQ(wheel->spins, 0);
    run.Seconds(1.1);
    EXPECT_FALSE(wheel->StartGame()) << "nothing left";
    // Two plays, each with one prize call and one end call; the refused starts added nothing.
    EXPECT_EQ(tally->calls.size(), 4u);
}

TEST_F(Games, TheWheelComesToRestOnTheDrawnSegmentThenGrantsItAndEnds) {
    auto* wheel = Make<PrizeWheel>({1, 1, 1, 1, 1, 1, 1, 1});
    GameObject* disc = run.engine.CreateObject("Disc");
    wheel->wheel = disc;
    wheel->spinSeconds = 4;
    for (int play = 0; play < 6; ++play) {
        SCOPED_TRACE(play);
        wheel->SetFreePlays(1);
        ASSERT_TRUE(wheel->StartGame());
        run.Seconds(2);
        EXPECT_TRUE(wheel->playing());
        EXPECT_TRUE(tally->calls.empty()) << "nothing is granted before it stops";
        run.Seconds(2.1);
        ASSERT_FALSE(wheel->playing());
        const int prize = wheel->lastPrize();
        ASSERT_GE(prize, 0);
        // The angle may include whole turns, so only the remainder says where the disc rests: 1530
        // degrees would leave 90.
        const float rest = std::fmod(disc->transform()->localRotation, 360.0f);
        EXPECT_NEAR(rest, wheel->RestAngle(prize), 1e-2f);
        EXPECT_EQ(tally->calls, (std::vector<std::string>{"prize " + std::to_string(prize), "end"}));
        tally->calls.clear();
    }
}

TEST_F(Games, DrawsFollowTheWeightsAndTheSeed) {
    auto* wheel = Make<PrizeWheel>({3, 0, 1});
    std::map<int, int> seen;
    run.engine.random.Seed(5);
    std::vector<int> first;
    for (int i = 0; i < 4000; ++i) {
        const int p = wheel->DrawPrize();
        ++seen[p];
        if (i < 20) first.push_back(p);
    }
    EXPECT_EQ(seen.count(1), 0u) << "a prize of weight 0 is never drawn";
    // Weights 3, 0 and 1 add up to 4, so prize 0 is due 3/4 of the draws, about 3000 of 4000. The
    // margin of 0.03 is over four standard deviations, and the fixed seed makes the result
    // repeatable.
    EXPECT_NEAR(seen[0] / 4000.0, 0.75, 0.03);
    // The same seed has to give the same first 20 draws again; DrawPrize must take its chance from
    // engine.random alone for this to hold.
    run.engine.random.Seed(5);
    for (int p : first)
        EXPECT_EQ(wheel->DrawPrize(), p);
    auto* empty = Make<PrizeWheel>({0, 0});
    EXPECT_EQ(empty->DrawPrize(), -1);
}

TEST_F(Games, AChestPickedStartsAPlayAndOnlyOneOpensPerPlay) {
    auto* chests = Make<ChestGame>({1, 1, 1});
    const Sprite won{}, open{};
    // All prizes share one sprite, so the check below holds whichever prize is drawn.
    for (MiniGamePrize& p : chests->prizes)
        p.sprite = &won;
    chests->openSprite = &open;
    chests->openSeconds = 0.5f;
    for (int i = 0; i < 3; ++i) {
        GameObject* chest = run.engine.CreateObject("Chest" + std::to_string(i));
        chest->AddComponent<Image>();
        run.engine.CreateObject("Prize", chest->transform())->AddComponent<Image>();
        chests->chests.push_back(chest);
    }
    // A bad index must not use up the free play either, or the pick of chest 1 could not start.
    chests->OpenChest(9);
    EXPECT_FALSE(chests->playing()) << "no such chest";
    chests->OpenChest(1);
    EXPECT_TRUE(chests->playing());
    EXPECT_EQ(chests->openedChest(), 1);
    chests->OpenChest(2);
    EXPECT_EQ(chests->openedChest(), 1) << "one chest per play";
    GameObject* picked = chests->chests[1].get();
    EXPECT_EQ(picked->GetComponent<Image>()->sprite, &open);
    GameObject* prize = picked->transform()->Find("Prize")->gameObject();
    EXPECT_TRUE(prize->activeSelf());
    EXPECT_EQ(prize->GetComponent<Image>()->sprite, &won);
    // The child was created active, so the game itself must have hidden the prizes of chests not
    // picked.
    EXPECT_FALSE(chests->chests[0]->transform()->Find("Prize")->gameObject()->activeSelf());
    run.Seconds(0.6);
    EXPECT_FALSE(chests->playing());
    // The first call depends on the draw, so only the number of calls and the closing end are
    // checked.
    ASSERT_EQ(tally->calls.size(), 2u);
    EXPECT_EQ(tally->calls[1], "end");
    chests->OpenChest(0);
    EXPECT_FALSE(chests->playing()) << "no play left";
    chests->SetFreePlays(1);
    chests->OpenChest(0);
    EXPECT_EQ(chests->openedChest(), 0);
}

TEST_F(Games, StartOnEnableStartsAPlayWhenTheObjectIsShown) {
    auto* chests = Make<ChestGame>({1});
    // Make has already enabled the component, so the object is hidden before the option is set;
    // showing it again is what triggers the start.
    chests->gameObject()->SetActive(false);
    chests->SetStartOnEnable(true);
    chests->gameObject()->SetActive(true);
    EXPECT_TRUE(chests->waitingForPick());
    // Starting takes the free play, even though no chest is picked yet.
    EXPECT_EQ(chests->GetFreePlays(), 0);
}

// ---- the daily calendar ----

struct Calendar : ::testing::Test {
    Runner run;
    DailyRewards* calendar = nullptr;
    std::vector<int> claimed;
    void SetUp() override {
        // Claims are stored in prefs, so an in-memory store gives each test a calendar never
        // claimed before.
        run.engine.prefs.OpenInMemory();
        calendar = run.engine.CreateObject("Daily")->AddComponent<DailyRewards>();
        for (int i = 1; i <= 3; ++i)
            calendar->days.push_back({.unit = "Gems", .amount = i * 5});
        calendar->claimed.Connect([this](int day) { claimed.push_back(day); });
    }
    // Noon, local time, on a day of May 2024.
    void At(int day, int hour = 12) {
        // Built as local time and then converted, so the calendar sees the intended local date in
        // any time zone.
        run.engine.clock.SetFixedUtc(DateTime(2024, 5, day, hour, 0, 0, DateTimeKind::Local).ToUniversalTime());
    }
};

TEST_F(Calendar, OneClaimADayTheNextDayGoesOnAndAMissedDayStartsAgain) {
    struct Step {
        int day, hour;
        bool canClaim;
        // CurrentDay as read before the claim: the day that the next successful claim would pay.
        int dayShown;
    };
    // Claims at every step that can claim.
    const Step steps[] = {
        {1, 12, true, 1},  {1, 23, false, 2},  // once a day
        {2, 0, true, 2},                       // the next calendar day, however soon
        {3, 9, true, 3},   {4, 9, true, 1},    // after the last day, day 1 again
        {5, 9, true, 2},   {8, 9, true, 1},    // two days missed: back to day 1
        {6, 9, false, 2},  {8, 18, false, 2},  // a clock set back claims nothing and keeps the place
        {9, 9, true, 2},
    };
    std::vector<int> expected;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.day) + " May " + std::to_string(s.hour) + ":00");
        At(s.day, s.hour);
        EXPECT_EQ(calendar->CanClaim(), s.canClaim);
        EXPECT_EQ(calendar->CurrentDay(), s.dayShown);
        EXPECT_EQ(calendar->Claim(), s.canClaim);
        if (s.canClaim) expected.push_back(s.dayShown);
    }
    EXPECT_EQ(claimed, expected);
    EXPECT_EQ(run.engine.prefs.GetInt("LastReward"), 2);
    auto stamp = DateTime::ParseStampText(run.engine.prefs.GetString("LastRewardTime"));
    ASSERT_TRUE(stamp.ok());
    EXPECT_EQ(stamp->Day(), 9);
}

TEST_F(Calendar, ADamagedStampCountsAsNeverClaimedAndAnEmptyCalendarGivesNothing) {
    At(3);
    run.engine.prefs.SetString("LastRewardTime", "not a stamp");
    run.engine.prefs.SetInt("LastReward", 2);
    EXPECT_TRUE(calendar->CanClaim());
    // The stored LastReward of 2 is ignored when its stamp cannot be read, so the calendar starts
    // at day 1 instead of going on to 3.
    EXPECT_EQ(calendar->CurrentDay(), 1);
    // Days count from 1: day 3 is the last entry, 3 * 5 = 15, and day 4 yields an empty reward.
    EXPECT_EQ(calendar->GetReward(3).amount, 15);
    EXPECT_TRUE(calendar->GetReward(4).unit.empty());
    calendar->days.clear();
    EXPECT_FALSE(calendar->Claim());
    EXPECT_EQ(calendar->CurrentDay(), 0);
}

}  // namespace
