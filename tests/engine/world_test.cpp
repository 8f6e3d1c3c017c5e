#include <gtest/gtest.h>

#include <filesystem>

#include "engine/testing/Runner.h"

using namespace fern;

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";

// A component with one field of each kind a scene sets.
struct Probe : Cloneable<Probe> {
    float speed = 1;
    std::string label;
    Ref<GameObject> target;
    Color tint;
    Template spawn;
    std::vector<MethodBinding> onPing;
    int pinged = 0;
    int lastArg = 0;
    void Ping(int arg) {
        ++pinged;
        lastArg = arg;
    }
    void Fire() {
        for (const auto& b : onPing)
            b.Invoke();
    }
};

struct World : ::testing::Test {
    Runner run;
    Engine& engine = run.engine;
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
    GameObject* Camera(float size = 5) {
        GameObject* cam = engine.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<fern::Camera>()->orthographicSize = size;
        return cam;
    }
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
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("Levels/58"), std::string::npos);
}

TEST_F(World, SpritesKnowTheirSizeAndSheets) {
    SpriteRef dot = engine.resources.LoadSprite("sprites/dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_FLOAT_EQ(dot->size.x, 0.5f);
    EXPECT_EQ(engine.resources.LoadSprite("sprites/dot"), dot) << "cached";
    SpriteRef sheet = engine.resources.LoadSprite("sprites/tiles_sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->sheetColumns, 6);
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
    EXPECT_NEAR(probe->tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(probe->target.get(), piece->transform()->Find("Sprite")->gameObject());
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
    p->Fire();
    EXPECT_EQ(inner->GetComponent<Probe>()->pinged, 1);
    EXPECT_EQ(inner->GetComponent<Probe>()->lastArg, 7);
    GameObject* spawned = engine.resources.Instantiate(p->spawn, Vector3{4, 0, 0});
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->name, "Piece");
}

TEST_F(World, BadPrefabsAreRefusedWithTheFileObjectAndProblemAndLeaveNothingBehind) {
    struct Case {
        const char* path;
        const char* expect;
    };
    for (Case c : {Case{"Prefabs/BadField", "Bad/Child"}, Case{"Prefabs/BadField", "no field 'sped'"},
                   Case{"Prefabs/BadClass", "unknown component class 'NoSuchThing'"},
                   Case{"Prefabs/Loop", "nest too deeply"}}) {
        auto prefab = engine.resources.LoadPrefab(c.path);
        ASSERT_TRUE(prefab.ok());
        auto built = engine.resources.Instantiate(**prefab);
        ASSERT_FALSE(built.ok()) << c.path;
        EXPECT_NE(built.error().message.find(c.expect), std::string::npos) << built.error().message;
        EXPECT_NE(built.error().message.find(".json"), std::string::npos) << built.error().message;
    }
    run.Frames(1);
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

TEST_F(World, ScenesLoadAdditivelyResolveRootPathsAndUnload) {
    engine.CreateObject("GameRoot");
    auto shop = engine.resources.LoadScene("shop", true);
    ASSERT_TRUE(shop.ok()) << shop.error().message;
    GameObject* canvas = engine.Find("ShopCanvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetComponent<Probe>()->target.get(), engine.Find("ShopOther"));
    EXPECT_EQ(engine.activeScene(), 0) << "an additive load keeps the active scene";
    engine.UnloadScene(*shop);
    run.Frames(1);
    EXPECT_EQ(engine.Find("ShopCanvas"), nullptr);
    EXPECT_NE(engine.Find("GameRoot"), nullptr);
}

TEST_F(World, WorldSpritesDrawByLayerThenOrderThenDepth) {
    engine.graphics.sortingLayers.names = {"Default", "Board", "Items"};
    Camera();
    Sprite("item", {0, 0, 0}, "Items", 0);
    Sprite("cellFar", {0, 0, 1}, "Board", 0);
    Sprite("cellNear", {0, 0, -1}, "Board", 0);
    Sprite("cellTop", {0, 0, 5}, "Board", 3);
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
    EXPECT_NEAR(c.center.y, 480 - 3 * 40, 1e-3);
    EXPECT_NEAR(c.size.x, 0.5f * 40, 1e-3);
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
    engine.graphics.screen = {1000, 600};
    const Rect px = camera->PixelViewport();
    EXPECT_FLOAT_EQ(px.x, 275);
    EXPECT_FLOAT_EQ(px.y, 300);
    EXPECT_FLOAT_EQ(px.width, 450);
    EXPECT_FLOAT_EQ(px.height, 300);
    EXPECT_FLOAT_EQ(camera->aspect(), 1.5f);
    Sprite("dot", {1 + 2, 1 - 3, 0}, "Default", 0);
    run.SetDrawing(true);
    run.Frames(1);
    const DrawCommand& c = *run.renderer.For("dot").front();
    EXPECT_NEAR(c.center.x, 500 + 2 * 30, 1e-3) << "300 px for 10 units, the camera at the viewport's centre";
    EXPECT_NEAR(c.center.y, 450 + 3 * 30, 1e-3);
    const Vector3 back = camera->ScreenToWorldPoint({c.center.x, 600 - c.center.y});
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, -2, 1e-4);
}

TEST_F(World, AChangedScreenIsAnnouncedOnceInTheNextFrame) {
    int told = 0;
    engine.graphics.screenChanged.Connect([&] { ++told; });
    run.Frames(1);
    const int atStart = told;
    engine.graphics.screen = {1080, 1920};
    EXPECT_EQ(told, atStart) << "not before the frame";
    run.Frames(3);
    EXPECT_EQ(told, atStart + 1);
    engine.graphics.screen.dpiScale = 2;
    run.Frames(1);
    EXPECT_EQ(told, atStart + 2) << "another pixel density is another screen";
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
    GameObject* cell = make("cell", 0, 0);
    GameObject* piece = make("piece", item, -0.2f);
    GameObject* front = make("front", item, -0.5f);
    EXPECT_EQ(engine.physics.OverlapPoint({0.1f, 0.1f}, engine.GetMask({"Item"}))->gameObject(), front);
    front->SetActive(false);
    EXPECT_EQ(engine.physics.OverlapPoint({0.1f, 0.1f}, engine.GetMask({"Item"}))->gameObject(), piece);
    EXPECT_EQ(engine.physics.OverlapPoint({0.1f, 0.1f}, engine.GetMask({"Default"}))->gameObject(), cell);
    EXPECT_EQ(engine.physics.OverlapPoint({0.9f, 0}, -1), nullptr);
}

TEST_F(World, ABodyFallsSpinsAndTakesForces) {
    GameObject* go = engine.CreateObject("debris");
    auto* rb = go->AddComponent<Rigidbody2D>();
    rb->AddRelativeForce({0, 150});
    rb->AddTorque(100);
    run.Seconds(0.05);
    EXPECT_GT(go->transform()->position().y, 0) << "the force wins over gravity at first";
    run.Seconds(2);
    EXPECT_LT(go->transform()->position().y, 0) << "then it falls";
    EXPECT_NE(go->transform()->rotation(), 0);
}

TEST_F(World, AQuickTapWithinOneFrameIsSeenAsPressThenRelease) {
    run.PointerDown({10, 10});
    run.PointerUp({10, 10});
    run.Frames(1);
    EXPECT_TRUE(engine.input.GetMouseButtonDown());
    EXPECT_TRUE(engine.input.GetMouseButton());
    run.Frames(1);
    EXPECT_TRUE(engine.input.GetMouseButtonUp());
    EXPECT_FALSE(engine.input.GetMouseButton());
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
    EXPECT_EQ(engine.audio.recorder().Count("sounds/tune"), 1);
}
