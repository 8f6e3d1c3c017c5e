/*
 * Tests the interface layer: canvas scaling and rectangle layout, the reuse of a kept layout,
 * drawing order and draw commands, pointer handling for buttons, toggles and scroll views, world
 * canvases and loading from a prefab. Tests build small object trees through the fixture's
 * helpers, feed pointer events through a Runner and step frames, then look at screen rectangles,
 * the command list from BuildFrame, Raycast results or callback counts. Screen rectangles and
 * pointer positions have their origin at the bottom left, while draw commands count y from the
 * top, so expected command centres are written as 960 minus y. The layout cache tests run the same
 * change on two separate games and compare everything visible.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <sstream>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"

using namespace fern;

namespace {

// A scene component the buttons and toggles call through their bindings.
struct Listener : Cloneable<Listener> {
    int hits = 0;
    std::vector<bool> flags;
    // Hit takes no argument and serves button bindings; Flag receives the new value from a
    // toggle's binding.
    void Hit() { ++hits; }
    void Flag(bool on) { flags.push_back(on); }
};

// The Runner owns the engine, and the reference below is a shorthand for it, so run has to be
// declared first.
struct UiFixture : ::testing::Test {
    Sprite square{"sprites/square", "/dev/null", {1, 1}};
    // Twice as wide as it is high, unlike square, so that keeping the aspect visibly changes the
    // drawn size.
    Sprite wide{"sprites/wide", "/dev/null", {2, 1}};
    Runner run;
    Engine& engine = run.engine;

    // Bindings and prefabs look types and methods up by name, so the UI types and the listener's
    // two methods are registered before a test builds anything. The window equals the canvases'
    // reference resolution, which makes the scale 1: unless a test changes the window, canvas
    // units are pixels and the centre is (270, 480).
    void SetUp() override {
        RegisterUiTypes(engine.types);
        engine.types.Register<Listener>("Listener")
            .Method("Hit", &Listener::Hit)
            .Method("Flag", &Listener::Flag);
        engine.graphics.screen = {540, 960};
    }

    // A match of 0 scales by width alone and 1 by height alone.
    Canvas* MakeCanvas(const char* name, int sortingOrder = 0, float match = 0) {
        GameObject* go = engine.CreateObject(name);
        auto* c = go->AddComponent<Canvas>();
        c->referenceResolution = {540, 960};
        c->matchWidthOrHeight = match;
        c->sortingOrder = sortingOrder;
        return c;
    }
    // With the default anchors and pivot, pos is the offset from the parent's centre and size is
    // the full size. When the anchors are spread apart, size is added to the span between them
    // instead: -20 makes the box 20 narrower than that span.
    RectTransform* Box(Component* parent, const char* name, Vector2 pos, Vector2 size,
                       Vector2 anchorMin = {0.5f, 0.5f}, Vector2 anchorMax = {0.5f, 0.5f},
                       Vector2 pivot = {0.5f, 0.5f}) {
        GameObject* go = engine.CreateObject(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    // The image has no sprite, so it draws as a plain coloured quad.
    Image* Panel(Component* parent, const char* name, Vector2 pos, Vector2 size,
                 Color color = Color::white()) {
        auto* img = Box(parent, name, pos, size)->gameObject()->AddComponent<Image>();
        img->color = color;
        return img;
    }
    // The fade is set to 0 so that a change of state shows its full colour in the next frame;
    // tests about fading set a duration themselves.
    Button* MakeButton(Component* parent, const char* name, Vector2 pos, Vector2 size) {
        Image* img = Panel(parent, name, pos, size);
        auto* b = img->gameObject()->AddComponent<Button>();
        b->fadeDuration = 0;
        return b;
    }
    Listener* MakeListener() { return engine.CreateObject("Listener")->AddComponent<Listener>(); }
    // The component name is left empty, so the method is looked up by its own name on the
    // listener's object. The click test fills the component in as well.
    static MethodBinding Bind(Listener* l, const char* method) {
        MethodBinding b;
        b.target = l->gameObject();
        b.method = method;
        return b;
    }
    // Names of the commands of one frame, in drawing order.
    std::vector<std::string> DrawOrder() const {
        std::vector<std::string> names;
        for (const auto& c : engine.graphics.BuildFrame())
            names.push_back(c.object);
        return names;
    }
    // Empty when the object draws nothing, so tests check the size or know the object is visible
    // before they index the result.
    std::vector<DrawCommand> CommandsOf(const std::string& name) const {
        std::vector<DrawCommand> out;
        for (auto& c : engine.graphics.BuildFrame())
            if (c.object == name) out.push_back(c);
        return out;
    }
    static Vector2 CentreOf(const RectTransform* rt) { return rt->GetScreenRect().center(); }
    // The component's object must carry a RectTransform; without one this would follow a null
    // pointer.
    static Vector2 CentreOf(const Component* c) { return CentreOf(c->GetComponent<RectTransform>()); }
    // The pointer event is handled by the frame that follows it, so each of these helpers runs one
    // frame before the test looks at the result.
    void Press(Vector2 p) {
        run.PointerDown(p);
        run.Frames(1);
    }
    void MoveTo(Vector2 p) {
        run.PointerMove(p);
        run.Frames(1);
    }
    void Release(Vector2 p) {
        run.PointerUp(p);
        run.Frames(1);
    }
};

// Allows a hundredth of a pixel, which absorbs the rounding of float scale factors.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-2) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-2) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-2) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-2) << what;
}

using UiLayout = UiFixture;
using UiDrawing = UiFixture;
using UiPointer = UiFixture;
using UiWorld = UiFixture;
using UiScene = UiFixture;

}  // namespace

// ---- layout ----

TEST_F(UiLayout, CanvasScaleMapsElementsToTheSameScreenRectsAtEveryWindowSize) {
    // widest 0 lets the canvas cover the whole window; the default 3:4 centres a wide window's
    // game area (left edge `left`, width `areaWidth`).
    struct Case {
        int width, height;
        float match, scale;
        // Rows that leave these out cover the whole window: a widest of 0 sets no limit, and an
        // areaWidth of 0 is replaced by the window's width further down.
        float widest = 0, left = 0, areaWidth = 0;
    };
    // The scale is (width/540)^(1-match) * (height/960)^match, taken over the game area. At
    // 1280x720 with match 0.5 that is the root of 2.370 * 0.75, about 1.333. With the 0.75 limit
    // the same window has an area 720 * 0.75 = 540 wide, starting at (1280 - 540) / 2 = 370, and a
    // scale of 1.
    const Case cases[] = {
        {540, 960, 0, 1},
        {1080, 1920, 0, 2},
        {1280, 720, 0.5f, std::sqrt((1280.0f / 540) * (720.0f / 960))},  // halfway in log space
        {1280, 720, 1, 0.75f},
        {540, 960, 0, 1, 0.75f, 0, 540},
        {768, 1024, 0, 768.0f / 540, 0.75f, 0, 768},
        {1280, 720, 0, 1, 0.75f, 370, 540},
        {800, 600, 0, 450.0f / 540, 0.75f, 175, 450},
    };
    for (const Case& k : cases) {
        // Each case gets its own engine, so no canvas or scale from the previous window size is
        // carried over.
        Runner local;
        Engine& e = local.engine;
        e.graphics.screen = {k.width, k.height};
        e.graphics.layout.widestAspect = k.widest;
        // The reference resolution is left at its default; the expected scales depend on that
        // being 540 by 960.
        Canvas* canvas = e.CreateObject("Canvas")->AddComponent<Canvas>();
        canvas->matchWidthOrHeight = k.match;
        GameObject* centred = e.CreateObject("Centred", canvas->transform());
        auto* a = centred->AddComponent<RectTransform>();
        a->anchoredPosition = {10, 20};
        a->sizeDelta = {100, 50};
        centred->AddComponent<Image>();
        GameObject* corner = e.CreateObject("Corner", canvas->transform());
        auto* b = corner->AddComponent<RectTransform>();
        // Anchors and pivot all sit in the upper right corner, so the element keeps its distance
        // from that corner: 10 in from both edges and 40 wide, it starts 50 units before the right
        // edge.
        b->anchorMin = b->anchorMax = b->pivot = {1, 1};
        b->anchoredPosition = {-10, -10};
        b->sizeDelta = {40, 40};
        local.Frames(1);

        const std::string what = std::to_string(k.width) + "x" + std::to_string(k.height);
        const float s = k.scale, h = static_cast<float>(k.height);
        const float left = k.left, w = k.areaWidth > 0 ? k.areaWidth : static_cast<float>(k.width);
        EXPECT_NEAR(canvas->scaleFactor, s, 1e-4) << what;
        EXPECT_NEAR(canvas->size().x, w / s, 1e-2) << what;
        // The pivot is the centre, so the left edge is the area's middle plus 10 units minus half
        // of the width of 100, each multiplied by the scale.
        ExpectRect(a->GetScreenRect(),
                   {left + w / 2 + 10 * s - 50 * s, h / 2 + 20 * s - 25 * s, 100 * s, 50 * s}, what);
        ExpectRect(b->GetScreenRect(), {left + w - 50 * s, h - 50 * s, 40 * s, 40 * s}, what);
        const auto frame = e.graphics.BuildFrame();
        // Just the centred object has an Image; the corner one takes part in the layout without
        // drawing.
        ASSERT_EQ(frame.size(), 1u) << what;
        EXPECT_NEAR(frame[0].center.x, left + w / 2 + 10 * s, 1e-2) << what;
        EXPECT_NEAR(frame[0].center.y, h / 2 - 20 * s, 1e-2) << what << ": commands have a top-left origin";
        EXPECT_NEAR(frame[0].size.x, 100 * s, 1e-2) << what;
    }
}

TEST_F(UiLayout, StretchedAnchorsFollowTheParentAndThePivotPlacesTheRect) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* parent = Box(canvas, "Parent", {0, 0}, {400, 300});
    // Stretched over the whole parent with a negative sizeDelta: 400 - 20 by 300 - 40 gives
    // 380x260, centred, so 10 and 20 are left free at the sides.
    RectTransform* inset = Box(parent, "Inset", {0, 0}, {-20, -40}, {0, 0}, {1, 1});
    // The anchors span the parent's top edge and the pivot is at the top, so the strip takes the
    // full width and hangs 50 down from y 630 to 580.
    RectTransform* strip = Box(parent, "Strip", {0, 0}, {0, 50}, {0, 1}, {1, 1}, {0.5f, 1});
    RectTransform* badge = Box(parent, "Badge", {5, -5}, {30, 30}, {0, 1}, {0, 1}, {0, 1});
    // Parent spans x 70..470, y 330..630 on the 540x960 window.
    ExpectRect(inset->GetScreenRect(), {80, 350, 380, 260}, "inset");
    ExpectRect(strip->GetScreenRect(), {70, 580, 400, 50}, "top strip");
    ExpectRect(badge->GetScreenRect(), {75, 595, 30, 30}, "badge hangs from its upper-left pivot");
    EXPECT_EQ(inset->offsetMin(), (Vector2{10, 20}));
    EXPECT_EQ(inset->offsetMax(), (Vector2{-10, -20}));

    // The parent now spans x 170..370 and y 430..530. No frame runs in between: GetScreenRect has
    // to take the new size into account at once.
    parent->sizeDelta = {200, 100};
    ExpectRect(inset->GetScreenRect(), {180, 450, 180, 60}, "inset follows a smaller parent");
    // Moving the lower-left corner alone means changing anchoredPosition and sizeDelta together.
    // The rectangle then runs from the parent's corner (170, 430) to the unchanged upper-right
    // corner (360, 510).
    inset->SetOffsetMin({0, 0});
    EXPECT_EQ(inset->offsetMin(), (Vector2{0, 0}));
    EXPECT_EQ(inset->offsetMax(), (Vector2{-10, -20})) << "the other corner stays";
    ExpectRect(inset->GetScreenRect(), {170, 430, 190, 80}, "offsets move one corner");
}

TEST_F(UiLayout, SetSizeWithCurrentAnchorsKeepsTheAnchors) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* parent = Box(canvas, "Parent", {0, 0}, {400, 200});
    RectTransform* bar = Box(parent, "Bar", {0, 0}, {0, 0}, {0.25f, 0.5f}, {0.75f, 0.5f});
    bar->SetSizeWithCurrentAnchors(Axis::Horizontal, 300);
    bar->SetSizeWithCurrentAnchors(Axis::Vertical, 40);
    // The anchors cover half of the 400 wide parent, 200, so a width of 300 is stored as a
    // sizeDelta of 100. Vertically the anchors coincide and the height is stored as it is.
    EXPECT_FLOAT_EQ(bar->sizeDelta.x, 100);
    EXPECT_FLOAT_EQ(bar->sizeDelta.y, 40);
    EXPECT_FLOAT_EQ(bar->rect().width, 300);
    EXPECT_FLOAT_EQ(bar->rect().height, 40);
    EXPECT_EQ(bar->anchorMin, (Vector2{0.25f, 0.5f}));
    // Half of 800 plus the stored 100 gives 500.
    parent->sizeDelta.x = 800;
    EXPECT_FLOAT_EQ(bar->rect().width, 500) << "still stretched with the anchors";
}

TEST_F(UiLayout, TransformScaleAndRotationTurnTheRectAboutItsPivot) {
    Canvas* canvas = MakeCanvas("Canvas");
    // The pivot is the box's lower-left corner and sits at the window's centre, so scaling grows
    // the box to the right and upwards from (270, 480).
    RectTransform* box = Box(canvas, "Box", {0, 0}, {100, 50}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0});
    box->transform()->localScale = {2, 2, 1};
    ExpectRect(box->GetScreenRect(), {270, 480, 200, 100}, "scaled away from the pivot");
    box->transform()->localRotation = 90;
    const auto corners = box->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, 270, 1e-3);  // the pivot stays put
    EXPECT_NEAR(corners[0].y, 480, 1e-3);
    // The corner 200 to the right of the pivot turns to 200 above it under a quarter turn
    // counter-clockwise.
    EXPECT_NEAR(corners[3].x, 270, 1e-3);  // the lower-right corner now points up
    EXPECT_NEAR(corners[3].y, 680, 1e-3);
    box->gameObject()->AddComponent<Image>();
    const auto cmd = CommandsOf("Box");
    ASSERT_EQ(cmd.size(), 1u);
    EXPECT_NEAR(cmd[0].rotation, 90, 1e-3);
    // The command keeps the unturned size of 200x100 and gives the turn separately. Its centre,
    // (100, 50) from the pivot, turns to (-50, 100), and y is then counted from the top.
    EXPECT_NEAR(cmd[0].size.x, 200, 1e-3);
    EXPECT_NEAR(cmd[0].center.x, 270 - 50, 1e-3);
    EXPECT_NEAR(cmd[0].center.y, 960 - (480 + 100), 1e-3);
}

TEST_F(UiLayout, MovingTheTransformShiftsTheAnchoredPosition) {
    Canvas* canvas = MakeCanvas("Canvas");
    // Anchored to the lower-left corner of the canvas, so the anchored position and the world
    // position are the same numbers.
    RectTransform* star = Box(canvas, "Star", {0, 0}, {20, 20}, {0, 0}, {0, 0});
    run.Frames(1);
    EXPECT_EQ(star->transform()->position().xy(), (Vector2{0, 0})) << "world positions are screen pixels";
    star->anchoredPosition = {30, 40};
    run.Frames(1);
    EXPECT_EQ(star->transform()->position().xy(), (Vector2{30, 40}));

    // A tween or game code moves the object through its Transform.
    star->transform()->SetPosition({100, 200, 0});
    EXPECT_EQ(star->GetScreenRect().center(), (Vector2{100, 200})) << "queries see the move at once";
    run.Frames(1);
    // The pass writes the move made through the Transform back into anchoredPosition. Without
    // that, the += 5 below would start from the old (30, 40) and throw the move away.
    EXPECT_EQ(star->anchoredPosition, (Vector2{100, 200}));
    star->anchoredPosition.x += 5;
    run.Frames(1);
    EXPECT_EQ(star->transform()->position().xy(), (Vector2{105, 200}));

    // A copy placed at a world position lands there.
    GameObject* copy = engine.Instantiate(*star->gameObject(), Vector3{300, 50, 0}, canvas->transform());
    run.Frames(1);
    EXPECT_EQ(copy->GetComponent<RectTransform>()->GetScreenRect().center(), (Vector2{300, 50}));
}

TEST_F(UiLayout, ObjectsWithoutARectTransformFillTheirParent) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* panel = Box(canvas, "Panel", {0, 0}, {300, 100});
    GameObject* group = engine.CreateObject("Group", panel->transform());
    // An object without a RectTransform takes the parent's whole rectangle, 120..420 across, and
    // shifts it by its own local position, here 10 to the right.
    group->transform()->localPosition = {10, 0, 0};
    // The CanvasGroup has no part in the result; Box needs some component to reach the parent
    // object.
    RectTransform* fill = Box(group->AddComponent<CanvasGroup>(), "Fill", {0, 0}, {0, 0}, {0, 0}, {1, 1});
    ExpectRect(fill->GetScreenRect(), {130, 430, 300, 100}, "the container's own move still applies");
}

// The layout is kept between passes and only worked out again where something feeding it
// changed. Each change below is made once after a pass (the kept layout must notice it) and once
// before any pass (worked out from nothing); both games must then agree to the bit.
namespace {

// One fixed tree with a case of each kind: A has a group, a stretched child and a child with a
// corner pivot; B has a child without a rectangle between it and its grandchild; N is a nested
// canvas; H starts hidden. It is a plain struct and not a fixture because two of these games have
// to exist side by side.
struct LayoutGame {
    Sprite square{"sprites/square", "/dev/null", {1, 1}};
    Runner run;
    Engine& engine = run.engine;

    LayoutGame() {
        RegisterUiTypes(engine.types);
        engine.graphics.screen = {540, 960};
        GameObject* root = engine.CreateObject("C");
        root->AddComponent<Canvas>();
        GameObject* a = Rect(root, "A", {0, 100}, {300, 200});
        a->AddComponent<CanvasGroup>();
        // The upper anchor is set here and the lower one on the next line, which together stretch
        // A1 over A with 10 units free on each side.
        Rect(a, "A1", {0, 0}, {-20, -20})->GetComponent<RectTransform>()->anchorMax = {1, 1};
        engine.Find("C/A/A1")->GetComponent<RectTransform>()->anchorMin = {0, 0};
        Rect(a, "A2", {50, 0}, {40, 40})->GetComponent<RectTransform>()->pivot = {0, 0};
        GameObject* b = Rect(root, "B", {0, -200}, {200, 100});
        GameObject* plain = engine.CreateObject("B1", b->transform());
        plain->transform()->localPosition = {10, 5, 0};
        Rect(plain, "B1x", {20, 0}, {30, 30});
        GameObject* n = Rect(root, "N", {-150, 300}, {120, 120});
        n->AddComponent<Canvas>();
        Rect(n, "N1", {0, 0}, {60, 60});
        // Hidden from the start so that the "Shown" change has something to bring up.
        Rect(root, "H", {100, 300}, {80, 80})->SetActive(false);
    }
    // Inside this struct the name hides the Rect type. Each object made here gets an Image with a
    // sprite, so it both draws and answers to the pointer.
    GameObject* Rect(GameObject* parent, const char* name, Vector2 pos, Vector2 size) {
        GameObject* go = engine.CreateObject(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        go->AddComponent<Image>()->sprite = &square;
        return go;
    }
    GameObject* Get(const char* path) const { return engine.Find(path); }

    // Everything the game can read of the layout: committed positions bit for bit, what is
    // drawn, and what the pointer hits over the window.
    std::vector<std::string> Seen() {
        // Positions are read first, because BuildFrame and Raycast below may run a layout pass
        // themselves and would then change what the last frame left behind.
        std::vector<std::string> out;
        // Compares the stored bits: unlike decimal text, these tell the slightest rounding
        // difference apart.
        auto bits = [](float f) { return std::to_string(std::bit_cast<std::uint32_t>(f)); };
        // Some of these paths exist just after certain changes, such as C/B/A2 after the move to
        // another parent and C/B/New after a creation. Missing ones are skipped, so a difference
        // in which objects exist shows as a different number of lines.
        for (const char* path : {"C/A", "C/A/A1", "C/A/A2", "C/B", "C/B/A2", "C/B/B1/B1x", "C/B/New", "C/N/N1", "C/H"}) {
            const GameObject* go = engine.Find(path);
            if (!go) continue;
            const Vector3 p = go->transform()->localPosition;
            std::string line = std::string(path) + " " + bits(p.x) + " " + bits(p.y);
            if (const auto* rt = go->GetComponent<RectTransform>())
                line += " " + bits(rt->anchoredPosition.x) + " " + bits(rt->anchoredPosition.y);
            out.push_back(line);
        }
        for (const DrawCommand& c : engine.graphics.BuildFrame()) {
            std::ostringstream line;
            line << c.object << " " << c.center.x << "," << c.center.y << " " << c.size.x << "x" << c.size.y
                 << " r" << c.rotation << " a" << c.color.a;
            out.push_back(line.str());
        }
        auto& ui = engine.Module<UiSystem>();
        const Screen& s = engine.graphics.screen;
        // Probes the window on a 30 pixel grid. Misses add no line, but the coordinates in each
        // hit tell where it was, so a shifted or vanished target changes the list.
        for (int y = 5; y < s.height; y += 30)
            for (int x = 5; x < s.width; x += 30) {
                const GameObject* hit = ui.Raycast({static_cast<float>(x), static_cast<float>(y)});
                if (hit) out.push_back(std::to_string(x) + "," + std::to_string(y) + " " + hit->name);
            }
        return out;
    }
};

struct LayoutChange {
    const char* name;
    // A plain function pointer: the table's lambdas capture nothing and get all they need from the
    // game passed in, which lets one change run on two games.
    void (*apply)(LayoutGame& g);
};

// The path must exist and its object must have a RectTransform, as neither is checked.
RectTransform* RectOf(LayoutGame& g, const char* path) {
    return g.Get(path)->GetComponent<RectTransform>();
}

// Each entry touches one input of the layout, drawing or hit test, so a failure names the input
// whose change went unnoticed. An input newly read by the layout pass needs an entry here.
const LayoutChange kLayoutChanges[] = {
    {"TransformMoved",
     [](LayoutGame& g) {
         Transform* t = g.Get("C/A/A2")->transform();
         // Writes a single component through Set, while other entries assign the whole vector; a
         // kept layout has to notice both ways of writing.
         t->localPosition.Set(&Vector3::x, t->localPosition.x + 13);
     }},
    {"AnchoredPosition", [](LayoutGame& g) { RectOf(g, "C/A")->anchoredPosition = {30, 80}; }},
    {"SizeDeltaOfAParent", [](LayoutGame& g) { RectOf(g, "C/A")->sizeDelta = {360, 240}; }},
    {"Anchors", [](LayoutGame& g) { RectOf(g, "C/A/A1")->anchorMin = {0.25f, 0}; }},
    {"Pivot", [](LayoutGame& g) { RectOf(g, "C/A/A2")->pivot = {1, 1}; }},
    {"ScaleOfAParent", [](LayoutGame& g) { g.Get("C/A")->transform()->localScale = {2, 0.5f, 1}; }},
    {"ScaleOfAnObjectWithoutRect", [](LayoutGame& g) { g.Get("C/B/B1")->transform()->localScale.Set(&Vector3::x, 3); }},
    {"Rotation", [](LayoutGame& g) { g.Get("C/B")->transform()->localRotation = 30; }},
    {"GroupAlpha", [](LayoutGame& g) { g.Get("C/A")->GetComponent<CanvasGroup>()->alpha = 0.5f; }},
    {"GroupStopsBlocking",
     [](LayoutGame& g) { g.Get("C/A")->GetComponent<CanvasGroup>()->blocksRaycasts = false; }},
    {"NestedRaycasterOff", [](LayoutGame& g) { g.Get("C/N")->GetComponent<Canvas>()->raycasterEnabled = false; }},
    {"CanvasRaycasterOff", [](LayoutGame& g) { g.Get("C")->GetComponent<Canvas>()->raycasterEnabled = false; }},
    {"NestedCanvasDisabled", [](LayoutGame& g) { g.Get("C/N")->GetComponent<Canvas>()->SetEnabled(false); }},
    {"SiblingOrder", [](LayoutGame& g) { g.Get("C/B")->transform()->SetSiblingIndex(0); }},
    {"Reparented", [](LayoutGame& g) { g.Get("C/A/A2")->transform()->SetParent(g.Get("C/B")->transform(), false); }},
    {"Hidden", [](LayoutGame& g) { g.Get("C/A/A1")->SetActive(false); }},
    {"Shown", [](LayoutGame& g) { g.Get("C/H")->SetActive(true); }},
    {"GraphicDisabled", [](LayoutGame& g) { g.Get("C/B")->GetComponent<Image>()->SetEnabled(false); }},
    {"ObjectCreated", [](LayoutGame& g) { g.Rect(g.Get("C/B"), "New", {-60, 0}, {50, 50}); }},
    {"EmptyObjectGetsAnImage", [](LayoutGame& g) { g.Get("C/B/B1")->AddComponent<Image>(); }},
    {"ScreenShape", [](LayoutGame& g) { g.engine.graphics.screen = {900, 700}; }},
    {"CanvasMatchesHeight",
     [](LayoutGame& g) {
         // The window changes first because at 540x960 matching the width and matching the height
         // both give a scale of 1. At 900x700 they differ: the default 3:4 area is 525 wide, so
         // 525/540 is about 0.97 against 700/960, about 0.73.
         g.engine.graphics.screen = {900, 700};
         g.Get("C")->GetComponent<Canvas>()->matchWidthOrHeight = 1;
     }},
};

// A layout kept from before `setup` and `change` must end as one first laid out after them.
template <typename Setup, typename Change>
void ExpectKeptAsFresh(const char* name, Setup setup, Change change) {
    // This game runs frames before the change, so it holds a layout that may have gone stale.
    LayoutGame kept;
    setup(kept);
    kept.run.Frames(2);
    change(kept);
    kept.run.Frames(2);

    // Here the change comes before the first frame, so there is nothing kept to go wrong. Both
    // games get two frames after the change, since some values settle just in the second pass.
    LayoutGame fresh;
    setup(fresh);
    change(fresh);
    fresh.run.Frames(2);
    EXPECT_EQ(kept.Seen(), fresh.Seen()) << name;
}

}  // namespace

// Runs each entry of the table on the unmodified tree, one pair of games per entry, so changes do
// not add up.
TEST(UiLayoutCache, AKeptLayoutFollowsEveryChangeThatFeedsIt) {
    for (const LayoutChange& change : kLayoutChanges)
        ExpectKeptAsFresh(change.name, [](LayoutGame&) {}, change.apply);
}

TEST(UiLayoutCache, AScreenCanvasIsPlacedAgainWhenItsScalingChanges) {
    // A screen canvas keeps its placement while the window and its scaling fields stay; each
    // field alone must place it again.
    struct Change {
        const char* name;
        void (*setup)(LayoutGame& g);
        void (*change)(Canvas& c);
    };
    // Each setup brings the game into a state where the one field matters. The reference height,
    // for instance, has no effect while the width is matched; with the height matched, going from
    // 960 to 1920 halves the scale from 1 to 0.5.
    const Change changes[] = {
        {"MatchInAWideWindow", [](LayoutGame& g) { g.engine.graphics.screen = {900, 700}; },
         [](Canvas& c) { c.matchWidthOrHeight = 1; }},
        {"ReferenceWidth", [](LayoutGame&) {}, [](Canvas& c) { c.referenceResolution = {1080, 960}; }},
        {"ReferenceHeightWhenMatchingTheHeight",
         [](LayoutGame& g) { g.Get("C")->GetComponent<Canvas>()->matchWidthOrHeight = 1; },
         [](Canvas& c) { c.referenceResolution = {540, 1920}; }},
        {"ScaleMode",
         [](LayoutGame& g) {
             auto* c = g.Get("C")->GetComponent<Canvas>();
             c->uiScaleMode = ScaleMode::ConstantPixelSize;
             // A constant scale of 2 in a window whose screen-size scale is 1, so switching the
             // mode must visibly halve the interface.
             c->scaleFactor = 2;
         },
         [](Canvas& c) { c.uiScaleMode = ScaleMode::ScaleWithScreenSize; }},
        {"ConstantScaleFactor",
         [](LayoutGame& g) { g.Get("C")->GetComponent<Canvas>()->uiScaleMode = ScaleMode::ConstantPixelSize; },
         [](Canvas& c) { c.scaleFactor = 2; }},
    };
    for (const Change& change : changes)
        ExpectKeptAsFresh(change.name, change.setup,
                          [&](LayoutGame& g) { change.change(*g.Get("C")->GetComponent<Canvas>()); });
}

// Whether a canvas draws by itself depends on what stands above it, so the changes here are mostly
// made to parents: the canvas's own fields may stay the same while its role changes.
TEST(UiLayoutCache, WhichCanvasesDrawByThemselvesIsKeptUntilTheObjectsAboveThemChange) {
    struct Change {
        const char* name;
        void (*setup)(LayoutGame& g);
        void (*change)(LayoutGame& g);
    };
    const Change changes[] = {
        {"TheNestedCanvasLeavesItsParent", [](LayoutGame&) {},
         [](LayoutGame& g) { g.Get("C/N")->transform()->SetParent(nullptr, false); }},
        {"AnObjectAboveTheCanvasMovesUnderAWorldCanvas",
         [](LayoutGame& g) {
             // Puts the main canvas under a plain object P. The later change moves P and not the
             // canvas, so noticing it takes a look further up the tree.
             g.Get("C")->transform()->SetParent(g.engine.CreateObject("P")->transform(), false);
             g.engine.CreateObject("D")->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
         },
         [](LayoutGame& g) { g.Get("P")->transform()->SetParent(g.Get("D")->transform(), false); }},
        {"AWorldCanvasTurnsToTheScreen",
         [](LayoutGame& g) {
             GameObject* w = g.engine.CreateObject("W");
             w->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
             // Large enough to cover most of the window, so that W turning into a screen canvas
             // shows both in the drawn commands and in the pointer grid.
             g.Rect(w, "W1", {0, 0}, {500, 900});
         },
         [](LayoutGame& g) { g.Get("W")->GetComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay; }},
        {"ACanvasIsMade", [](LayoutGame&) {},
         [](LayoutGame& g) {
             GameObject* d = g.engine.CreateObject("D");
             // Sorted above the main canvas, so the new one must take over the pointer hits where
             // its panel lies.
             d->AddComponent<Canvas>()->sortingOrder = 1;
             g.Rect(d, "D1", {0, 0}, {500, 900});
         }},
    };
    for (const Change& change : changes)
        ExpectKeptAsFresh(change.name, change.setup, change.change);
}

TEST(UiLayoutCache, ANegativeZeroLeftByAPassIsStillFoldedByTheNext) {
    // -0 + -0 stays -0, and the pass after turns it into +0: the kept layout must not stop at
    // the first result.
    LayoutGame g;
    g.run.Frames(1);
    RectTransform* rt = RectOf(g, "C/A/A1");
    // Both values the pass adds up are set to negative zero, since a positive zero in either would
    // already give +0 in the first pass.
    rt->anchoredPosition.x = -0.0f;
    rt->transform()->localPosition.Set(&Vector3::x, -0.0f);
    g.run.Frames(1);
    // Looks at the sign bit because -0.0f == 0.0f is true, and an ordinary comparison could not
    // tell the two apart.
    EXPECT_TRUE(std::signbit(rt->anchoredPosition.x));
    g.run.Frames(1);
    EXPECT_FALSE(std::signbit(rt->anchoredPosition.x));
    EXPECT_FALSE(std::signbit(rt->transform()->localPosition.x));
}

TEST(UiLayoutCache, AChangeBetweenTwoPassesOfOneFrameIsSeenByTheSecond) {
    // Game code moves an object and asks the interface in the same frame.
    LayoutGame g;
    g.run.Frames(1);
    auto& ui = g.engine.Module<UiSystem>();
    // The point (470, 280) lies right of B, which spans x 170..370 at first. Moved by 200, B spans
    // 370..570 and covers it.
    const Vector2 target{270 + 200, 480 - 200};
    EXPECT_EQ(ui.Raycast(target), nullptr);
    // No frame runs between this write and the Raycast, so the query has to lay out again by
    // itself.
    RectOf(g, "C/B")->anchoredPosition = {200, -200};
    const GameObject* hit = ui.Raycast(target);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name, "B");
    EXPECT_EQ(g.Get("C/B")->transform()->localPosition.x, 200) << "the pass committed the move";
}

// ---- drawing ----

TEST_F(UiDrawing, CanvasesDrawAfterTheWorldByOrderAndTheirTreesInHierarchyOrder) {
    // World sprites are drawn through the camera; the interface canvases below need none.
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    GameObject* world = engine.CreateObject("WorldSprite");
    world->AddComponent<SpriteRenderer>()->sprite = &square;
    Canvas* popup = MakeCanvas("Popup", 5);
    Image* first = Panel(popup, "First", {0, 0}, {50, 50});
    Panel(first, "FirstChild", {0, 0}, {20, 20});
    Panel(popup, "Second", {0, 0}, {50, 50});
    // Created after Popup but with the lower sorting order 0, so it has to draw first. Toast
    // shares order 5 with Popup and comes after it because it was made later.
    Canvas* hud = MakeCanvas("Hud", 0);
    Panel(hud, "HudItem", {0, 0}, {50, 50});
    Canvas* toast = MakeCanvas("Toast", 5);
    Panel(toast, "ToastItem", {0, 0}, {50, 50});
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"WorldSprite", "HudItem", "First", "FirstChild",
                                                     "Second", "ToastItem"}))
        << "equal sorting orders draw in creation order";

    // Moving First behind Second takes its child along: a tree draws parent first, then its
    // children, then the next sibling.
    first->transform()->SetAsLastSibling();
    hud->sortingOrder = 9;
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"WorldSprite", "Second", "First", "FirstChild",
                                                     "ToastItem", "HudItem"}));
}

// One panel for each reason to draw nothing: inactive object, disabled component, zero alpha,
// outside the window, zero width, a disabled canvas above and an inactive parent. "Shown" proves
// that the canvas itself does draw.
TEST_F(UiDrawing, HiddenObjectsComponentsAndCanvasesDrawNothing) {
    Canvas* canvas = MakeCanvas("Canvas");
    Panel(canvas, "Shown", {0, 0}, {50, 50});
    Panel(canvas, "Inactive", {0, 0}, {50, 50})->gameObject()->SetActive(false);
    Panel(canvas, "Disabled", {0, 0}, {50, 50})->SetEnabled(false);
    Panel(canvas, "Clear", {0, 0}, {50, 50}, Color{1, 1, 1, 0});
    Panel(canvas, "OffScreen", {1000, 0}, {50, 50});
    Panel(canvas, "Empty", {0, 0}, {0, 50});
    RectTransform* sub = Box(canvas, "Sub", {0, 0}, {100, 100});
    // Switching off a nested canvas hides what is below it, though the objects there are active
    // and their images enabled.
    sub->gameObject()->AddComponent<Canvas>()->SetEnabled(false);
    Panel(sub, "InDisabledCanvas", {0, 0}, {50, 50});
    Image* parentHidden = Panel(canvas, "ParentHidden", {0, 0}, {50, 50});
    Panel(parentHidden, "ChildOfHidden", {0, 0}, {50, 50});
    parentHidden->gameObject()->SetActive(false);
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"Shown"}));
    canvas->SetEnabled(false);
    EXPECT_TRUE(DrawOrder().empty());
}

TEST_F(UiDrawing, GroupAlphaMultipliesDownTheTree) {
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* outer = Box(canvas, "Outer", {0, 0}, {200, 200});
    auto* outerGroup = outer->gameObject()->AddComponent<CanvasGroup>();
    outerGroup->alpha = 0.5f;
    RectTransform* inner = Box(outer, "Inner", {0, 0}, {100, 100});
    auto* innerGroup = inner->gameObject()->AddComponent<CanvasGroup>();
    innerGroup->alpha = 0.5f;
    Panel(inner, "Leaf", {0, 0}, {50, 50}, Color{1, 0, 0, 0.8f});
    ASSERT_EQ(CommandsOf("Leaf").size(), 1u);
    // The alphas multiply: 0.8 * 0.5 * 0.5 = 0.2. The colour channels are left alone.
    EXPECT_FLOAT_EQ(CommandsOf("Leaf")[0].color.a, 0.8f * 0.25f);
    EXPECT_FLOAT_EQ(CommandsOf("Leaf")[0].color.r, 1);
    // The inner group now starts from 1 again, so its own 0.5 remains as the sole factor and the
    // leaf shows 0.4.
    innerGroup->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(CommandsOf("Leaf")[0].color.a, 0.8f * 0.5f);
    innerGroup->alpha = 0;
    EXPECT_TRUE(CommandsOf("Leaf").empty());
}

TEST_F(UiDrawing, ImageFillFieldsReachTheCommand) {
    struct Case {
        ImageType type;
        FillMethod method;
        int origin;
        float amount;
        std::uint8_t wantMethod, wantOrigin;
        float wantAmount;
    };
    // The commands number the methods 1, 2 and 3, with 0 for an image that is not filled. Amounts
    // are held to 0..1, so 1.7 arrives as 1 and -0.3 as 0. The Simple row shows that the fill
    // fields are ignored and replaced by a full image unless the type is Filled.
    const Case cases[] = {
        {ImageType::Filled, FillMethod::Horizontal, 1, 0.25f, 1, 1, 0.25f},
        {ImageType::Filled, FillMethod::Vertical, 0, 1.7f, 2, 0, 1},
        {ImageType::Filled, FillMethod::Radial360, 2, -0.3f, 3, 2, 0},
        {ImageType::Simple, FillMethod::Radial360, 2, 0.3f, 0, 0, 1},
    };
    Canvas* canvas = MakeCanvas("Canvas");
    Image* img = Panel(canvas, "Meter", {0, 0}, {100, 20});
    for (const Case& k : cases) {
        img->type = k.type;
        img->fillMethod = k.method;
        img->fillOrigin = k.origin;
        img->fillAmount = k.amount;
        const auto c = CommandsOf("Meter");
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].fillMethod, k.wantMethod);
        EXPECT_EQ(c[0].fillOrigin, k.wantOrigin);
        EXPECT_FLOAT_EQ(c[0].fillAmount, k.wantAmount);
    }
    EXPECT_EQ(CommandsOf("Meter")[0].kind, DrawCommand::Kind::Quad) << "no sprite: a colour panel";
    img->sprite = &square;
    EXPECT_EQ(CommandsOf("Meter")[0].kind, DrawCommand::Kind::Sprite);
    EXPECT_EQ(CommandsOf("Meter")[0].sprite, &square);
}

TEST_F(UiDrawing, AWindowCoveringImageSpansTheWholeWindowAndTakesThePointerThere) {
    // A wide window's game area is a centred column; a tall one's is the whole window.
    const int shapes[][2] = {{960, 540}, {540, 960}};
    for (const auto& shape : shapes) {
        const std::string what = std::to_string(shape[0]) + "x" + std::to_string(shape[1]);
        Runner local;
        Engine& e = local.engine;
        e.graphics.screen = {shape[0], shape[1]};
        // At 960x540 the game area is 540 * 0.75 = 405 wide and starts at 277.5, so a shade
        // confined to its canvas would leave both sides of the window bare.
        e.graphics.layout.widestAspect = 0.75f;
        Canvas* canvas = e.CreateObject("Canvas")->AddComponent<Canvas>();
        GameObject* shade = e.CreateObject("Shade", canvas->transform());
        auto* r = shade->AddComponent<RectTransform>();
        r->anchorMin = {0, 0};
        r->anchorMax = {1, 1};
        r->sizeDelta = {0, 0};
        // The rectangle is just the canvas; this flag is what widens the drawing and the hit area
        // to the whole window.
        shade->AddComponent<Image>()->coverWindow = true;
        GameObject* panel = e.CreateObject("Panel", canvas->transform());
        panel->AddComponent<RectTransform>()->sizeDelta = {200, 100};
        panel->AddComponent<Image>();
        local.Frames(1);

        const auto frame = e.graphics.BuildFrame();
        ASSERT_EQ(frame.size(), 2u) << what;
        const float w = static_cast<float>(shape[0]), h = static_cast<float>(shape[1]);
        EXPECT_EQ(frame[0].object, "Shade") << what;
        EXPECT_NEAR(frame[0].center.x, w / 2, 1e-3) << what;
        EXPECT_NEAR(frame[0].center.y, h / 2, 1e-3) << what;
        EXPECT_NEAR(frame[0].size.x, w, 1e-3) << what;
        EXPECT_NEAR(frame[0].size.y, h, 1e-3) << what;
        EXPECT_NEAR(frame[1].size.x, 200 * canvas->scaleFactor, 1e-3) << what << ": other images keep their rectangle";
        UiSystem& ui = e.Module<UiSystem>();
        // Two pixels from the left edge is far outside the game area of the wide window, so only
        // the widened hit area can answer here.
        EXPECT_EQ(ui.Raycast({2, h / 2}), shade) << what << ": the window's edge";
        EXPECT_EQ(ui.Raycast({w / 2, h / 2}), panel) << what << ": what lies above the shade still comes first";
    }
}

TEST_F(UiDrawing, PreserveAspectFitsTheSpriteInsideItsRect) {
    Canvas* canvas = MakeCanvas("Canvas");
    Image* img = Panel(canvas, "Logo", {0, 0}, {100, 100});
    img->sprite = &wide;
    EXPECT_FLOAT_EQ(CommandsOf("Logo")[0].size.y, 100) << "stretched by default";
    // A 2:1 sprite in a 100x100 box keeps the full width and gets half the height, with the spare
    // 50 split above and below.
    img->preserveAspect = true;
    const auto c = CommandsOf("Logo")[0];
    EXPECT_FLOAT_EQ(c.size.x, 100);
    EXPECT_FLOAT_EQ(c.size.y, 50);
    EXPECT_FLOAT_EQ(c.center.y, 480) << "centred";
}

TEST_F(UiDrawing, TextIsOneCommandWithItsBoxAndScalesWithTheCanvas) {
    // Twice the reference resolution in both directions, so font size, outline and box are all
    // expected at double their set values.
    engine.graphics.screen = {1080, 1920};
    Canvas* canvas = MakeCanvas("Canvas");
    auto* label = Box(canvas, "Score", {0, 100}, {300, 60})->gameObject()->AddComponent<Text>();
    label->text = "12345";
    label->fontSize = 30;
    label->alignment = TextAnchor::MiddleRight;
    label->bold = true;
    label->color = {1, 1, 0, 1};
    label->outlineColor = Color::black();
    label->outlineWidth = 2;
    const auto c = CommandsOf("Score");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].kind, DrawCommand::Kind::Text);
    EXPECT_EQ(c[0].text, "12345");
    EXPECT_FLOAT_EQ(c[0].fontSize, 60);
    EXPECT_FLOAT_EQ(c[0].outlineWidth, 4);
    EXPECT_EQ(c[0].outlineColor, Color::black());
    // The command carries the alignment as a number: MiddleRight is 5 here, and the prefab test
    // below sees 4 for MiddleCenter.
    EXPECT_EQ(c[0].alignment, 5);
    EXPECT_TRUE(c[0].bold);
    EXPECT_EQ(c[0].size, (Vector2{600, 120}));
    // The box lies 100 units above the centre, 200 pixels at this scale, which in a command's
    // top-left coordinates is 960 - 200.
    EXPECT_EQ(c[0].center, (Vector2{540, 960 - 200}));

    // Measured while bold is still on, to compare with the regular width two lines on.
    const float fiveBold = label->preferredWidth();
    label->bold = false;
    const float five = label->preferredWidth();
    EXPECT_GT(five, 0);
    EXPECT_LT(five, fiveBold);
    // The literal is split because a hex escape takes as many hex digits as follow it; joined up,
    // the 6 and the digits after it would be read as part of \xb7.
    label->text =
        "12345\xc2\xb7"
        "67890";  // a two-byte middle dot counts as one glyph
    // Five digits, the dot and five digits make eleven glyphs of equal width. Counting bytes would
    // give twelve.
    EXPECT_NEAR(label->preferredWidth(), five * 11 / 5, 1e-3);
    const float oneLine = label->preferredHeight();
    label->text = "12\n34\n56";
    EXPECT_NEAR(label->preferredHeight(), 3 * oneLine, 1e-3);
    EXPECT_NEAR(label->preferredWidth(), five * 2 / 5, 1e-3) << "the longest line counts";
    label->text = "";
    EXPECT_TRUE(CommandsOf("Score").empty());
}

// ---- pointer ----

TEST_F(UiPointer, AClickCallsTheBoundMethodAndTheSignal) {
    // The click must reach both kinds of listener: the binding in onClick, which finds its method
    // by name, and the function connected to onClicked.
    Canvas* canvas = MakeCanvas("Canvas");
    Listener* listener = MakeListener();
    Button* play = MakeButton(canvas, "Play", {0, -100}, {200, 80});
    MethodBinding b = Bind(listener, "Hit");
    b.component = "Listener";
    play->onClick.push_back(b);
    int signalled = 0;
    play->onClicked.Connect([&] { ++signalled; });
    run.Tap(CentreOf(play));
    EXPECT_EQ(listener->hits, 1);
    EXPECT_EQ(signalled, 1);
    // The button is 200x80, so 95 and 35 from the centre are still inside its half sizes of 100
    // and 40, while 105 is outside.
    run.Tap(CentreOf(play) + Vector2{95, 35});  // just inside a corner
    EXPECT_EQ(listener->hits, 2);
    run.Tap(CentreOf(play) + Vector2{105, 0});
    EXPECT_EQ(listener->hits, 2) << "outside";
}

TEST_F(UiPointer, OnlyAReleaseOverThePressedButtonClicks) {
    struct Case {
        const char* what;
        std::vector<Vector2> path;  // press at the first point, move through, release at the last
        int clicks;
    };
    // The points are the first button's centre, an empty spot above it and the centre of the
    // second button at 480 - 280 = 200.
    const Vector2 on{270, 480}, off{270, 800}, other{270, 200};
    const Case cases[] = {
        {"press and release on it", {on, on}, 1},
        {"released off it", {on, off}, 0},
        {"pressed off it", {off, on}, 0},
        {"left and came back", {on, off, on}, 1},
        {"released on another button", {on, other}, 0},
    };
    Canvas* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas, "Button", {0, 0}, {100, 100});
    Button* second = MakeButton(canvas, "Other", {0, -280}, {100, 100});
    int clicks = 0, otherClicks = 0;
    button->onClicked.Connect([&] { ++clicks; });
    second->onClicked.Connect([&] { ++otherClicks; });
    for (const Case& k : cases) {
        clicks = 0;
        Press(k.path.front());
        // Visits the points between the first and the last. A path of two points has none, so the
        // pointer goes down at one and up at the other without a move event.
        for (std::size_t i = 1; i + 1 < k.path.size(); ++i)
            MoveTo(k.path[i]);
        Release(k.path.back());
        EXPECT_EQ(clicks, k.clicks) << k.what;
        // This counter is not reset between the cases, so a stray click on the second button in
        // any of them shows.
        EXPECT_EQ(otherClicks, 0) << k.what;
    }
}

TEST_F(UiPointer, ANonInteractableButtonDoesNotClickAndDrawsDisabled) {
    Canvas* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas, "Button", {0, 0}, {100, 100});
    // An image colour other than white shows that the state colour is multiplied with it: (1, 0.5,
    // 1, 1) by 0.5 each gives (0.5, 0.25, 0.5, 0.5).
    button->GetComponent<Image>()->color = {1, 0.5f, 1, 1};
    button->disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
    button->interactable = false;
    int clicks = 0;
    button->onClicked.Connect([&] { ++clicks; });
    run.Tap(CentreOf(button));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(CommandsOf("Button")[0].color, (Color{0.5f, 0.25f, 0.5f, 0.5f}));
    button->Click();
    EXPECT_EQ(clicks, 0) << "code clicks obey the flag too";

    button->interactable = true;
    // The group sits on the canvas object, well above the button, and must lock it although the
    // button's own flag is on again.
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->interactable = false;
    run.Tap(CentreOf(button));
    EXPECT_EQ(clicks, 0) << "a locked group locks its buttons";
    EXPECT_EQ(CommandsOf("Button")[0].color, (Color{0.5f, 0.25f, 0.5f, 0.5f}));

    group->interactable = true;
    // After the taps the button counts as hovered. With a white hover colour, the colour it ends
    // on is the plain image colour.
    button->highlightedColor = Color::white();  // the pointer still rests on it
    // With 0.1 s to fade, one frame leaves the colour part of the way, and the 0.2 s that follow
    // are enough to finish.
    button->fadeDuration = 0.1f;
    run.Frames(1);
    EXPECT_NE(CommandsOf("Button")[0].color, (Color{1, 0.5f, 1, 1})) << "fading back";
    run.Seconds(0.2);
    EXPECT_EQ(CommandsOf("Button")[0].color, (Color{1, 0.5f, 1, 1}));
    run.Tap(CentreOf(button));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiPointer, WhetherAButtonIsInteractableFollowsTheGroupsAboveIt) {
    // The groups above a button are kept between questions; each step asks once before the
    // change and once after it.
    Canvas* canvas = MakeCanvas("Canvas");
    RectTransform* outer = Box(canvas, "Outer", {0, 0}, {400, 400});
    RectTransform* inner = Box(outer, "Inner", {0, 0}, {300, 300});
    RectTransform* other = Box(canvas, "Other", {0, 0}, {300, 300});
    Button* button = MakeButton(inner, "Button", {0, 0}, {100, 100});
    // Five groups stacked above the button, more than are kept.
    std::vector<CanvasGroup*> stack;
    Transform* under = canvas->transform();
    // Each object becomes the parent of the next, so stack.front() is the outermost group and
    // stack.back() the one right above the button.
    for (int i = 0; i < 5; ++i) {
        GameObject* go = engine.CreateObject("Stack", under);
        stack.push_back(go->AddComponent<CanvasGroup>());
        under = go->transform();
    }
    Button* deep = MakeButton(stack.back(), "Deep", {0, 0}, {10, 10});
    // Filled in by the steps below, whose functions capture them by reference; a step that uses
    // one has to come after the step that creates it.
    CanvasGroup* lock = nullptr;
    CanvasGroup* fresh = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool interactable;
        bool deepInteractable;
    };
    // The steps build on each other and each states what both buttons must answer from then on.
    // "Deep" hangs under its own five groups, so locking outer leaves it unaffected, and the last
    // two steps leave the first button alone.
    const Step steps[] = {
        {"no groups", [] {}, true, true},
        {"a group added above", [&] { lock = outer->gameObject()->AddComponent<CanvasGroup>(); }, true, true},
        {"that group locked", [&] { lock->interactable = false; }, false, true},
        {"a nearer group starts afresh",
         [&] { (fresh = inner->gameObject()->AddComponent<CanvasGroup>())->ignoreParentGroups = true; }, true, true},
        {"the nearer group disabled", [&] { fresh->SetEnabled(false); }, false, true},
        {"moved out from under the lock", [&] { button->transform()->SetParent(other->transform()); }, true, true},
        {"moved back", [&] { button->transform()->SetParent(inner->transform()); }, false, true},
        {"the lock removed", [&] { engine.Destroy(lock); }, true, true},
        {"the outermost of five groups locked", [&] { stack.front()->interactable = false; }, true, false},
        {"the innermost of five starts afresh", [&] { stack.back()->ignoreParentGroups = true; }, true, true},
    };
    for (const Step& step : steps) {
        // Asking before the change makes sure there is a kept answer that could be out of date
        // afterwards.
        button->IsInteractable();
        deep->IsInteractable();
        step.change();
        run.Frames(1);  // a removal takes effect at the end of the frame
        EXPECT_EQ(button->IsInteractable(), step.interactable) << step.what;
        EXPECT_EQ(deep->IsInteractable(), step.deepInteractable) << step.what;
    }
}

TEST_F(UiPointer, AHeldButtonShowsItsPressedColourOnlyWhileThePointerIsOverIt) {
    Canvas* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas, "Button", {0, 0}, {100, 100});
    button->pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->highlightedColor = {0.9f, 0.9f, 0.9f, 1};
    MoveTo({270, 480});
    EXPECT_EQ(CommandsOf("Button")[0].color, button->highlightedColor) << "hovered";
    Press({270, 480});
    EXPECT_EQ(CommandsOf("Button")[0].color, button->pressedColor);
    EXPECT_EQ(engine.Module<UiSystem>().pressedObject(), button->gameObject());
    // The pointer slides off while still held down. The normal colour comes back, and the release
    // out here ends the press without the pointer being over the button.
    MoveTo({270, 700});
    EXPECT_EQ(CommandsOf("Button")[0].color, Color::white());
    Release({270, 700});
    EXPECT_EQ(engine.Module<UiSystem>().pressedObject(), nullptr);
}

TEST_F(UiPointer, AFinishedFadeStartsAgainWhenItsTargetOrItsLengthChanges) {
    // A fade that has reached its colour is not worked out again while nothing changes; these
    // are the changes that must still move it.
    struct Case {
        const char* what;
        float fadeBefore;  // while the pointer rests on the button
        void (*change)(Button&);
        bool press;
        bool (*holds)(const Button&, Color shown);
    };
    // Each row starts from a fade that has settled on the hovered colour, then changes the target
    // or the duration and names what must be true one frame later. The last row makes a finished
    // fade unfinished: measured against 100 s, the time that has passed is a small part, so the
    // colour is close to white again.
    const Case cases[] = {
        {"a fade shorter than a frame reaches the pressed colour in one frame", 0.005f, [](Button&) {}, true,
         [](const Button& b, Color shown) { return shown == b.pressedColor; }},
        {"a new hovered colour is faded to", 0.005f, [](Button& b) { b.highlightedColor = {0.6f, 0.6f, 0.6f, 1}; },
         false, [](const Button& b, Color shown) { return shown == b.highlightedColor; }},
        {"a fade made longer is part of the way again", 0.1f, [](Button& b) { b.fadeDuration = 100; }, false,
         [](const Button& b, Color shown) {
             // Back near where the fade to the hovered colour started (white).
             return shown.r < 1 && shown.r > b.highlightedColor.r;
         }},
    };
    for (const Case& c : cases) {
        // A separate game per case, because the first-frame rule and the fade's progress both
        // depend on starting anew.
        Runner local;
        local.engine.graphics.screen = {540, 960};
        RegisterUiTypes(local.engine.types);
        auto* canvas = local.engine.CreateObject("Canvas")->AddComponent<Canvas>();
        GameObject* go = local.engine.CreateObject("Button", canvas->transform());
        go->AddComponent<RectTransform>()->sizeDelta = {100, 100};
        const Image* image = go->AddComponent<Image>();
        auto* button = go->AddComponent<Button>();
        button->fadeDuration = c.fadeBefore;
        button->highlightedColor = {0.8f, 0.8f, 0.8f, 1};
        button->pressedColor = {0.4f, 0.4f, 0.4f, 1};
        local.Frames(1);  // the first frame shows its state at once; the hover then fades in
        local.PointerMove({270, 480});
        local.Seconds(1);
        // Stops the case if the fade has not settled, since the check after the change would then
        // prove nothing.
        ASSERT_EQ(image->tint(), button->highlightedColor) << c.what << ": settled first";
        c.change(*button);
        if (c.press) local.PointerDown({270, 480});
        local.Frames(1);
        EXPECT_TRUE(c.holds(*button, image->tint())) << c.what << ": red " << image->tint().r;
    }
}

TEST_F(UiPointer, TheTopmostRaycastTargetTakesThePress) {
    Canvas* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas, "Button", {0, 0}, {100, 100});
    int clicks = 0;
    button->onClicked.Connect([&] { ++clicks; });
    // Fully transparent, so it draws nothing, yet it is still a raycast target that covers the
    // window.
    Image* cover = Panel(canvas, "Cover", {0, 0}, {540, 960}, Color{0, 0, 0, 0});
    run.Tap({270, 480});
    EXPECT_EQ(clicks, 0) << "an invisible panel drawn later blocks";
    cover->raycastTarget = false;
    run.Tap({270, 480});
    EXPECT_EQ(clicks, 1);
    cover->raycastTarget = true;
    // The image stays a raycast target, so this time the group alone lets the pointer through.
    cover->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    run.Tap({270, 480});
    EXPECT_EQ(clicks, 2) << "its group lets the pointer through";

    // A child graphic of the button hits for the button.
    auto* label = Box(button, "Label", {0, 0}, {80, 30})->gameObject()->AddComponent<Text>();
    label->text = "Play";
    // The text is on top and takes the hit, but has no click handling of its own; the click is
    // passed up to the button that is its parent.
    run.Tap({270, 480});
    EXPECT_EQ(clicks, 3);
}

TEST_F(UiPointer, CanvasesAreHitBySortingOrderAndARaycasterOffLetsThePointerThrough) {
    Canvas* popup = MakeCanvas("Popup", 10);
    Button* popupButton = MakeButton(popup, "PopupButton", {0, 0}, {100, 100});
    Canvas* hud = MakeCanvas("Hud", 0);  // created later, still below
    Button* hudButton = MakeButton(hud, "HudButton", {0, 0}, {100, 100});
    int hudClicks = 0, popupClicks = 0;
    hudButton->onClicked.Connect([&] { ++hudClicks; });
    popupButton->onClicked.Connect([&] { ++popupClicks; });
    run.Tap({270, 480});
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(hudClicks, 0);
    // Switches off hit testing for this canvas alone, so the same tap now lands on the canvas
    // sorted below.
    popup->raycasterEnabled = false;
    run.Tap({270, 480});
    EXPECT_EQ(popupClicks, 1);
    EXPECT_EQ(hudClicks, 1);
    hud->raycasterEnabled = false;
    run.Tap({270, 480});
    EXPECT_EQ(hudClicks, 1) << "nothing answers";
    run.PointerMove({270, 480});
    run.Frames(1);
    EXPECT_FALSE(engine.Module<UiSystem>().IsPointerOverGameObject());
}

TEST_F(UiPointer, ANestedCanvasWithItsRaycasterOffIsPassedThrough) {
    Canvas* canvas = MakeCanvas("Canvas");
    Button* below = MakeButton(canvas, "Below", {0, 0}, {100, 100});
    RectTransform* overlay = Box(canvas, "Overlay", {0, 0}, {200, 200});
    // Makes the overlay a canvas inside a canvas, which gives its part of the tree a raycaster
    // switch of its own.
    auto* nested = overlay->gameObject()->AddComponent<Canvas>();
    Button* above = MakeButton(overlay, "Above", {0, 0}, {100, 100});
    int belowClicks = 0, aboveClicks = 0;
    below->onClicked.Connect([&] { ++belowClicks; });
    above->onClicked.Connect([&] { ++aboveClicks; });
    run.Tap({270, 480});
    EXPECT_EQ(aboveClicks, 1);
    nested->raycasterEnabled = false;
    run.Tap({270, 480});
    EXPECT_EQ(aboveClicks, 1);
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(CommandsOf("Above").size(), 1u) << "still drawn";
}

TEST_F(UiPointer, IsPointerOverGameObjectSeesOnlyRaycastTargets) {
    Canvas* canvas = MakeCanvas("Canvas");
    // Centred at y 480 + 430 = 910 and 100 high, so it covers 860 to the top edge at 960; the
    // probe at 940 is on it, those at 480 and 100 are not.
    Panel(canvas, "TopBar", {0, 430}, {540, 100});
    auto* hint = Box(canvas, "Hint", {0, 0}, {300, 100})->gameObject()->AddComponent<Text>();
    hint->text = "Link three";
    hint->raycastTarget = false;
    UiSystem& ui = engine.Module<UiSystem>();
    MoveTo({270, 940});
    EXPECT_TRUE(ui.IsPointerOverGameObject());
    MoveTo({270, 480});
    EXPECT_FALSE(ui.IsPointerOverGameObject()) << "a text that is not a target";
    MoveTo({270, 100});
    EXPECT_FALSE(ui.IsPointerOverGameObject());
    // Raycast takes its own point and does not depend on where the pointer was last moved.
    EXPECT_EQ(ui.Raycast({10, 950}), engine.Find("Canvas/TopBar"));
}

TEST_F(UiPointer, AToggleFlipsShowsItsGraphicAndNotifies) {
    Canvas* canvas = MakeCanvas("Canvas");
    Listener* listener = MakeListener();
    Image* box = Panel(canvas, "Sound", {0, 0}, {60, 60});
    Image* check = Panel(box, "Check", {0, 0}, {40, 40});
    // Keeps the tick out of the hit test, so that taps land on the box which carries the toggle.
    check->raycastTarget = false;
    auto* toggle = box->gameObject()->AddComponent<Toggle>();
    toggle->graphic = check;
    toggle->isOn = false;
    toggle->onValueChanged.push_back(Bind(listener, "Flag"));
    std::vector<bool> signalled;
    toggle->onToggled.Connect([&](bool on) { signalled.push_back(on); });
    // No frame has run since isOn was cleared, so the drawing itself has to follow the flag.
    EXPECT_TRUE(CommandsOf("Check").empty());
    run.Tap(CentreOf(box));
    EXPECT_TRUE(toggle->isOn);
    EXPECT_EQ(CommandsOf("Check").size(), 1u);
    run.Tap(CentreOf(box));
    EXPECT_FALSE(toggle->isOn);
    EXPECT_TRUE(CommandsOf("Check").empty());
    EXPECT_EQ(listener->flags, (std::vector<bool>{true, false})) << "bindings receive the value";
    EXPECT_EQ(signalled, (std::vector<bool>{true, false}));
    // Changes the state and the tick but tells no listener: the signal count stays at 2.
    toggle->SetIsOnWithoutNotify(true);
    EXPECT_EQ(signalled.size(), 2u);
    EXPECT_EQ(CommandsOf("Check").size(), 1u);
}

TEST_F(UiPointer, AToggleGroupKeepsOneOn) {
    Canvas* canvas = MakeCanvas("Canvas");
    auto* group = Box(canvas, "Tabs", {0, 0}, {300, 100})->gameObject()->AddComponent<ToggleGroup>();
    // Sets the group and the starting state directly on the fields, giving a pair with the left
    // tab on before the first tap.
    auto makeTab = [&](const char* name, float x, bool on) {
        Image* img = Panel(group, name, {x, 0}, {100, 100});
        auto* t = img->gameObject()->AddComponent<Toggle>();
        t->group = group;
        t->isOn = on;
        return t;
    };
    Toggle* left = makeTab("Left", -100, true);
    Toggle* right = makeTab("Right", 100, false);
    run.Tap(CentreOf(right));
    EXPECT_TRUE(right->isOn);
    EXPECT_FALSE(left->isOn);
    // Tapping the tab that is on would leave none on, so without allowSwitchOff the group turns
    // the tap into no change.
    run.Tap(CentreOf(right));
    EXPECT_TRUE(right->isOn) << "the last one on stays on";
    group->allowSwitchOff = true;
    run.Tap(CentreOf(right));
    EXPECT_FALSE(right->isOn);
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UiPointer, CopiesOfAButtonCallTheirOwnListeners) {
    Canvas* canvas = MakeCanvas("Canvas");
    Button* original = MakeButton(canvas, "Original", {-150, 0}, {100, 100});
    int originalClicks = 0;
    // Connected before the copy is made, so a copy that took the signal's connections along would
    // raise this count when it is tapped.
    original->onClicked.Connect([&] { ++originalClicks; });
    GameObject* copyObject = engine.Instantiate(*original->gameObject(), canvas->transform());
    copyObject->name = "Copy";
    auto* copy = copyObject->GetComponent<Button>();
    // The copy starts at the original's place; it is moved to the other side so that a tap can
    // reach one and not the other.
    copy->GetComponent<RectTransform>()->anchoredPosition = {150, 0};
    EXPECT_EQ(copy->targetGraphic.get(), copyObject->GetComponent<Image>())
        << "references point into the copy";
    run.Tap(CentreOf(copy));
    EXPECT_EQ(originalClicks, 0);
    copy->interactable = false;
    run.Frames(1);
    // Disabling the copy must not tint the original. The images are white, so the drawn colour is
    // the state colour itself.
    EXPECT_EQ(CommandsOf("Original")[0].color, original->normalColor);
    EXPECT_EQ(CommandsOf("Copy")[0].color, copy->disabledColor);
}

TEST_F(UiPointer, AnEventSystemSwitchedOffLocksThePointer) {
    Canvas* canvas = MakeCanvas("Canvas");
    Button* button = MakeButton(canvas, "Button", {0, 0}, {100, 100});
    int clicks = 0;
    button->onClicked.Connect([&] { ++clicks; });
    auto* events = engine.CreateObject("EventSystem")->AddComponent<EventSystem>();
    events->SetEnabled(false);
    run.Tap({270, 480});
    EXPECT_EQ(clicks, 0);
    events->SetEnabled(true);
    run.Tap({270, 480});
    EXPECT_EQ(clicks, 1);
    // Different from switching it off: a disabled event system locks the pointer, but having none
    // at all leaves the interface working, which the other pointer tests rely on.
    engine.Destroy(events->gameObject());
    run.Frames(1);
    run.Tap({270, 480});
    EXPECT_EQ(clicks, 2) << "without event systems the interface answers";
}

// ---- scroll views ----

namespace {

// A 400x400 view in the middle of the window over a 400x1200 list whose top starts at the view's top.
struct ScrollFixture : UiFixture {
    Canvas* canvas = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* item = nullptr;
    int clicks = 0;
    void SetUp() override {
        // The base set-up registers the UI types and sets the window size, so it goes first.
        UiFixture::SetUp();
        canvas = MakeCanvas("Canvas");
        Image* view = Panel(canvas, "View", {0, 0}, {400, 400});
        // Hung from the view's top edge with its pivot at the top, so anchoredPosition.y is the
        // distance scrolled: 0 shows the top of the list, and 1200 - 400 = 800 shows its end.
        content = Box(view, "Content", {0, 0}, {0, 1200}, {0, 1}, {1, 1}, {0.5f, 1});
        content->gameObject()->AddComponent<Image>();
        item = MakeButton(content, "Item", {0, -50}, {200, 80});
        item->onClicked.Connect([this] { ++clicks; });
        auto* rt = item->GetComponent<RectTransform>();
        // Changed from the centre to the content's top middle. The item's top is then 50 below the
        // list's top at 680, so it covers y 550..630 and the tests press it at 590.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 1};
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->horizontal = false;
    }
    // Leaves the pointer down, so the caller has to release it. The way is split into equal moves
    // with a frame each; a drag of 100 in 5 steps moves 20 at a time.
    void Drag(Vector2 from, Vector2 to, int steps) {
        Press(from);
        for (int i = 1; i <= steps; ++i)
            MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
    }
};

using UiScrollView = ScrollFixture;

}  // namespace

TEST_F(UiScrollView, DraggingMovesTheContentAndCancelsTheClick) {
    const Vector2 onItem{270, 590};
    std::vector<Vector2> reported;
    scroll->onValueChanged.Connect([&](Vector2 v) { reported.push_back(v); });
    // The pointer travels (30, 100) in all, starting on the button, so the view has to take the
    // press over from it once the movement is large enough to be a drag.
    Drag(onItem, onItem + Vector2{30, 100}, 5);
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(engine.Module<UiSystem>().pressedObject(), nullptr) << "the drag took the press";
    // The whole 100 counts, including the first part that was needed to recognise the drag.
    EXPECT_NEAR(content->anchoredPosition.y, 100, 1e-3) << "the content follows the finger";
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0) << "not scrollable sideways";
    EXPECT_FALSE(reported.empty());
    Release(onItem + Vector2{30, 100});
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(scroll->velocity.y, 0);
    const float atRelease = content->anchoredPosition.y;
    run.Frames(5);
    EXPECT_GT(content->anchoredPosition.y, atRelease) << "it glides on";
    // Long enough for the glide to die out; the velocity must end at exactly zero and not just
    // become small.
    run.Seconds(5);
    EXPECT_EQ(scroll->velocity, (Vector2{0, 0}));
    EXPECT_GE(content->anchoredPosition.y, 0);
    EXPECT_LE(content->anchoredPosition.y, 800);
    EXPECT_LT(reported.back().y, 1) << "no longer at the top";
}

TEST_F(UiScrollView, AMoveWithinTheThresholdStillClicks) {
    // Two moves of 4 pixels stay below the distance that starts a drag, so the press is still a
    // click and the list does not move.
    Drag({270, 590}, {270, 598}, 2);
    Release({270, 598});
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);
}

TEST_F(UiScrollView, ElasticContentPulledPastAnEndSpringsBack) {
    struct Case {
        float pull;
        float rest;
    };
    // A pull down of 200 goes 200 past the top, and a pull up of 1000 goes 200 past the end at
    // 800. The second case depends on the first having sprung back to about 0.
    for (const Case k : {Case{-200, 0}, Case{1000, 800}}) {
        const Vector2 from{270, 480};
        Drag(from, from + Vector2{0, k.pull}, 4);
        const float over = content->anchoredPosition.y - k.rest;
        EXPECT_NE(over, 0) << k.pull;
        // The right side is how far the finger itself went beyond the end, 200 in both cases;
        // elastic content must lag behind that.
        EXPECT_LT(std::fabs(over), std::fabs(from.y + k.pull - from.y - k.rest))
            << "pulled less than the finger";
        EXPECT_EQ(over < 0, k.pull < 0) << k.pull;
        Release(from + Vector2{0, k.pull});
        run.Seconds(1.5);
        EXPECT_NEAR(content->anchoredPosition.y, k.rest, 0.5f) << k.pull;
    }
}

TEST_F(UiScrollView, ClampedContentNeverLeavesItsBounds) {
    scroll->movementType = MovementType::Clamped;
    // Pulling down from the top would go past the start of the list, so a clamped view stays at 0.
    Drag({270, 480}, {270, 280}, 4);
    EXPECT_NEAR(content->anchoredPosition.y, 0, 1e-3);
    Release({270, 280});
    // Two large steps of 350 leave the content at 700 with enough speed for the glide to cover the
    // last 100.
    Drag({270, 290}, {270, 990}, 2);
    EXPECT_NEAR(content->anchoredPosition.y, 700, 1e-3);
    Release({270, 990});
    for (int i = 0; i < 60; ++i) {
        run.Frames(1);
        // Checked after each frame, because content that overshot and came back would still pass a
        // check made at the end.
        ASSERT_LE(content->anchoredPosition.y, 800 + 1e-3f);
    }
    EXPECT_NEAR(content->anchoredPosition.y, 800, 1e-3) << "the glide stops at the end";
}

TEST_F(UiScrollView, NormalizedPositionReadsAndSetsTheScroll) {
    // The value runs from 1 at the top to 0 at the end, so the position is (1 - value) * 800, and
    // 0.25 gives 600.
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1) << "the top is showing";
    EXPECT_FLOAT_EQ(scroll->horizontalNormalizedPosition(), 0) << "content as wide as the view";
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 800);
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 600);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.25f);
    run.Frames(3);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 600) << "a set position inside the bounds stays";

    // Shorter than the view: it rests where its pivot says, at the top, or centred.
    content->sizeDelta.y = 100;
    run.Seconds(1);
    EXPECT_NEAR(content->anchoredPosition.y, 0, 0.5f);
    // With the pivot in its middle, the short content rests with that middle at the view's middle,
    // 200 below the top edge it is anchored to.
    content->pivot.y = 0.5f;
    run.Seconds(1);
    EXPECT_NEAR(content->anchoredPosition.y, -200, 0.5f);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
}

// ---- world canvases ----

TEST_F(UiWorld, WorldCanvasTextSortsAmongSpritesByLayerAndOrder) {
    // Layers draw in the order of this list: sprites on "Board" go before those on "Effects"
    // whatever their sorting orders are.
    engine.graphics.sortingLayers.names = {"Default", "Board", "Effects"};
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->orthographicSize = 4.8f;  // 100 px per unit
    auto sprite = [&](const char* name, const char* layer, int order) {
        auto* sr = engine.CreateObject(name)->AddComponent<SpriteRenderer>();
        sr->sprite = &square;
        sr->sortingLayerName = layer;
        sr->sortingOrder = order;
    };
    // Created in another order than they must be drawn in, so creation order cannot produce the
    // expected result by chance.
    sprite("Piece", "Board", 5);
    sprite("Spark", "Effects", 0);
    sprite("Cell", "Board", 0);
    Canvas* popup = MakeCanvas("ScorePopup");
    popup->renderMode = RenderMode::WorldSpace;
    popup->sortingLayerName = "Board";
    popup->sortingOrder = 2;
    popup->transform()->localPosition = {1, 2, 0};
    // One canvas unit becomes 0.01 world units, which the camera shows as one pixel. The 200 wide
    // box and the font size of 40 are therefore expected unchanged in the command.
    popup->transform()->localScale = {0.01f, 0.01f, 1};
    popup->gameObject()->AddComponent<RectTransform>()->sizeDelta = {200, 100};
    // Has no RectTransform, so the text takes the canvas's whole 200x100 rectangle.
    auto* label = engine.CreateObject("Label", popup->transform())->AddComponent<Text>();
    label->text = "+50";
    label->fontSize = 40;
    Canvas* hud = MakeCanvas("Hud");
    Panel(hud, "HudPanel", {0, 0}, {10, 10});

    const auto frame = engine.graphics.BuildFrame();
    std::vector<std::string> order;
    for (const auto& c : frame)
        order.push_back(c.kind == DrawCommand::Kind::Text ? c.text : c.object);
    EXPECT_EQ(order, (std::vector<std::string>{"Cell", "+50", "Piece", "Spark", "HudPanel"}));
    const DrawCommand& text = frame[1];
    // The canvas is at (1, 2) in the world, which is 100 pixels right of and 200 above the
    // window's centre.
    EXPECT_NEAR(text.center.x, 270 + 100, 1e-2);
    EXPECT_NEAR(text.center.y, 480 - 200, 1e-2);
    EXPECT_NEAR(text.size.x, 200, 1e-2);
    EXPECT_NEAR(text.fontSize, 40, 1e-2);

    popup->sortingOrder = 9;
    order.clear();
    for (const auto& c : engine.graphics.BuildFrame())
        order.push_back(c.kind == DrawCommand::Kind::Text ? c.text : c.object);
    EXPECT_EQ(order, (std::vector<std::string>{"Cell", "Piece", "+50", "Spark", "HudPanel"}));
    // This is the popup's own place on the window, so a world canvas that took part in hit tests
    // would answer here.
    MoveTo({370, 480 + 200});
    EXPECT_FALSE(engine.Module<UiSystem>().IsPointerOverGameObject()) << "world canvases are not hit";
}

TEST_F(UiWorld, ALayerMarkedOverTheInterfaceDrawsAfterTheScreenCanvases) {
    engine.graphics.sortingLayers.names = {"Default", "Board", "UI"};
    GameObject* cam = engine.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->orthographicSize = 4.8f;
    auto sprite = [&](const char* name, const char* layer) {
        auto* sr = engine.CreateObject(name)->AddComponent<SpriteRenderer>();
        sr->sprite = &square;
        sr->sortingLayerName = layer;
    };
    sprite("Flight", "UI");
    sprite("Piece", "Board");
    Canvas* hud = MakeCanvas("Hud");
    Panel(hud, "HudPanel", {0, 0}, {10, 10});
    auto order = [&] {
        std::vector<std::string> names;
        for (const auto& c : engine.graphics.BuildFrame())
            names.push_back(c.object);
        return names;
    };
    // The layer's name has no effect: "UI" is a world layer like the others and draws before the
    // screen canvas.
    EXPECT_EQ(order(), (std::vector<std::string>{"Piece", "Flight", "HudPanel"}));
    // An index into the names above, where 2 is "UI". Sprites on that layer now draw after the
    // screen canvases.
    engine.graphics.sortingLayers.overInterface = 2;
    EXPECT_EQ(order(), (std::vector<std::string>{"Piece", "HudPanel", "Flight"}));
}

// ---- scenes ----

TEST_F(UiScene, ACanvasPrefabLoadsWithItsFieldsAndButtonBindings) {
    // The prefab's binding points at "/Listener", a path from the scene's root to this object
    // outside the prefab.
    Listener* listener = MakeListener();
    PrefabAsset prefab;
    prefab.path = "Prefabs/Menu";
    prefab.file = "menu.json";
    // Refers to other objects in two ways: "ref" names one inside the prefab, as targetGraphic
    // does, while the onClick target is a scene path. The method is written with its component in
    // front, "Listener.Hit". Enums are given by name and colours either as hex text or as a list
    // of numbers.
    prefab.tree = Json::parse(R"({
        "name": "Menu",
        "components": [{"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "referenceResolution": [540, 960],
                        "matchWidthOrHeight": 0, "sortingOrder": 3, "raycasterEnabled": true}],
        "children": [
          {"name": "Play",
           "components": [
             {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
              "anchoredPosition": [0, 100], "sizeDelta": [200, 80]},
             {"type": "Image", "color": "#ff8000", "imageType": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.5},
             {"type": "Button", "targetGraphic": {"ref": "Play"}, "pressedColor": [0.5, 0.5, 0.5],
              "onClick": [{"target": "/Listener", "method": "Listener.Hit"}]}],
           "children": [
             {"name": "Label",
              "components": [{"type": "Text", "text": "Play", "fontSize": 32, "alignment": "MiddleCenter",
                              "outlineColor": "#000000", "outlineWidth": 2, "raycastTarget": false}]}]},
          {"name": "Sound",
           "components": [{"type": "RectTransform", "sizeDelta": [60, 60]}, {"type": "Image"},
                          {"type": "Toggle", "isOn": false, "transition": "None"}]}]
    })");
    auto built = engine.resources.Instantiate(prefab);
    ASSERT_TRUE(built.ok()) << built.error().message;
    GameObject* menu = *built;
    auto* play = menu->transform()->Find("Play")->gameObject();
    // The reference has to resolve to the image of the newly built object.
    EXPECT_EQ(play->GetComponent<Button>()->targetGraphic.get(), play->GetComponent<Image>());
    EXPECT_EQ(play->GetComponent<Image>()->type, ImageType::Filled);
    // Anchor and pivot are both at the bottom middle, so the box starts 100 above the lower edge
    // and reaches 100 to each side of x 270.
    ExpectRect(play->GetComponent<RectTransform>()->GetScreenRect(), {170, 100, 200, 80}, "Play");
    const auto label = CommandsOf("Label");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].alignment, 4);
    // The label has no sorting order of its own; the command carries that of its canvas.
    EXPECT_EQ(label[0].sortingOrder, 3);
    EXPECT_EQ(CommandsOf("Play")[0].fillMethod, 1);

    // Inside the button's 100..180 band. The label there is not a raycast target, so the button's
    // own image takes the tap.
    run.Tap({270, 140});
    EXPECT_EQ(listener->hits, 1);
    auto* sound = menu->transform()->Find("Sound")->gameObject()->GetComponent<Toggle>();
    run.Tap({270, 480});
    EXPECT_TRUE(sound->isOn);

    // Works on a copy so that the good prefab is left as it was.
    PrefabAsset bad = prefab;
    // The second component of the first child is Play's Image. An unknown enum name must make the
    // whole instantiation fail, with the offending word in the message, instead of falling back to
    // a default.
    bad.tree["children"][0]["components"][1]["imageType"] = "Sliced";
    auto refused = engine.resources.Instantiate(bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("Sliced"), std::string::npos) << refused.error().message;
}
