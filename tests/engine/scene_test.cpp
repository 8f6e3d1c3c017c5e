/*
 * Builds small object trees in an engine, steps frames by hand and checks what becomes of them:
 * which hooks run and in what order, when removals take effect, and how paths, transforms, copies,
 * messages and scenes behave. Hooks writes label:hook entries to a log the fixture owns, and tests
 * compare that log as a whole or clear it before the part they look at. Frame(0) lets queued
 * removals happen without moving game time. The two tests at the end use Signal and Random alone,
 * with no engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine/Engine.h"

using namespace fern;

namespace {

// Writes each lifecycle hook it receives into a shared log, prefixed with its label.
struct Hooks : Cloneable<Hooks> {
    std::string label;
    std::vector<std::string>* log = nullptr;
    Ref<GameObject> target;
    void Say(const char* what) {
        if (log) log->push_back(label + ":" + what);
    }
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void Start() override { Say("Start"); }
    void FixedUpdate() override { Say("FixedUpdate"); }
    void Update() override { Say("Update"); }
    void LateUpdate() override { Say("LateUpdate"); }
    void OnDisable() override { Say("OnDisable"); }
    void OnDestroy() override { Say("OnDestroy"); }
    void Ping() { Say("Ping"); }
};

struct SceneFixture : ::testing::Test {
    Engine engine;
    std::vector<std::string> log;
    void SetUp() override {
        engine.types.Register<Hooks>("Hooks").Field("target", &Hooks::target).Method("Ping", &Hooks::Ping);
    }
    // On an active object Awake and OnEnable are over before label and log are set, so they leave
    // no entry. On an inactive one they run at activation and are logged.
    Hooks* Add(GameObject* go, std::string label) {
        auto* h = go->AddComponent<Hooks>();
        h->label = std::move(label);
        h->log = &log;
        return h;
    }
};

}  // namespace

TEST_F(SceneFixture, LifecycleHooksRunInOrderOverAFrame) {
    GameObject* go = engine.CreateObject("A");
    auto* h = go->AddComponent<Hooks>();
    h->log = &log;
    h->label = "a";
    // Awake/OnEnable ran inside AddComponent before the label was set; start over for the frame.
    log.clear();
    engine.Frame(0.02);
    const std::vector<std::string> expected{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"};
    EXPECT_EQ(log, expected);
    log.clear();
    go->SetActive(false);
    go->SetActive(true);
    // The object still goes through the whole frame, and only then come OnDisable and OnDestroy.
    // Start is absent, as it ran once in the first frame and turning the object off and on does
    // not repeat it.
    engine.Destroy(go);
    engine.Frame(0.02);
    const std::vector<std::string> tail{"a:OnDisable",  "a:OnEnable",  "a:FixedUpdate", "a:Update",
                                        "a:LateUpdate", "a:OnDisable", "a:OnDestroy"};
    EXPECT_EQ(log, tail);
}

TEST_F(SceneFixture, AComponentOnAnInactiveObjectWakesWhenItIsActivated) {
    GameObject* parent = engine.CreateObject("P");
    parent->SetActive(false);
    GameObject* child = engine.CreateObject("C", parent->transform());
    Add(child, "c");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
}

TEST_F(SceneFixture, ADisabledComponentIsAwokenButNotEnabledOrUpdated) {
    GameObject* go = engine.CreateObject("A");
    go->SetActive(false);
    // Added while the object is inactive, so that the component can be disabled before anything
    // wakes it; on an active object OnEnable would have run already.
    Hooks* h = Add(go, "a");
    h->SetEnabled(false);
    go->SetActive(true);
    engine.Frame(0.02);
    EXPECT_EQ(log, std::vector<std::string>{"a:Awake"});
    h->SetEnabled(true);
    EXPECT_EQ(log.back(), "a:OnEnable");
}

TEST_F(SceneFixture, ARefToADestroyedObjectIsNullFromTheNextFrameOn) {
    GameObject* go = engine.CreateObject("A");
    Hooks* h = Add(go, "a");
    Ref<GameObject> ref = go;
    Ref<Hooks> cref = h;
    engine.Destroy(go);
    EXPECT_EQ(ref.get(), go) << "still there until the end of the frame";
    engine.Frame(0.02);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(cref);
    // A new object reusing the slot is not mistaken for the old one.
    GameObject* other = engine.CreateObject("B");
    // A Ref that knew only its slot would now point at B.
    EXPECT_FALSE(ref);
    EXPECT_NE(ref.get(), other);
}

TEST_F(SceneFixture, DestroyWithADelayWaitsForGameTime) {
    GameObject* go = engine.CreateObject("A");
    Ref<GameObject> ref = go;
    engine.Destroy(go, 0.1);
    // Four frames bring game time to 0.08 s. The 50 frozen ones add nothing, and the one after
    // them reaches the 0.1 s due.
    for (int i = 0; i < 4; ++i)
        engine.Frame(0.02);
    EXPECT_TRUE(ref);
    engine.time.timeScale = 0;
    for (int i = 0; i < 50; ++i)
        engine.Frame(0.02);
    EXPECT_TRUE(ref) << "a frozen game clock holds delayed removals";
    engine.time.timeScale = 1;
    engine.Frame(0.02);
    EXPECT_FALSE(ref);
}

TEST_F(SceneFixture, DelayedRemovalsQueuedInAnyOrderEachGoWhenDue) {
    // The queue is skipped until its earliest removal is due: a shorter delay or an immediate
    // removal queued after a longer one must not wait for it.
    struct Case {
        const char* name;
        double delay;
    };
    const std::vector<Case> cases = {{"late", 0.3}, {"early", 0.1}, {"middle", 0.2}};
    std::vector<Ref<GameObject>> refs;
    for (const Case& c : cases) {
        GameObject* go = engine.CreateObject(c.name);
        refs.emplace_back(go);
        engine.Destroy(go, c.delay);
    }
    engine.Frame(0.02);
    GameObject* now = engine.CreateObject("now");
    Ref<GameObject> nowRef = now;
    engine.Destroy(now);
    engine.Frame(0.02);
    EXPECT_FALSE(nowRef) << "an immediate removal behind delayed ones";
    std::vector<std::string> gone;
    for (int frame = 0; frame < 30 && gone.size() < cases.size(); ++frame) {
        engine.Frame(0.02);
        for (std::size_t i = 0; i < cases.size(); ++i)
            if (!refs[i] && std::find(gone.begin(), gone.end(), cases[i].name) == gone.end()) {
                gone.push_back(cases[i].name);
                // The delays were given at time 0, so they compare directly with the clock. The
                // 1e-6 absorbs rounding, and 0.03 allows one frame of 0.02 s plus a margin.
                EXPECT_GE(engine.time.time + 1e-6, cases[i].delay) << cases[i].name << " went early";
                EXPECT_LT(engine.time.time, cases[i].delay + 0.03) << cases[i].name << " went late";
            }
    }
    EXPECT_EQ(gone, (std::vector<std::string>{"early", "middle", "late"}));
}

TEST_F(SceneFixture, DestroyingAParentRemovesTheSubtreeChildrenFirstHooksParentsFirst) {
    GameObject* p = engine.CreateObject("P");
    GameObject* c = engine.CreateObject("C", p->transform());
    Add(p, "p");
    Add(c, "c");
    // Gets Start out of the way, so it does not turn up in the log compared below.
    engine.Frame(0);
    log.clear();
    Ref<GameObject> cref = c;
    engine.Destroy(p);
    engine.Frame(0);
    EXPECT_FALSE(cref);
    // The frame that removes the tree still updates it first; the substring also catches
    // FixedUpdate and LateUpdate, leaving just the removal hooks.
    std::erase_if(log, [](const std::string& s) { return s.find("Update") != std::string::npos; });
    const std::vector<std::string> expected{"p:OnDisable", "c:OnDisable", "p:OnDestroy", "c:OnDestroy"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(SceneFixture, FindWalksPathsAndSeesInactiveObjects) {
    GameObject* canvas = engine.CreateObject("CanvasGlobal");
    GameObject* menu = engine.CreateObject("MenuPlay", canvas->transform());
    GameObject* image = engine.CreateObject("Image", menu->transform());
    engine.CreateObject("Video", image->transform());
    menu->SetActive(false);
    EXPECT_EQ(engine.Find("CanvasGlobal/MenuPlay"), menu);
    EXPECT_EQ(engine.Find("CanvasGlobal"), canvas);
    EXPECT_EQ(menu->transform()->Find("Image/Video")->gameObject()->name, "Video");
    EXPECT_EQ(engine.Find("CanvasGlobal/Missing"), nullptr);
    EXPECT_EQ(engine.Find("Nope"), nullptr);
}

TEST_F(SceneFixture, WorldTransformsComposeThroughParents) {
    GameObject* p = engine.CreateObject("P");
    p->transform()->localPosition = {10, 0, 0};
    p->transform()->localRotation = 90;
    p->transform()->localScale = {2, 2, 1};
    GameObject* c = engine.CreateObject("C", p->transform());
    c->transform()->localPosition = {1, 0, -0.5f};
    // Scale, then rotation, then offset: (1, 0) doubles to (2, 0), turns by 90 degrees to (0, 2)
    // and moves by 10 to (10, 2). The z scale of 1 leaves -0.5 as it is.
    const Vector3 w = c->transform()->position();
    EXPECT_NEAR(w.x, 10, 1e-5);
    EXPECT_NEAR(w.y, 2, 1e-5);
    EXPECT_NEAR(w.z, -0.5f, 1e-5);
    // Takes a world position and has to undo the parent's transform: from (-10, 0) relative to the
    // parent, turned back to (0, 10) and halved to a local (0, 5).
    c->transform()->SetPosition({0, 0, 0});
    EXPECT_NEAR(c->transform()->position().x, 0, 1e-5);
    EXPECT_NEAR(c->transform()->position().y, 0, 1e-5);
    // Reparenting keeps the world position.
    c->transform()->SetParent(nullptr);
    EXPECT_NEAR(c->transform()->localPosition.x, 0, 1e-5);
    EXPECT_EQ(engine.Roots().size(), 2u);
}

TEST_F(SceneFixture, InstantiateCopiesATreeAndRedirectsInnerReferences) {
    GameObject* tmpl = engine.CreateObject("Item");
    tmpl->tag = "Item";
    GameObject* sprite = engine.CreateObject("Sprite", tmpl->transform());
    Hooks* h = Add(tmpl, "copy");
    // One reference stays inside the tree and the one set on the inner Hooks leads out of it; only
    // the first may change in the copy.
    h->target = sprite;
    GameObject* outside = engine.CreateObject("Outside");
    Hooks* h2 = Add(sprite, "inner");
    h2->target = outside;
    log.clear();
    // The label and log are copied before the new components wake, which is why their Awake shows
    // up in the log, unlike after Add.
    GameObject* copy = engine.Instantiate(*tmpl, Vector3{3, 4, 0});
    ASSERT_NE(copy, tmpl);
    EXPECT_EQ(copy->tag, "Item");
    EXPECT_EQ(copy->transform()->position(), (Vector3{3, 4, 0}));
    Hooks* ch = copy->GetComponent<Hooks>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->target.get(), copy->transform()->Find("Sprite")->gameObject())
        << "inner ref points into the copy";
    EXPECT_EQ(copy->transform()->Find("Sprite")->gameObject()->GetComponent<Hooks>()->target.get(), outside);
    // The copy is woken parent first, after the whole tree exists.
    EXPECT_EQ(log,
              (std::vector<std::string>{"copy:Awake", "copy:OnEnable", "inner:Awake", "inner:OnEnable"}));
    EXPECT_EQ(engine.FindGameObjectsWithTag("Item").size(), 2u);
}

TEST_F(SceneFixture, MessagesCallRegisteredMethodsOnActiveObjects) {
    GameObject* field = engine.CreateObject("GameField");
    GameObject* a = engine.CreateObject("A", field->transform());
    GameObject* b = engine.CreateObject("B", field->transform());
    Add(a, "a");
    Add(b, "b");
    b->SetActive(false);
    log.clear();
    // The result counts the calls made: A gets Ping, and the inactive B is passed over.
    EXPECT_EQ(field->BroadcastMessage("Ping"), 1);
    EXPECT_EQ(log, std::vector<std::string>{"a:Ping"});
    EXPECT_EQ(a->SendMessage("NoSuchMethod"), 0);
}

TEST_F(SceneFixture, ChangingChildrenWhileWalkingThemIsACheckedError) {
    GameObject* p = engine.CreateObject("P");
    engine.CreateObject("C", p->transform());
    // The body runs in a child process that has to die with "walked" in its error output, so
    // nothing changes in this one.
    EXPECT_DEATH(p->transform()->ForEachChild([&](Transform&) { engine.CreateObject("D", p->transform()); }),
                 "walked");
}

TEST_F(SceneFixture, UnloadingASceneDestroysItsRootsButNotPersistentOnes) {
    engine.CreateObject("MainRoot");
    const int shop = engine.BeginScene("Shop");
    GameObject* shopRoot = engine.CreateObject("ShopRoot");
    GameObject* music = engine.CreateObject("Music");
    engine.DontDestroyOnLoad(music);
    Ref<GameObject> shopRef = shopRoot, musicRef = music;
    EXPECT_EQ(engine.FindScene("Shop"), shop);
    engine.UnloadScene(shop);
    engine.Frame(0);
    EXPECT_FALSE(shopRef);
    EXPECT_TRUE(musicRef);
    EXPECT_NE(engine.Find("MainRoot"), nullptr);
    EXPECT_EQ(engine.FindScene("Shop"), -1);
    EXPECT_EQ(engine.activeScene(), 0);
}

TEST(Signals, EmitIsSafeWhileHandlersConnectAndDisconnect) {
    Signal<int> s;
    std::vector<int> got;
    // Declared before the first handler, which captures it by reference because the later handler
    // has no token yet.
    SignalToken t2 = 0;
    s.Connect([&](int v) {
        got.push_back(v);
        s.Disconnect(t2);                                   // removes a later handler mid-emit
        s.Connect([&](int w) { got.push_back(100 + w); });  // joins from the next emit
    });
    t2 = s.Connect([&](int v) { got.push_back(-v); });
    s.Emit(1);
    EXPECT_EQ(got, std::vector<int>{1});
    // The first handler adds 2, and the one it connected during the first emit adds 102. The
    // handler it connects now stays silent until a further emit.
    s.Emit(2);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 102}));
}

TEST(RandomSource, ASeedReproducesTheStreamAndRangesHoldTheirBounds) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const int x = a.Range(3, 7);
        EXPECT_EQ(x, b.Range(3, 7));
        EXPECT_GE(x, 3);
        // The int range leaves out its upper bound, giving 3 to 6, while the float check below
        // allows the upper bound itself.
        EXPECT_LT(x, 7);
        differs |= x != c.Range(3, 7);
        const float f = a.Range(0.4f, 0.6f);
        // b repeats each draw of a, even where the value is not used, or the two streams would
        // drift apart in the next round.
        b.Range(0.4f, 0.6f);
        EXPECT_GE(f, 0.4f);
        EXPECT_LE(f, 0.6f);
        const Vector2 p = a.insideUnitCircle();
        b.insideUnitCircle();
        EXPECT_LE(p.Magnitude(), 1.0001f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5) << "an empty range returns its minimum";
}
