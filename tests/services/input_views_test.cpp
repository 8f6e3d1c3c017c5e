/*
 * Checks that the input views turn pointer, timer and toggle activity into named notifications.
 * Each test adds a view to the shared views object, gives it a prefix, drives the runner or the
 * widget, and compares the names the Recorder has gathered, written as the prefix, "@" and the
 * event. The order of the names matters as much as their presence.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/services/crosspromotion/InputViews.h"

namespace fizz {
namespace {

// Keeps what it is told.
class Recorder : public fern::Cloneable<Recorder, BaseController> {
public:
    // Only the event name is kept; the sender and the data are dropped.
    void OnNotification(const std::string& event, fern::Object*, const std::any&) override { events.push_back(event); }
    std::vector<std::string> events;
};

class InputViewsTest : public ::testing::Test {
protected:
    // Recorder and views are siblings under one application object, and no test links the two
    // directly. The tagged camera looks at the origin from z -10, where the raycast test puts its
    // collider.
    InputViewsTest() {
        fern::GameObject* camera = engine.CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<fern::Camera>();
        camera->transform()->localPosition = {0, 0, -10};
        fern::GameObject* app = engine.CreateObject("App");
        app->AddComponent<BaseApplicationForTests>();
        recorder = engine.CreateObject("Controller", app->transform())->AddComponent<Recorder>();
        views = engine.CreateObject("Views", app->transform());
    }
    // An application with nothing of its own.
    class BaseApplicationForTests : public fern::Cloneable<BaseApplicationForTests, BaseApplication> {};
    // Leaves out "scene.start", which does not come from the view under test.
    std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const auto& e : recorder->events)
            if (e != "scene.start") out.push_back(e);
        return out;
    }
    fern::Runner runner;
    fern::Engine& engine = runner.engine;
    Recorder* recorder = nullptr;
    fern::GameObject* views = nullptr;
};

TEST_F(InputViewsTest, ARaycastViewTellsThePointersWayOverItsCollider) {
    views->AddComponent<fern::CircleCollider2D>()->radius = 1;
    views->AddComponent<CPRaycastView>()->prefix = "button";
    // The circle has radius 1 around the origin, so the first point is inside and the second,
    // about 4.2 units away, is outside.
    const fern::Vector2 on = runner.ToScreen({0, 0, 0}), off = runner.ToScreen({3, 3, 0});
    runner.PointerMove(off);
    runner.Frames(1);
    runner.PointerMove(on);
    runner.Frames(1);
    runner.PointerDown(on);
    runner.Frames(1);
    runner.PointerUp(on);
    runner.Frames(1);
    runner.PointerDown(on);
    runner.Frames(1);
    runner.PointerMove(off);
    runner.Frames(1);
    runner.PointerUp(off);
    runner.Frames(1);
    // The first press is released over the collider and gives up, then click. The second is
    // dragged off before the release and ends with out, giving neither.
    EXPECT_EQ(Events(), (std::vector<std::string>{"button@over", "button@down", "button@hold", "button@up",
                                                  "button@click", "button@down", "button@hold", "button@out"}));
}

TEST_F(InputViewsTest, ATimerViewStepsThenCompletes) {
    views->SetActive(false);  // the timer starts when enabled, with the settings of the scene
    auto* timer = views->AddComponent<CPTimerView>();
    timer->prefix = "t";
    timer->duration = 0.5f;
    timer->count = 3;
    views->SetActive(true);
    // Steps fall at 0.5, 1.0 and 1.5 seconds. The waits end at 0.45, 0.55 and 1.55, so they see
    // none, one and all three, with the completion right after the last.
    runner.Seconds(0.45);
    EXPECT_TRUE(Events().empty());
    runner.Seconds(0.1);
    EXPECT_EQ(Events(), std::vector<std::string>{"t@timer.step"});
    runner.Seconds(1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"t@timer.step", "t@timer.step", "t@timer.step", "t@timer.complete"}));
}

TEST_F(InputViewsTest, ATimerInRealTimeRunsWhileTheGameClockStandsStill) {
    engine.time.timeScale = 0;
    views->SetActive(false);
    auto* timer = views->AddComponent<CPTimerView>();
    timer->prefix = "r";
    timer->count = 1;
    timer->realTime = true;
    views->SetActive(true);
    // The duration keeps its default, which 1.1 seconds must cover.
    runner.Seconds(1.1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"r@timer.step", "r@timer.complete"}));
}

TEST_F(InputViewsTest, AToggleViewTellsEachChange) {
    auto* toggle = views->AddComponent<fern::Toggle>();
    views->AddComponent<CPToggleView>()->prefix = "sound";
    toggle->SetIsOn(false);
    // Setting the same value again is silent, so three calls give two events; the toggle starts
    // on, which makes the first call a change.
    toggle->SetIsOn(false);
    toggle->SetIsOn(true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"sound@change", "sound@change"}));
}

}  // namespace
}  // namespace fizz
