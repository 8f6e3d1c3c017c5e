// The order in which a frame visits components: creation order in every hook, whichever classes
// have the hook, components removed or added between frames, and Start for components that
// become able to start while others start.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine/Engine.h"

using namespace fern;

namespace {

using Calls = std::vector<std::string>;

void Note(Calls* log, const std::string& label, const char* what) {
    std::string line = label;
    line += ':';
    line += what;
    log->push_back(line);
}

// Says every frame hook it gets; `onStart` runs inside its Start.
struct Loud : Component {
    std::string label;
    Calls* log = nullptr;
    std::function<void()> onStart;
    void Say(const char* what) { Note(log, label, what); }
    void Start() override {
        Say("Start");
        if (onStart) onStart();
    }
    void FixedUpdate() override { Say("Fixed"); }
    void Update() override { Say("Update"); }
    void LateUpdate() override { Say("Late"); }
};

// Has Start only: the frame stops visiting its class for the other hooks.
struct Quiet : Component {
    std::string label;
    Calls* log = nullptr;
    void Start() override { Note(log, label, "Start"); }
};

// Has LateUpdate only.
struct LateOnly : Component {
    std::string label;
    Calls* log = nullptr;
    void LateUpdate() override { Note(log, label, "Late"); }
};

struct FrameOrder : ::testing::Test {
    Engine engine;
    Calls log;
    template <typename T>
    T* Make(const std::string& label, bool enabled = true, GameObject* parent = nullptr) {
        auto* c = engine.CreateObject(label, parent ? parent->transform() : nullptr)->AddComponent<T>();
        c->label = label;
        c->log = &log;
        c->SetEnabled(enabled);
        return c;
    }
    Calls Frame() {
        log.clear();
        engine.Frame(0.02);
        return log;
    }
};

}  // namespace

TEST_F(FrameOrder, EveryHookVisitsItsComponentsInCreationOrderWhateverTheirClass) {
    Make<Loud>("a");
    Make<Quiet>("q");
    Make<LateOnly>("l");
    Make<Loud>("b");
    EXPECT_EQ(Frame(), (Calls{"a:Start", "q:Start", "b:Start", "a:Fixed", "b:Fixed", "a:Update", "b:Update",
                            "a:Late", "l:Late", "b:Late"}));
    // Later components of classes already known to lack a hook are not visited for it either.
    Make<Quiet>("q2");
    Make<LateOnly>("l2");
    Make<Loud>("c");
    EXPECT_EQ(Frame(), (Calls{"q2:Start", "c:Start", "a:Fixed", "b:Fixed", "c:Fixed", "a:Update", "b:Update",
                            "c:Update", "a:Late", "l:Late", "b:Late", "l2:Late", "c:Late"}));
}

TEST_F(FrameOrder, RemovedComponentsLeaveTheOthersInOrderAndNewOnesComeLast) {
    Make<Loud>("a");
    Loud* b = Make<Loud>("b");
    Make<Loud>("c");
    Frame();
    engine.Destroy(b->gameObject());
    Frame();
    Make<Loud>("d");
    EXPECT_EQ(Frame(), (Calls{"d:Start", "a:Fixed", "c:Fixed", "d:Fixed", "a:Update", "c:Update", "d:Update",
                            "a:Late", "c:Late", "d:Late"}));
}

TEST_F(FrameOrder, AStartEnablingOthersStartsLaterOnesAtOnceAndEarlierOnesInTheNextPass) {
    // The frame's first start pass meets a (disabled), then b, whose Start enables a, c and d and
    // creates e: c and d come after b and start in the same pass; a was passed and e is new, so
    // they start in the pass before Update.
    Loud* a = Make<Loud>("a", false);
    Loud* b = Make<Loud>("b");
    Loud* c = Make<Loud>("c", false);
    GameObject* holder = engine.CreateObject("holder");
    holder->SetActive(false);
    Make<Loud>("d", true, holder);
    b->onStart = [&] {
        a->SetEnabled(true);
        holder->SetActive(true);
        c->SetEnabled(true);
        Make<Loud>("e");
    };
    EXPECT_EQ(Frame(), (Calls{"b:Start", "c:Start", "d:Start", "b:Fixed", "c:Fixed", "d:Fixed", "a:Start",
                            "e:Start", "a:Update", "b:Update", "c:Update", "d:Update", "e:Update", "a:Late",
                            "b:Late", "c:Late", "d:Late", "e:Late"}));
}

TEST_F(FrameOrder, AComponentThatCouldNotStartStartsOnceItIsEnabledAgain) {
    Loud* a = Make<Loud>("a");
    Loud* b = Make<Loud>("b", false);
    a->onStart = [&] { b->gameObject()->SetActive(false); };
    Frame();
    b->SetEnabled(true);
    EXPECT_EQ(Frame(), (Calls{"a:Fixed", "a:Update", "a:Late"})) << "b's object is inactive";
    b->gameObject()->SetActive(true);
    EXPECT_EQ(Frame(), (Calls{"b:Start", "a:Fixed", "b:Fixed", "a:Update", "b:Update", "a:Late", "b:Late"}));
}
