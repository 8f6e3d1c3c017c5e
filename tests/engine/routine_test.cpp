/*
 * Runs coroutines on an engine stepped by hand and checks, through a shared log of strings, when
 * each wait lets them go on. Recorder writes the three update hooks to the log and the routines
 * write their own entries between them, so the place of an entry shows the phase in which it
 * resumed. The fixture's Step gives frames of 0.02 s, one fixed step each, while some tests use
 * other frame lengths to get no fixed step or several. The last test leaves the fixture aside and
 * runs whole engines on two threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/engine/Engine.h"

using namespace fern;

namespace {

// Records which phase each step of its routines ran in.
struct Recorder : Component {
    // The hooks use this pointer unchecked, so it must be set before the first frame.
    std::vector<std::string>* log = nullptr;
    void FixedUpdate() override { log->push_back("FixedUpdate"); }
    void Update() override { log->push_back("Update"); }
    void LateUpdate() override { log->push_back("LateUpdate"); }
};

struct Fixture : ::testing::Test {
    Engine engine;
    std::vector<std::string> log;
    GameObject* go = nullptr;
    Recorder* rec = nullptr;
    void SetUp() override {
        go = engine.CreateObject("Host");
        rec = go->AddComponent<Recorder>();
        rec->log = &log;
    }
    // Frames of exactly one fixed step each.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.Frame(0.02);
    }
    // Gives the first match only, or -1, so an entry left from an earlier step would hide a later
    // one of the same name.
    int IndexOf(const std::string& entry) const {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i] == entry) return static_cast<int>(i);
        return -1;
    }
};

// Takes the wait and the name by value: parameters are moved into the coroutine frame and outlive
// the caller's temporaries, while a reference would dangle after the first suspension.
Routine WaitThen(std::vector<std::string>* log, WaitAwaiter wait, std::string name) {
    co_await std::move(wait);
    log->push_back(name);
}

}  // namespace

TEST_F(Fixture, StartRoutineRunsUpToTheFirstWaitInTheCallersFrame) {
    // The log goes in as a parameter, since a coroutine lambda keeps its captures in the closure
    // object and not in its own frame.
    auto body = [](std::vector<std::string>* l) -> Routine {
        l->push_back("before");
        co_await WaitFrame();
        l->push_back("after");
    };
    rec->StartRoutine(body(&log));
    EXPECT_EQ(log, std::vector<std::string>{"before"});
    Step();
    EXPECT_NE(IndexOf("after"), -1);
}

TEST_F(Fixture, WaitsResumeInTheirOwnPhaseOfTheFrame) {
    rec->StartRoutine(WaitThen(&log, WaitFixedStep(), "fixed"));
    rec->StartRoutine(WaitThen(&log, WaitFrame(), "frame"));
    rec->StartRoutine(WaitThen(&log, WaitEndOfFrame(), "end"));
    // 0.01 s is less than one frame, so this wait is over in the first; it resumes in the same
    // phase as WaitFrame, after it.
    rec->StartRoutine(WaitThen(&log, WaitSeconds(0.01), "seconds"));
    Step();
    const std::vector<std::string> expected{"FixedUpdate", "fixed",      "Update", "frame",
                                            "seconds",     "LateUpdate", "end"};
    EXPECT_EQ(log, expected);
}

TEST_F(Fixture, AFrameWithoutAFixedStepDoesNotResumeFixedStepWaits) {
    rec->StartRoutine(WaitThen(&log, WaitFixedStep(), "fixed"));
    engine.Frame(0.01);
    EXPECT_EQ(IndexOf("fixed"), -1);
    engine.Frame(0.01);
    const int at = IndexOf("fixed");
    ASSERT_GT(at, 0);
    EXPECT_EQ(log[static_cast<std::size_t>(at) - 1], "FixedUpdate")
        << "right after that frame's only FixedUpdate";
}

TEST_F(Fixture, SeveralFixedStepsInOneFrameResumeOneStepEach) {
    auto body = [](std::vector<std::string>* l) -> Routine {
        for (int i = 0; i < 3; ++i) {
            co_await WaitFixedStep();
            l->push_back("step");
        }
    };
    rec->StartRoutine(body(&log));
    // Three fixed steps in one frame. Each resumed step waits anew, and that wait is met by the
    // following fixed step, not by the current one.
    engine.Frame(0.06);
    const std::vector<std::string> expected{"FixedUpdate", "step", "FixedUpdate", "step",
                                            "FixedUpdate", "step", "Update",      "LateUpdate"};
    EXPECT_EQ(log, expected);
}

TEST_F(Fixture, WaitSecondsResumesInTheFirstFrameThatReachesItsEnd) {
    struct Case {
        double wait;
        int frames;  // frames of 0.02 s until it has resumed
    };
    // 0.05 s is not over after two frames (0.04) and needs a third (0.06). The others end right on
    // a frame, where rounding in the summed time must not cost an extra one.
    for (Case c : {Case{0.02, 1}, Case{0.05, 3}, Case{0.1, 5}, Case{1.0, 50}}) {
        log.clear();
        rec->StartRoutine(WaitThen(&log, WaitSeconds(c.wait), "done"));
        int frames = 0;
        while (IndexOf("done") == -1 && frames < 1000) {
            Step();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << "wait " << c.wait;
    }
}

TEST_F(Fixture, WaitSecondsDoesNotAdvanceWhileTimeScaleIsZero) {
    rec->StartRoutine(WaitThen(&log, WaitSeconds(0.1), "done"));
    engine.time.timeScale = 0;
    Step(100);
    EXPECT_EQ(IndexOf("done"), -1);
    EXPECT_EQ(IndexOf("FixedUpdate"), -1) << "no fixed step runs while frozen";
    EXPECT_NE(IndexOf("Update"), -1) << "frames still run";
    engine.time.timeScale = 1;
    // The 100 frozen frames counted for nothing, so the full 0.1 s, five frames, is still to run.
    Step(5);
    EXPECT_NE(IndexOf("done"), -1);
}

TEST_F(Fixture, WaitRealSecondsIgnoresTheTimeScale) {
    engine.time.timeScale = 0;
    rec->StartRoutine(WaitThen(&log, WaitRealSeconds(0.1), "done"));
    Step(4);
    EXPECT_EQ(IndexOf("done"), -1);
    Step(1);
    EXPECT_NE(IndexOf("done"), -1);
}

TEST_F(Fixture, WaitUntilTestsAtOnceThenEveryFrame) {
    bool flag = true;
    rec->StartRoutine(WaitThen(&log, WaitUntil([&] { return flag; }), "already"));
    EXPECT_EQ(log, std::vector<std::string>{"already"});
    flag = false;
    rec->StartRoutine(WaitThen(&log, WaitUntil([&] { return flag; }), "later"));
    Step(3);
    EXPECT_EQ(IndexOf("later"), -1);
    flag = true;
    Step();
    EXPECT_NE(IndexOf("later"), -1);
    int whileCount = 0;
    // The count is 1 when the wait begins and 2 after the first frame; in the second it reaches 3,
    // so the condition fails and the routine goes on.
    rec->StartRoutine(WaitThen(&log, WaitWhile([&] { return ++whileCount < 3; }), "while"));
    Step(2);
    EXPECT_NE(IndexOf("while"), -1);
}

TEST_F(Fixture, RoutinesResumeInTheOrderTheyBeganWaiting) {
    const char* names[] = {"r0", "r1", "r2", "r3", "r4"};
    for (const char* n : names) rec->StartRoutine(WaitThen(&log, WaitFrame(), n));
    Step();
    const int first = IndexOf("r0");
    ASSERT_NE(first, -1);
    // Asking for first + i checks more than order: no other entry may come between them.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(IndexOf(names[i]), first + i);
}

TEST_F(Fixture, AWaitBegunDuringAPhaseDoesNotResumeInThatPhase) {
    auto body = [](std::vector<std::string>* l) -> Routine {
        co_await WaitFrame();
        l->push_back("one");
        co_await WaitFrame();
        l->push_back("two");
        co_await WaitEndOfFrame();
        l->push_back("end1");
        co_await WaitEndOfFrame();
        l->push_back("end2");
    };
    rec->StartRoutine(body(&log));
    Step();
    EXPECT_NE(IndexOf("one"), -1);
    EXPECT_EQ(IndexOf("two"), -1);
    // The end-of-frame wait begins in an earlier phase of this same frame, so end1 still comes in
    // it, while the next such wait has to stay until the third frame.
    Step();
    EXPECT_NE(IndexOf("end1"), -1);
    EXPECT_EQ(IndexOf("end2"), -1);
    Step();
    EXPECT_NE(IndexOf("end2"), -1);
}

TEST_F(Fixture, AwaitingARoutineRunsItInsideAndResumesWhenItEnds) {
    auto child = [](std::vector<std::string>* l) -> Routine {
        l->push_back("child start");
        co_await WaitFrame();
        l->push_back("child end");
    };
    auto parent = [child](std::vector<std::string>* l) -> Routine {
        co_await child(l);
        l->push_back("parent after");
    };
    rec->StartRoutine(parent(&log));
    EXPECT_EQ(log, std::vector<std::string>{"child start"});
    Step();
    const int end = IndexOf("child end");
    ASSERT_NE(end, -1);
    EXPECT_EQ(IndexOf("parent after"), end + 1);
}

TEST_F(Fixture, WaitForASeparateRoutineResumesWhenItEnds) {
    RoutineHandle slow = rec->StartRoutine(WaitThen(&log, WaitSeconds(0.1), "slow"));
    auto waiter = [](std::vector<std::string>* l, RoutineHandle h) -> Routine {
        co_await WaitFor(h);
        l->push_back("waiter");
    };
    rec->StartRoutine(waiter(&log, slow));
    Step(4);
    EXPECT_EQ(IndexOf("waiter"), -1);
    Step();
    EXPECT_EQ(IndexOf("waiter"), IndexOf("slow") + 1);
}

TEST_F(Fixture, RoutinesStopWhenTheirObjectIsDestroyedOrDeactivatedButNotWhenDisabled) {
    rec->StartRoutine(WaitThen(&log, WaitFrame(), "ran"));
    rec->SetEnabled(false);
    Step();
    EXPECT_NE(IndexOf("ran"), -1) << "a disabled component keeps its routines";

    log.clear();
    rec->SetEnabled(true);
    rec->StartRoutine(WaitThen(&log, WaitFrame(), "ran"));
    go->SetActive(false);
    EXPECT_EQ(rec->RoutineCount(), 0u);
    Step();
    EXPECT_EQ(IndexOf("ran"), -1);

    go->SetActive(true);
    rec->StartRoutine(WaitThen(&log, WaitSeconds(1), "ran"));
    engine.Destroy(go);
    Step();
    // Destroy takes effect at the end of the frame, so the count is read after a step.
    EXPECT_EQ(engine.routines.Count(), 0u);
    Step(60);
    EXPECT_EQ(IndexOf("ran"), -1);
}

TEST_F(Fixture, DeactivatingAParentStopsTheChildsRoutines) {
    GameObject* child = engine.CreateObject("Child", go->transform());
    auto* c = child->AddComponent<Recorder>();
    c->log = &log;
    c->StartRoutine(WaitThen(&log, WaitFrame(), "child"));
    // The child's own active flag is untouched; being inactive through its parent is enough.
    go->SetActive(false);
    Step();
    EXPECT_EQ(IndexOf("child"), -1);
}

TEST_F(Fixture, ARoutineThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
    auto body = [](GameObject* self, std::vector<std::string>* l) -> Routine {
        self->SetActive(false);
        l->push_back("still running until the wait");
        co_await WaitFrame();
        l->push_back("never");
    };
    rec->StartRoutine(body(go, &log));
    // Active again before the first frame, so the routine would resume if it had only been paused;
    // it has to be gone for good.
    go->SetActive(true);
    Step(2);
    EXPECT_EQ(IndexOf("still running until the wait"), 0);
    EXPECT_EQ(IndexOf("never"), -1);
    EXPECT_EQ(engine.routines.Count(), 0u);
}

TEST_F(Fixture, StartRoutineOnAnInactiveObjectIsRefused) {
    go->SetActive(false);
    RoutineHandle h = rec->StartRoutine(WaitThen(&log, WaitFrame(), "x"));
    EXPECT_FALSE(engine.routines.IsRunning(h));
    EXPECT_TRUE(engine.log.Contains("inactive"));
}

TEST(EngineThreads, TwoEnginesSteppedSideBySideOnTwoThreadsDoNotDisturbEachOther) {
    auto run = [](std::uint64_t seed, std::vector<int>* out) {
        Engine engine({.seed = seed});
        GameObject* go = engine.CreateObject("Host");
        auto* c = go->AddComponent<Recorder>();
        std::vector<std::string> sink;
        c->log = &sink;
        auto body = [](Engine* e, std::vector<int>* o) -> Routine {
            for (int i = 0; i < 200; ++i) {
                o->push_back(e->random.Range(0, 1000));
                co_await WaitSeconds(0.05);
            }
        };
        c->StartRoutine(body(&engine, out));
        // The first number is drawn at once and the other 199 follow 0.05 s apart, three frames at
        // 60 per second. Even at four frames each, 796 would be enough.
        for (int f = 0; f < 800; ++f)
            engine.Frame(1.0 / 60);
    };
    std::vector<int> a1, b1, a2, b2;
    // One after the other first, as the reference for the runs on two threads.
    run(7, &a1);
    run(9, &b1);
    std::thread ta(run, 7, &a2), tb(run, 9, &b2);
    ta.join();
    tb.join();
    EXPECT_EQ(a1.size(), 200u);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(b1, b2);
    EXPECT_NE(a1, b1);
}
