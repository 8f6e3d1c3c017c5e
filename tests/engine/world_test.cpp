/*
 * Checks the engine from the outside: small worlds are built from fixture files, in-memory texts
 * or code, run for some frames, and their objects, log and draw commands compared with worked-out
 * values. The fixture owns a Runner and registers the Probe class, so a prefab's fields,
 * references and method bindings can be read back from a live component. Loading comes first, then
 * drawing and masks, and last physics, input and audio. Drawing tests follow one order: place a
 * camera and objects, switch drawing on, run a frame, then read what the renderer recorded. The
 * mask cutting test needs no engine and calls CutToMask directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/testing/Runner.h"

using namespace fern;

namespace {

// Built from this source file's own path as the compiler saw it, so the fixtures folder must stay
// beside the file. If that path is relative, the tests depend on the directory they are started
// from.
const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

// A component with one field of each kind a scene sets.
struct Probe : Cloneable<Probe> {
    float speed = 1;
    std::string label;
    Ref<GameObject> target;
    Color tint;
    Template spawn;
    std::vector<MethodBinding> onPing;
    // The two counters are not registered as fields; they record what reached Ping, so a test can
    // tell that a binding ran and with which argument.
    int pinged = 0;
    int lastArg = 0;
    void Ping(int arg) {
        ++pinged;
        lastArg = arg;
    }
    // Invoke gets no argument here: the value that Ping receives comes with the binding itself.
    void Fire() {
        for (const auto& b : onPing)
            b.Invoke();
    }
};

// GoogleTest makes a new fixture object for every test, so objects, texts and registrations do not
// carry over from one to the next. The engine reference points into run and must stay declared
// after it, because members are initialised in declaration order.
struct World : ::testing::Test {
    Runner run;
    Engine& engine = run.engine;
    // Runs before each test body. Probe has to be registered before a prefab that names it is
    // built, as an unknown class makes the build fail. The field names are the keys used in the
    // JSON, so renaming one here breaks the fixtures.
    void SetUp() override {
        engine.resources.roots = {kFixtures};
        engine.types.Register<Probe>("Probe")
            .Field("speed", &Probe::speed)
            .Field("label", &Probe::label)
            .Field("target", &Probe::target)
            .Field("tint", &Probe::tint)
            .Field("spawn", &Probe::spawn)
            .Field("onPing", &Probe::onPing)
            .Method("Ping", &Probe::Ping);
    }
    // The size is half the visible height in world units: 5 shows 10 units, which on a 960 px high
    // screen gives 96 px per unit. Inside the fixture this method hides the component class of the
    // same name, hence the fern:: prefix.
    GameObject* Camera(float size = 5) {
        GameObject* cam = engine.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<fern::Camera>()->orthographicSize = size;
        return cam;
    }
    // The object gets no parent, so pos is also its world position until a test reparents it. The
    // dot picture is 0.5 units wide, which the pixel sizes expected further down rely on.
    SpriteRenderer* Sprite(const char* name, Vector3 pos, const char* layer, int order) {
        GameObject* go = engine.CreateObject(name);
        go->transform()->localPosition = pos;
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->sprite = engine.resources.LoadSprite("sprites/dot");
        sr->sortingLayerName = layer;
        sr->sortingOrder = order;
        return sr;
    }
};

}  // namespace

TEST_F(World, TextResourcesMapToFilesAndMissingOnesAreNamed) {
    auto text = engine.resources.LoadText("Levels/57");
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(text->substr(0, 6), "MODE 0");
    auto missing = engine.resources.LoadText("Levels/58");
    // Has to stop the test on failure, since error() is read next and is meaningful only for a
    // failed result.
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("Levels/58"), std::string::npos);
}

TEST_F(World, TextsHeldInMemoryComeBeforeTheFolders) {
    // The fixtures folder holds a text under this same name that begins with MODE 0, so reading
    // MODE 4 shows which source won.
    engine.resources.texts["Levels/57"] = "MODE 4\n";
    engine.resources.texts["Prefabs/Held"] = R"({"name": "Held"})";
    auto text = engine.resources.LoadText("Levels/57");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "MODE 4\n");
    auto prefab = engine.resources.LoadPrefab("Prefabs/Held");
    ASSERT_TRUE(prefab.ok()) << prefab.error().message;
    EXPECT_EQ((*prefab)->file, "Prefabs/Held (in memory)");
    auto built = engine.resources.Instantiate(**prefab);
    ASSERT_TRUE(built.ok()) << built.error().message;
    EXPECT_EQ((*built)->name, "Held");
    // LoadScene puts "scenes/" before the name it is given, so the key for the scene "broken" must
    // carry that prefix. The lone brace is unfinished JSON and makes the parse fail.
    engine.resources.texts["scenes/broken"] = "{";
    auto scene = engine.resources.LoadScene("broken");
    ASSERT_FALSE(scene.ok());
    EXPECT_EQ(scene.error().message, "scenes/broken (in memory): not valid JSON");
}

TEST_F(World, SpritesKnowTheirSizeAndSheets) {
    SpriteRef dot = engine.resources.LoadSprite("sprites/dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_FLOAT_EQ(dot->size.x, 0.5f);
    EXPECT_EQ(engine.resources.LoadSprite("sprites/dot"), dot) << "cached";
    SpriteRef sheet = engine.resources.LoadSprite("sprites/tiles_sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sheetColumns, 6);
    // A missing sprite gives null and a log line that names it, unlike texts, which return an
    // error result.
    EXPECT_EQ(engine.resources.LoadSprite("sprites/none"), nullptr);
    EXPECT_TRUE(run.LogContains("sprites/none"));
}

TEST_F(World, APrefabBuildsItsTreeWithFieldsReferencesAndLayers) {
    auto prefab = engine.resources.LoadPrefab("Prefabs/Piece");
    ASSERT_TRUE(prefab.ok()) << prefab.error().message;
    auto built = engine.resources.Instantiate(**prefab);
    ASSERT_TRUE(built.ok()) << built.error().message;
    GameObject* piece = *built;
    EXPECT_EQ(piece->tag, "Item");
    EXPECT_EQ(piece->layer, engine.NameToLayer("Item"));
    EXPECT_FLOAT_EQ(piece->transform()->localScale.y, 0.9f);
    Probe* probe = piece->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_FLOAT_EQ(probe->speed, 2.5f);
    EXPECT_EQ(probe->label, "piece");
    // The alpha comes from an 8-bit channel: 128 of 255 is about 0.502, not exactly one half,
    // hence the division in the expected value.
    EXPECT_NEAR(probe->tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(probe->target.get(), piece->transform()->Find("Sprite")->gameObject());
    // Find must also return inactive children, otherwise this would dereference null.
    EXPECT_FALSE(piece->transform()->Find("Hidden")->gameObject()->activeSelf());
    EXPECT_EQ(piece->transform()->Find("Sprite")->gameObject()->GetComponent<SpriteRenderer>()->sortingOrder,
              2);
}

TEST_F(World, NestedPrefabsTakeOverridesAndBindingsCallMethods) {
    auto holder = engine.resources.Instantiate(**engine.resources.LoadPrefab("Prefabs/Holder"));
    ASSERT_TRUE(holder.ok()) << holder.error().message;
    GameObject* inner = (*holder)->transform()->Find("Inner")->gameObject();
    EXPECT_EQ(inner->transform()->localPosition, (Vector3{1, 2, 0}));
    EXPECT_EQ(inner->transform()->Find("Sprite")->gameObject()->GetComponent<SpriteRenderer>()->sortingOrder,
              9);
    Probe* p = (*holder)->GetComponent<Probe>();
    ASSERT_TRUE(static_cast<bool>(p->spawn));
    // Fires the holder's own Probe, yet the counts are read from the Probe on Inner: the binding
    // has to resolve to an object inside the nested prefab and bring its stored argument, 7.
    p->Fire();
    EXPECT_EQ(inner->GetComponent<Probe>()->pinged, 1);
    EXPECT_EQ(inner->GetComponent<Probe>()->lastArg, 7);
    // This overload takes a Template and returns a plain pointer instead of a result, so failure
    // shows as null.
    GameObject* spawned = engine.resources.Instantiate(p->spawn, Vector3{4, 0, 0});
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->name, "Piece");
}

TEST_F(World, EveryInstanceOfAPrefabIsBuiltAlikeAlsoAfterItsClassesAreRegisteredAgain) {
    // The reference outlives the temporary result it is taken from, so it relies on the asset
    // being kept alive elsewhere, for all three rounds.
    const PrefabAsset& holder = **engine.resources.LoadPrefab("Prefabs/Holder");
    // An ASSERT inside the lambda leaves only the lambda. A failed round therefore does not stop
    // the later ones, and the trace tells which round a message belongs to.
    auto check = [&](int round) {
        SCOPED_TRACE(round);
        auto built = engine.resources.Instantiate(holder);
        ASSERT_TRUE(built.ok()) << built.error().message;
        GameObject* inner = (*built)->transform()->Find("Inner")->gameObject();
        EXPECT_EQ(inner->transform()->localPosition, (Vector3{1, 2, 0}));
        Probe* probe = inner->GetComponent<Probe>();
        ASSERT_NE(probe, nullptr);
        EXPECT_FLOAT_EQ(probe->speed, 2.5f);
        // Values copied from an earlier build must not bring that build's pointers along: the
        // target has to be the Sprite child of this very instance.
        EXPECT_EQ(probe->target.get(), inner->transform()->Find("Sprite")->gameObject()) << "its own child";
        EXPECT_EQ(inner->transform()->Find("Sprite")->gameObject()->GetComponent<SpriteRenderer>()->sortingOrder,
                  9);
        (*built)->GetComponent<Probe>()->Fire();
        EXPECT_EQ(probe->pinged, 1);
    };
    check(1);
    check(2);
    // Registering the class anew must not upset a prefab that has already been built twice; round
    // 3 has to give the same values, references and bindings.
    engine.types.Register<Probe>("Probe")
        .Field("speed", &Probe::speed)
        .Field("label", &Probe::label)
        .Field("target", &Probe::target)
        .Field("tint", &Probe::tint)
        .Field("spawn", &Probe::spawn)
        .Field("onPing", &Probe::onPing)
        .Method("Ping", &Probe::Ping);
    check(3);
}

// A component whose fields a prefab sets partly or with warnings.
struct Kit : Cloneable<Kit> {
    std::vector<SpriteRef> sprites;
    // The 7 in z is a marker: it survives when a prefab gives two numbers and is overwritten when
    // it gives three, so the two cases can be told apart.
    Vector3 offset{0, 0, 7};
    Vector3 size{0, 0, 7};
    ClipRef clip = nullptr;
};

TEST_F(World, EveryInstanceOfAPrefabGetsItsValuesAsIfReadForItAlone) {
    // From the second build on a prefab's values are read once and copied: one that sets only
    // part of its field, or warns, must still be read for each instance.
    engine.types.Register<Kit>("Kit")
        .Field("sprites", &Kit::sprites)
        .Field("offset", &Kit::offset)
        .Field("size", &Kit::size)
        .Field("clip", &Kit::clip);
    // Each field takes another path: a list of sprites, a partly set vector, a fully set one, and
    // a sound that does not exist and so causes a warning.
    engine.resources.texts["Prefabs/Kit"] = R"({"name": "Kit", "components": [{"type": "Kit",
        "sprites": ["sprites/dot", "sprites/dot"], "offset": [1, 2], "size": [1, 2, 3],
        "clip": "sounds/none"}]})";
    const PrefabAsset& kit = **engine.resources.LoadPrefab("Prefabs/Kit");
    const SpriteRef dot = engine.resources.LoadSprite("sprites/dot");
    ASSERT_NE(dot, nullptr);
    // Counts over the whole log so far, so a round has to compare the number before its build with
    // the number after it.
    auto warnings = [&] {
        return std::count_if(engine.log.Lines().begin(), engine.log.Lines().end(), [](const Log::Line& l) {
            return l.level == LogLevel::Warning && l.text.find("Kit: no sound 'sounds/none'") != std::string::npos;
        });
    };
    // Three rounds cover the first build, the second, where values begin to be kept, and a third
    // that works from what was kept.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const auto warned = warnings();
        auto built = engine.resources.Instantiate(kit);
        ASSERT_TRUE(built.ok()) << built.error().message;
        Kit* k = (*built)->GetComponent<Kit>();
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->sprites, (std::vector<SpriteRef>{dot, dot}));
        EXPECT_EQ(k->offset, (Vector3{1, 2, 7})) << "two numbers keep z";
        EXPECT_EQ(k->size, (Vector3{1, 2, 3}));
        EXPECT_EQ(k->clip, nullptr);
        EXPECT_EQ(warnings(), warned + 1) << "the missing sound is named for every instance";
        // If the list were shared with the kept values, the next round would find three entries
        // instead of two.
        k->sprites.push_back(nullptr);  // an instance's list is its own
    }
}

// Every case is built twice, once through the loaded prefab and once by BuildNode from a parsed
// tree. Both must succeed with equal values or fail with the same complaint.
TEST_F(World, AFileReadForItsFirstBuildBuildsAsItsTreeDoes) {
    // A prefab's first build reads the file's table, not a tree: fields still go in the order of
    // their names, the last of repeated keys counts, and a node's members may come in any order.
    struct Case {
        const char* text;
        float speed;
        const char* label;
        // Empty means the build must succeed; otherwise it is a part of the expected message, and
        // speed and label are not looked at.
        const char* error;
    };
    // In the first row speed appears as 1 and then 3, and 3 counts. In the third, zeta is written
    // before alpha, but alpha is complained about because fields go by name; likewise label is
    // reported before speed in the fourth. The second row puts members in unusual order and
    // expects the JSON escape for é as its two UTF-8 bytes.
    const Case cases[] = {
        {R"({"name": "P", "components": [{"type": "Probe", "speed": 1, "label": "a", "speed": 3}]})", 3, "a", ""},
        {R"({"components": [{"label": "x\u00e9", "type": "Probe"}], "name": "P", "name": "Q"})", 1, "x\xc3\xa9", ""},
        {R"({"name": "P", "components": [{"type": "Probe", "zeta": 1, "alpha": 2}]})", 0, "", "no field 'alpha'"},
        {R"({"name": "P", "components": [{"type": "Probe", "speed": "fast", "label": 5}]})", 0, "", "'label'"},
        {R"({"children": [{"name": "C", "components": [{"type": "Probe"}]}], "name": "P",
             "components": [{"type": "Probe", "enabled": 1}]})", 0, "", "\"enabled\" must be"},
        {R"({"name": "P", "components": {"type": "Probe"}})", 0, "", "a component needs a \"type\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new path for each case keeps every build a first build; reusing one could return a
        // prefab that is already loaded.
        const std::string path = "Prefabs/Read" + std::to_string(++n);
        engine.resources.texts[path] = c.text;
        auto prefab = engine.resources.LoadPrefab(path);
        ASSERT_TRUE(prefab.ok()) << prefab.error().message;
        auto fromTable = engine.resources.Instantiate(**prefab);
        LoadContext ctx(engine, path);
        auto fromTree = engine.resources.BuildNode(Json::parse(c.text), nullptr, ctx);
        ASSERT_EQ(fromTable.ok(), fromTree.ok());
        if (!fromTable.ok()) {
            EXPECT_NE(fromTable.error().message.find(c.error), std::string::npos) << fromTable.error().message;
            // The part before the first colon says where the text came from and differs between
            // the two ways, so the comparison starts at the colon. Both messages must contain one,
            // as substr throws for npos.
            EXPECT_EQ(fromTable.error().message.substr(fromTable.error().message.find(':')),
                      fromTree.error().message.substr(fromTree.error().message.find(':')));
            // BuildNode is called directly here, so whatever it made before the error is left to
            // the caller, who reaches it through the context's root.
            if (ctx.root) engine.Destroy(ctx.root);
            continue;
        }
        ASSERT_TRUE(std::string_view(c.error).empty()) << "built although it should fail";
        for (GameObject* built : {*fromTable, *fromTree}) {
            EXPECT_EQ(built->name, (*fromTable)->name);
            Probe* probe = built->GetComponent<Probe>();
            ASSERT_NE(probe, nullptr);
            EXPECT_EQ(probe->speed, c.speed);
            EXPECT_EQ(probe->label, c.label);
            engine.Destroy(built);
        }
    }
}

TEST_F(World, BadPrefabsAreRefusedWithTheFileObjectAndProblemAndLeaveNothingBehind) {
    struct Case {
        const char* path;
        const char* expect;
    };
    // Prefabs/BadField appears twice because its message must hold two things: the path of the
    // object at fault and the problem itself.
    for (Case c : {Case{"Prefabs/BadField", "Bad/Child"}, Case{"Prefabs/BadField", "no field 'sped'"},
                   Case{"Prefabs/BadClass", "unknown component class 'NoSuchThing'"},
                   Case{"Prefabs/Loop", "nest too deeply"}}) {
        auto prefab = engine.resources.LoadPrefab(c.path);
        // Loading succeeds even for these files; unknown classes, wrong fields and endless nesting
        // come to light only when the prefab is built.
        ASSERT_TRUE(prefab.ok());
        auto built = engine.resources.Instantiate(**prefab);
        ASSERT_FALSE(built.ok()) << c.path;
        EXPECT_NE(built.error().message.find(c.expect), std::string::npos) << built.error().message;
        EXPECT_NE(built.error().message.find(".json"), std::string::npos) << built.error().message;
    }
    // The objects are counted after a frame, so that pending destruction is done. The test creates
    // nothing else, so anything still counted would be left over from a failed build.
    run.Frames(1);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(World, ScenesLoadAdditivelyResolveRootPathsAndUnload) {
    // Made outside the shop scene, so it must still be there after that scene is unloaded.
    engine.CreateObject("GameRoot");
    auto shop = engine.resources.LoadScene("shop", true);
    ASSERT_TRUE(shop.ok()) << shop.error().message;
    GameObject* canvas = engine.Find("ShopCanvas");
    ASSERT_NE(canvas, nullptr);
    // The target is another root object of the scene, not a child of the canvas, so it can be
    // resolved only by a path that starts at the roots.
    EXPECT_EQ(canvas->GetComponent<Probe>()->target.get(), engine.Find("ShopOther"));
    EXPECT_EQ(engine.activeScene(), 0) << "an additive load keeps the active scene";
    engine.UnloadScene(*shop);
    run.Frames(1);
    EXPECT_EQ(engine.Find("ShopCanvas"), nullptr);
    EXPECT_NE(engine.Find("GameRoot"), nullptr);
}

TEST_F(World, WorldSpritesDrawByLayerThenOrderThenDepth) {
    // The place in this list is the rank of a layer: Board is drawn before Items because it stands
    // earlier, not because of its name.
    engine.graphics.sortingLayers.names = {"Default", "Board", "Items"};
    Camera();
    // Created first but expected last, so creation order cannot pass for the right answer. cellTop
    // lies farthest away at z 5 yet follows the other cells, since its order 3 outweighs depth;
    // between equals, z 1 is drawn before z -1.
    Sprite("item", {0, 0, 0}, "Items", 0);
    Sprite("cellFar", {0, 0, 1}, "Board", 0);
    Sprite("cellNear", {0, 0, -1}, "Board", 0);
    Sprite("cellTop", {0, 0, 5}, "Board", 3);
    // Order 9 on the top layer would put it last, so its absence from the list is due to being
    // inactive.
    SpriteRenderer* hidden = Sprite("hidden", {0, 0, 0}, "Items", 9);
    hidden->gameObject()->SetActive(false);
    run.SetDrawing(true);
    run.Frames(1);
    std::vector<std::string> order;
    for (const auto& c : run.renderer.commands)
        order.push_back(c.object);
    EXPECT_EQ(order, (std::vector<std::string>{"cellFar", "cellNear", "cellTop", "item"}));
}

TEST_F(World, TheCameraMapsWorldToScreenAndBack) {
    GameObject* cam = Camera(12);
    cam->transform()->localPosition = {0, 0, -10};
    engine.graphics.screen = {540, 960};
    SpriteRenderer* sr = Sprite("dot", {2, 3, 0}, "Default", 0);
    run.SetDrawing(true);
    run.Frames(1);
    const DrawCommand& c = *run.renderer.For("dot").front();
    EXPECT_NEAR(c.center.x, 270 + 2 * 40, 1e-3);  // 960 px / 24 units = 40 px per unit
    // Draw commands count y downwards from the top, so a point 3 units above the camera lies at
    // 480 - 120 = 360.
    EXPECT_NEAR(c.center.y, 480 - 3 * 40, 1e-3);
    EXPECT_NEAR(c.size.x, 0.5f * 40, 1e-3);
    // ToScreen and ScreenToWorldPoint must be inverses: the sprite's position goes to the screen
    // and has to come back as (2, 3).
    const Vector2 screen = run.ToScreen(sr->transform()->position());
    const Vector3 back = cam->GetComponent<fern::Camera>()->ScreenToWorldPoint(screen);
    EXPECT_NEAR(back.x, 2, 1e-4);
    EXPECT_NEAR(back.y, 3, 1e-4);
}

TEST_F(World, ACameraMapsItsViewIntoItsViewportOfTheGameArea) {
    GameObject* cam = Camera(5);
    cam->transform()->localPosition = {1, 1, -10};
    auto* camera = cam->GetComponent<fern::Camera>();
    // The lower half of the game area; in a 1000x600 window that is the 450 px wide column
    // from x 275, its rows 300 to 600.
    camera->viewport = {0, 0, 1, 0.5f};
    // Far wider than the game area, so side bars appear and the viewport must be offset by them:
    // (1000 - 450) / 2 = 275.
    engine.graphics.screen = {1000, 600};
    const Rect px = camera->PixelViewport();
    EXPECT_FLOAT_EQ(px.x, 275);
    // The viewport counts y from the bottom, while the pixel rectangle counts from the top, so the
    // lower half starts at 300.
    EXPECT_FLOAT_EQ(px.y, 300);
    EXPECT_FLOAT_EQ(px.width, 450);
    EXPECT_FLOAT_EQ(px.height, 300);
    EXPECT_FLOAT_EQ(camera->aspect(), 1.5f);
    // Written as camera position plus offset: 2 right and 3 down. At 300 / 10 = 30 px per unit
    // this lands at (560, 540), from the viewport's centre (500, 450).
    Sprite("dot", {1 + 2, 1 - 3, 0}, "Default", 0);
    run.SetDrawing(true);
    run.Frames(1);
    const DrawCommand& c = *run.renderer.For("dot").front();
    EXPECT_NEAR(c.center.x, 500 + 2 * 30, 1e-3) << "300 px for 10 units, the camera at the viewport's centre";
    EXPECT_NEAR(c.center.y, 450 + 3 * 30, 1e-3);
    // Screen points count y upwards and draw commands downwards, so y is turned over first: 600 -
    // 540 = 60.
    const Vector3 back = camera->ScreenToWorldPoint({c.center.x, 600 - c.center.y});
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, -2, 1e-4);
}

TEST_F(World, AChangedScreenIsAnnouncedOnceInTheNextFrame) {
    int told = 0;
    engine.graphics.screenChanged.Connect([&] { ++told; });
    run.Frames(1);
    // The first frame may itself announce the screen, so later counts are measured from here and
    // not from zero.
    const int atStart = told;
    engine.graphics.screen = {1080, 1920};
    EXPECT_EQ(told, atStart) << "not before the frame";
    // Three frames, not one, to show that the change is not announced again while the screen stays
    // the same.
    run.Frames(3);
    EXPECT_EQ(told, atStart + 1);
    engine.graphics.screen.dpiScale = 2;
    run.Frames(1);
    EXPECT_EQ(told, atStart + 2) << "another pixel density is another screen";
}

TEST(Mask, CommandsAreCutToTheMaskRectanglesWithTheirPictureFollowing) {
    // The rectangles touch at x 100 but differ in height: 100 on the left, 50 on the right.
    const std::vector<Rect> inside{{0, 0, 100, 100}, {100, 0, 100, 50}};
    struct Part {
        Vector2 center, size;
        // The part of the picture still shown, as fractions. A sprite centred on y 0 and 20 high
        // loses its upper 10 px, so v starts at 0.5; with flipY the same cut keeps the half that
        // starts at 0.
        Rect uv;
    };
    struct Case {
        const char* what;
        DrawCommand::Kind kind;
        Vector2 center, size;
        bool flipY;
        // A turned command is not cut: it stays whole if its centre is inside a rectangle. Text
        // follows the same rule, so text at y 95 keeps its 30 px height although it reaches past
        // 100.
        float rotation;
        std::vector<Part> parts;
    };
    using K = DrawCommand::Kind;
    // The quad spans x 90 to 110 and becomes two commands, 90 to 100 and 100 to 110, each with
    // half of the picture. The text at (150, 60) vanishes because the right rectangle ends at y
    // 50.
    const Case cases[] = {
        {"inside", K::Sprite, {50, 50}, {20, 20}, false, 0, {{{50, 50}, {20, 20}, {0, 0, 1, 1}}}},
        {"across the top edge", K::Sprite, {50, 0}, {20, 20}, false, 0, {{{50, 5}, {20, 10}, {0, 0.5f, 1, 0.5f}}}},
        {"flipped, across the top", K::Sprite, {50, 0}, {20, 20}, true, 0, {{{50, 5}, {20, 10}, {0, 0, 1, 0.5f}}}},
        {"outside", K::Sprite, {50, 150}, {20, 20}, false, 0, {}},
        {"over two rectangles",
         K::Quad,
         {100, 25},
         {20, 20},
         false,
         0,
         {{{95, 25}, {10, 20}, {0, 0, 0.5f, 1}}, {{105, 25}, {10, 20}, {0.5f, 0, 0.5f, 1}}}},
        {"turned, centre inside", K::Sprite, {50, 5}, {20, 20}, false, 30, {{{50, 5}, {20, 20}, {0, 0, 1, 1}}}},
        {"text, centre inside", K::Text, {50, 95}, {80, 30}, false, 0, {{{50, 95}, {80, 30}, {0, 0, 1, 1}}}},
        {"text, centre outside", K::Text, {150, 60}, {80, 30}, false, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<DrawCommand> commands(1);  // one command before, not to be touched
        commands[0].center = {500, 500};
        DrawCommand c;
        c.kind = k.kind;
        c.center = k.center;
        c.size = k.size;
        c.flipY = k.flipY;
        c.rotation = k.rotation;
        commands.push_back(c);
        // The 1 is the index of the first command to cut; what stands before it must come out
        // unchanged.
        CutToMask(commands, 1, inside);
        // Must stop the test on a wrong count, because the loop below indexes one command per
        // expected part.
        ASSERT_EQ(commands.size(), 1 + k.parts.size());
        EXPECT_EQ(commands[0].center, (Vector2{500, 500}));
        for (std::size_t i = 0; i < k.parts.size(); ++i) {
            const DrawCommand& got = commands[1 + i];
            const Part& want = k.parts[i];
            EXPECT_NEAR(got.center.x, want.center.x, 1e-4) << i;
            EXPECT_NEAR(got.center.y, want.center.y, 1e-4) << i;
            EXPECT_NEAR(got.size.x, want.size.x, 1e-4) << i;
            EXPECT_NEAR(got.size.y, want.size.y, 1e-4) << i;
            EXPECT_NEAR(got.uv.x, want.uv.x, 1e-4) << i;
            EXPECT_NEAR(got.uv.y, want.uv.y, 1e-4) << i;
            EXPECT_NEAR(got.uv.width, want.uv.width, 1e-4) << i;
            EXPECT_NEAR(got.uv.height, want.uv.height, 1e-4) << i;
        }
    }
}

TEST_F(World, AMaskedRendererIsDrawnOnlyInsideTheMaskAboveIt) {
    Camera(5);  // 540x960: 96 px per unit, world (0, 0) at (270, 480)
    GameObject* board = engine.CreateObject("Board");
    auto* mask = board->AddComponent<MaskArea>();
    // In the mask object's own space as x, y, width and height, so it covers -1 to 1 both ways and
    // its top edge lies at pixel row 480 - 96 = 384.
    mask->rects = {{-1, -1, 2, 2}};
    SpriteRenderer* masked = Sprite("masked", {0, 1, 0}, "Default", 0);  // half above the mask
    masked->transform()->SetParent(board->transform());
    masked->maskInteraction = MaskInteraction::VisibleInsideMask;
    // Sits under the same mask but leaves maskInteraction at its default, so it must be drawn
    // whole.
    SpriteRenderer* plain = Sprite("plain", {0, 1, 0}, "Default", 0);
    plain->transform()->SetParent(board->transform());
    SpriteRenderer* loose = Sprite("loose", {0, 1, 0}, "Default", 0);  // masked, but under no mask
    loose->maskInteraction = MaskInteraction::VisibleInsideMask;
    run.SetDrawing(true);
    run.Frames(1);
    // Falls back to an empty command when nothing was drawn, so a missing sprite fails the
    // expectations without dereferencing an empty list.
    auto only = [&](const char* name) {
        const auto found = run.renderer.For(name);
        EXPECT_EQ(found.size(), 1u) << name;
        return found.empty() ? DrawCommand{} : *found.front();
    };
    EXPECT_NEAR(only("masked").size.y, 24, 1e-3) << "the lower half of 48 px";
    // The sprite spans rows 360 to 408 and the mask begins at 384, which leaves 24 px centred at
    // 396.
    EXPECT_NEAR(only("masked").center.y, 480 - 96 + 12, 1e-3);
    EXPECT_NEAR(only("plain").size.y, 48, 1e-3);
    EXPECT_NEAR(only("loose").size.y, 48, 1e-3);

    board->transform()->localPosition = {0, 1, 0};  // the mask moves with its object
    // As a child of the board the sprite moved along with it, so it is set back in world space;
    // the mask now covers y 0 to 2 and the sprite lies wholly inside.
    masked->transform()->SetPosition({0, 1, 0});
    run.Frames(1);
    EXPECT_NEAR(only("masked").size.y, 48, 1e-3);
    board->transform()->localPosition = {0, 3, 0};
    masked->transform()->SetPosition({0, 0, 0});
    run.Frames(1);
    EXPECT_TRUE(run.renderer.For("masked").empty()) << "wholly outside";
    mask->SetEnabled(false);
    run.Frames(1);
    EXPECT_NEAR(only("masked").size.y, 48, 1e-3) << "a disabled mask masks nothing";
}

TEST_F(World, ALineWithAnOutlineDrawsItsBorderFirstAndWider) {
    Camera(5);  // 96 px per unit
    auto* line = engine.CreateObject("chain")->AddComponent<LineRenderer>();
    line->positions = {{0, 0, 0}, {1, 0, 0}};
    line->startWidth = line->endWidth = 0.25f;
    line->startColor = line->endColor = Color::white();
    run.SetDrawing(true);
    run.Frames(1);
    // Without an outline width there must be a single stroke, not an additional one of zero extra
    // width.
    ASSERT_EQ(run.renderer.For("chain").size(), 1u) << "no outline asked for";
    line->outlineWidth = 0.05f;
    line->outlineColor = {0.2f, 0.1f, 0.05f, 1};
    run.Frames(1);
    const auto drawn = run.renderer.For("chain");
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->color, line->outlineColor);
    EXPECT_EQ(drawn[0]->endColor, line->outlineColor);
    // The outline adds its width on both sides: 0.25 + 0.1 = 0.35 units, or 33.6 px, against 24 px
    // for the line itself.
    EXPECT_NEAR(drawn[0]->width, (0.25f + 2 * 0.05f) * 96, 1e-3);
    EXPECT_EQ(drawn[1]->color, Color::white());
    EXPECT_NEAR(drawn[1]->width, 0.25f * 96, 1e-3);
    EXPECT_EQ(drawn[0]->points, drawn[1]->points);
}

TEST_F(World, PointQueriesSeeOnlyTheirLayerAndTheNearestCollider) {
    const int item = engine.NameToLayer("Item");
    auto make = [&](const char* name, int layer, float z) {
        GameObject* go = engine.CreateObject(name);
        go->layer = layer;
        go->transform()->localPosition = {0, 0, z};
        go->AddComponent<CircleCollider2D>()->radius = 0.5f;
        return go;
    };
    // All three colliders cover the queried point, which is about 0.14 from their centres with
    // radius 0.5, so only layer and depth decide. A smaller z is nearer, so front at -0.5 hides
    // piece at -0.2.
    GameObject* cell = make("cell", 0, 0);
    GameObject* piece = make("piece", item, -0.2f);
    GameObject* front = make("front", item, -0.5f);
    EXPECT_EQ(engine.physics.OverlapPoint({0.1f, 0.1f}, engine.GetMask({"Item"}))->gameObject(), front);
    front->SetActive(false);
    EXPECT_EQ(engine.physics.OverlapPoint({0.1f, 0.1f}, engine.GetMask({"Item"}))->gameObject(), piece);
    EXPECT_EQ(engine.physics.OverlapPoint({0.1f, 0.1f}, engine.GetMask({"Default"}))->gameObject(), cell);
    // The mask -1 has all bits set and admits every layer, so the null comes from the distance
    // alone: 0.9 is beyond the radius.
    EXPECT_EQ(engine.physics.OverlapPoint({0.9f, 0}, -1), nullptr);
}

TEST_F(World, ABodyFallsSpinsAndTakesForces) {
    GameObject* go = engine.CreateObject("debris");
    auto* rb = go->AddComponent<Rigidbody2D>();
    // Applied once, before the first step. The body is not turned yet, so its own up is also the
    // world's up.
    rb->AddRelativeForce({0, 150});
    rb->AddTorque(100);
    run.Seconds(0.05);
    EXPECT_GT(go->transform()->position().y, 0) << "the force wins over gravity at first";
    run.Seconds(2);
    EXPECT_LT(go->transform()->position().y, 0) << "then it falls";
    EXPECT_NE(go->transform()->rotation(), 0);
}

TEST_F(World, AQuickTapWithinOneFrameIsSeenAsPressThenRelease) {
    // Both events arrive before a frame runs. The release has to wait for the second frame,
    // otherwise code that polls once per frame would never see the button held.
    run.PointerDown({10, 10});
    run.PointerUp({10, 10});
    run.Frames(1);
    EXPECT_TRUE(engine.input.GetMouseButtonDown());
    EXPECT_TRUE(engine.input.GetMouseButton());
    run.Frames(1);
    EXPECT_TRUE(engine.input.GetMouseButtonUp());
    EXPECT_FALSE(engine.input.GetMouseButton());
    // The release, too, lasts for a single frame.
    run.Frames(1);
    EXPECT_FALSE(engine.input.GetMouseButtonUp());
}

TEST_F(World, AudioSourcesPlayAndStopThroughTheBackend) {
    GameObject* go = engine.CreateObject("music");
    auto* src = go->AddComponent<AudioSource>();
    AudioClip clip{"sounds/tune", "/dev/null", 1.0f};
    src->clip = &clip;
    src->loop = true;
    src->Play();
    run.Seconds(2);
    EXPECT_TRUE(src->isPlaying()) << "a loop keeps playing";
    go->SetActive(false);
    EXPECT_FALSE(src->isPlaying()) << "disabling stops it";
    // Looping must not count as further plays, so one call of Play leaves a count of 1 even after
    // two seconds.
    EXPECT_EQ(engine.audio.recorder().Count("sounds/tune"), 1);
}
