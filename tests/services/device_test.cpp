/*
 * Checks how the game fits itself to a device and when it asks for a rating. The device tests
 * write a screen size, safe area or memory amount into the engine's fake device info, run the
 * settings code, and read the outcome from engine.graphics, a static flag or a RectTransform. The
 * rating tests let the runner pass time, enter the map by emitting LevelManager::OnMapState, and
 * read the window, the prefs, the fake analytics and the fake URL opener. ScreenResolution and
 * Rate keep static state that outlives an engine, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/services/device/DeviceSettings.h"

namespace fizz {
namespace {

using Res = std::optional<RenderingResolution>;

// The cast is unchecked, so it holds only while the engine's deviceInfo service is the fake one.
fern::FakeDeviceInfo& Device(fern::Engine& e) {
    return static_cast<fern::FakeDeviceInfo&>(*e.services.deviceInfo);
}

TEST(ScreenResolution, ChoosesByTheTableOfPhonesAndLeavesTheRest) {
    struct Case {
        int w, h;
        Res want;
    };
    // Sizes match as exact pairs, not by ratio or range: 1080x2220 gives 720x1480, while 1080x2340
    // has the same width and gives nothing. The choice is a single step: 1440x2560 becomes
    // 1080x1920 and is not reduced again to 720x1280.
    const Case cases[] = {
        {1080, 2220, RenderingResolution{720, 1480}}, {1440, 2960, RenderingResolution{720, 1480}},
        {1440, 2560, RenderingResolution{1080, 1920}}, {1080, 1920, RenderingResolution{720, 1280}},
        {720, 1280, RenderingResolution{540, 960}},    {1200, 1920, std::nullopt},
        {540, 960, std::nullopt},                      {1080, 2340, std::nullopt},
        {1440, 1920, std::nullopt},                    {0, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenResolution::Choose(c.w, c.h), c.want) << c.w << "x" << c.h;
}

class DeviceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenResolution::Reset();
        Rate::showedAtThisRun = false;
    }
    // The call is virtual, so under RateTest it runs that fixture's SetUp as well.
    void TearDown() override { SetUp(); }
    fern::Runner runner;
    // Declared after runner because members are initialised in order and this one refers into it.
    fern::Engine& engine = runner.engine;
};

TEST_F(DeviceSettingsTest, APhoneRendersAtItsTableSizeAndATabletIsNeverAdjustedAgain) {
    Device(engine).screenSize = {1080, 2220};
    // This one call sets the frame rate, the vSync count and the resolution, which is why no
    // separate SetScreenResolution is needed here.
    ScreenSettings::SetFrameRateAndSleep(engine);
    EXPECT_EQ(engine.graphics.targetFrameRate, 60);
    EXPECT_EQ(engine.graphics.vSyncCount, 1);
    EXPECT_EQ(engine.graphics.renderingResolution, (fern::PixelSize{720, 1480}));

    ScreenResolution::Reset();
    // Cleared so that an untouched size can be told from the 720x1480 left by the first half.
    engine.graphics.renderingResolution = {};
    Device(engine).screenSize = {1200, 1920};
    ScreenResolution::SetScreenResolution(engine);
    EXPECT_FALSE(ScreenResolution::isDeviceSupported);
    EXPECT_EQ(engine.graphics.renderingResolution, fern::PixelSize{});
    // This size is in the table and would give 720x1280, yet nothing changes, because the
    // 1200x1920 screen before it has already marked the device as unsupported.
    Device(engine).screenSize = {1080, 1920};
    ScreenResolution::SetScreenResolution(engine);
    EXPECT_EQ(engine.graphics.renderingResolution, fern::PixelSize{});
}

TEST_F(DeviceSettingsTest, AChosenResolutionIsKeptWhenTheScreenChanges) {
    Device(engine).screenSize = {1080, 1920};
    ScreenResolution::SetScreenResolution(engine);
    Device(engine).screenSize = {720, 1280};
    ScreenResolution::SetScreenResolution(engine);
    // The expected size is the choice made for the first screen, 1080x1920. A fresh choice for the
    // second screen, 720x1280, would have been 540x960.
    EXPECT_EQ(engine.graphics.renderingResolution, (fern::PixelSize{720, 1280}));
}

TEST(MobileQuality, ChoosesTheLevelByMemoryAndLandscapeSizesByTheirTable) {
    MobileQualitySettings q;
    // The bound is inclusive: 1536 MB is still low and 1537 MB is the first high amount.
    EXPECT_EQ(q.QualityName(1536), "LowAndroid");
    EXPECT_EQ(q.QualityName(1537), "HighAndroid");
    struct Case {
        int w, h, memory;
        Res want;
    };
    // The rows at 2500 and 2499 MB, and at 1500 and 1499 MB, stand on the two sides of a step,
    // where the round number already earns the larger size. A table entry may return the screen's
    // own size, as 1024x768 does, which is not the same as nullopt for the unlisted 2560x1080.
    const Case cases[] = {
        {1920, 1080, 4096, RenderingResolution{1440, 810}}, {1920, 1080, 1000, RenderingResolution{960, 540}},
        {1280, 720, 2500, RenderingResolution{960, 540}},   {1280, 720, 2499, RenderingResolution{640, 360}},
        {960, 540, 1500, RenderingResolution{720, 405}},    {960, 540, 1499, RenderingResolution{640, 360}},
        {2048, 1536, 1000, RenderingResolution{1024, 768}}, {2048, 1536, 4096, RenderingResolution{1536, 1152}},
        {1024, 768, 4096, RenderingResolution{1024, 768}},  {2560, 1080, 4096, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MobileQualitySettings::QualityResolution(c.w, c.h, c.memory, 1536), c.want)
            << c.w << "x" << c.h << " with " << c.memory << " MB";
}

TEST_F(DeviceSettingsTest, QualityFollowsTheMachinesMemory) {
    for (int memory : {1024, 8192}) {
        Device(engine).systemMemoryMB = memory;
        fern::GameObject* o = engine.CreateObject("Quality");
        o->AddComponent<MobileQualitySettings>();
        runner.Frames(1);
        // The flag is static, so the second pass also shows that a new component overwrites the
        // value the first one left.
        EXPECT_EQ(MobileQualitySettings::isHighQuality, memory > 1536);
        engine.Destroy(o);
        runner.Frames(1);
    }
}

TEST_F(DeviceSettingsTest, APanelMovesBelowANotchOnly) {
    for (bool notch : {false, true}) {
        Device(engine).safeArea = notch ? fern::Rect{0, 0, 1080, 1820} : fern::Rect{0, 0, 1080, 1920};
        fern::GameObject* o = engine.CreateObject("Panel");
        // The object stays inactive while it is put together, so that Notch wakes up with its
        // target position and the panel's starting position already set. The result is read
        // straight after activation, with no frame in between.
        o->SetActive(false);
        auto* rt = o->AddComponent<fern::RectTransform>();
        rt->anchoredPosition = {10, -22};
        o->AddComponent<Notch>()->posIfNotchDetected = -80;
        o->SetActive(true);
        EXPECT_EQ(rt->anchoredPosition.y, notch ? -80 : -22);
        EXPECT_EQ(rt->anchoredPosition.x, 10);
    }
}

class RateTest : public DeviceSettingsTest {
protected:
    void SetUp() override {
        DeviceSettingsTest::SetUp();
        engine.prefs.OpenInMemory();
        window = engine.CreateObject("RateWindow");
        window->SetActive(false);
        rate = engine.CreateObject("Rate")->AddComponent<Rate>();
        rate->rateWindow = window;
    }
    // Returns whether this very emission opened the window. It closes the window again so that the
    // next call starts from a closed one; tests that need it open emit the event themselves.
    bool EnterMap() {
        LevelManager::OnMapState.Emit();
        const bool shown = window->activeSelf();
        window->SetActive(false);
        return shown;
    }
    std::vector<std::string> RateEvents() {
        std::vector<std::string> out;
        for (const auto& e : static_cast<fern::FakeAnalytics&>(*engine.services.analytics).Events())
            if (e.name == "Rate") out.push_back(e.params.at("rateWindow"));
        return out;
    }
    fern::GameObject* window = nullptr;
    Rate* rate = nullptr;
};

TEST_F(RateTest, NeverInTheFirstFiveMinutesAndAtMostOncePerRun) {
    runner.Seconds(299);
    EXPECT_FALSE(EnterMap());
    // Brings the total to 300.1 seconds, just past five minutes. The refused entry at 299 seconds
    // did not use up the run's one showing.
    runner.Seconds(1.1);
    EXPECT_TRUE(EnterMap());
    EXPECT_FALSE(EnterMap());
    EXPECT_EQ(engine.prefs.GetInt("rate_ShowCount"), 1);
    EXPECT_EQ(RateEvents(), std::vector<std::string>{"showRate"});
}

TEST_F(RateTest, AtMostSixTimesInAll) {
    runner.Seconds(300);
    int shown = 0;
    for (int run = 0; run < 8; ++run) {
        // Clearing the flag stands for a new run, while the stored count carries on: of eight runs
        // the first six show the prompt and the last two are refused.
        Rate::showedAtThisRun = false;
        shown += EnterMap() ? 1 : 0;
    }
    EXPECT_EQ(shown, 6);
    EXPECT_EQ(engine.prefs.GetInt("rate_ShowCount"), 6);
}

TEST_F(RateTest, TheRateButtonOpensTheStorePageAndEndsThePromptForGood) {
    runner.Seconds(300);
    LevelManager::OnMapState.Emit();
    ASSERT_TRUE(window->activeSelf());
    rate->RateGame();
    EXPECT_FALSE(window->activeSelf());
    EXPECT_EQ(engine.prefs.GetInt("Rated"), 1);
    EXPECT_EQ(static_cast<fern::FakeUrlOpener&>(*engine.services.urlOpener).Opened(),
              std::vector<std::string>{"market://details?id=com.fernfizz.game"});
    // With the flag cleared and only one showing counted, the stored "Rated" is what keeps the
    // prompt shut.
    Rate::showedAtThisRun = false;
    EXPECT_FALSE(EnterMap());
    EXPECT_EQ(RateEvents(), (std::vector<std::string>{"showRate", "confirmRate"}));
}

TEST_F(RateTest, CancelOnlyClosesThePrompt) {
    runner.Seconds(300);
    LevelManager::OnMapState.Emit();
    rate->Cancel();
    EXPECT_FALSE(window->activeSelf());
    EXPECT_FALSE(engine.prefs.HasKey("Rated"));
    // No "Rated" was stored, so a new run may ask again.
    Rate::showedAtThisRun = false;
    EXPECT_TRUE(EnterMap());
    EXPECT_EQ(RateEvents(), (std::vector<std::string>{"showRate", "cancelRate", "showRate"}));
}

TEST_F(RateTest, ADisabledPromptDoesNotListen) {
    runner.Seconds(300);
    rate->SetEnabled(false);
    EXPECT_FALSE(EnterMap());
}

}  // namespace
}  // namespace fizz
