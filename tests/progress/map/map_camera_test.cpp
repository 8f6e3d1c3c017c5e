#include <gmock/gmock.h>

#include <cmath>

#include "MapFixture.h"

namespace fizz::testing {
namespace {

class MapScrollTest : public MapTest {
protected:
    float CameraY() const { return camera->transform()->position().y; }
    float PixelsPerUnit() const {
        return 960.0f / (2 * camera->GetComponent<fern::Camera>()->orthographicSize);
    }
    /// Puts the view in the middle of the map, away from its ends.
    void MiddleOfTheMap() {
        const fern::Rect b = mapCamera->Bounds;
        mapCamera->CentreOn(fern::Vector3(0, b.y + b.height * 0.5f, 0));
        runner.Frames(1);
    }
    void Drag(fern::Vector2 from, fern::Vector2 to, int steps) {
        runner.PointerDown(from);
        runner.Frames(1);
        for (int i = 1; i <= steps; ++i) {
            runner.PointerMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            runner.Frames(1);
        }
    }
};

TEST_F(MapScrollTest, ADragMovesTheViewByTheWorldDistanceThePointerMoved) {
    ASSERT_NE(MakeMap(), nullptr);
    MiddleOfTheMap();
    const float start = CameraY();
    // Dragging the map downwards shows what lies above.
    Drag({270, 600}, {270, 400}, 4);
    EXPECT_NEAR(CameraY() - start, 200 / PixelsPerUnit(), 1e-3f);
    EXPECT_NEAR(mapCamera->deltaPosition.y, 50 / PixelsPerUnit(), 1e-3f);
    EXPECT_EQ(camera->transform()->position().x, 0.0f);
    EXPECT_TRUE(mapCamera->isDragging());
}

TEST_F(MapScrollTest, AfterReleaseTheViewGlidesOnWithADecayingDelta) {
    ASSERT_NE(MakeMap(), nullptr);
    MiddleOfTheMap();
    Drag({270, 600}, {270, 400}, 4);
    const float d = mapCamera->deltaPosition.y;
    const float released = CameraY();
    runner.PointerUp({270, 400});
    runner.Frames(1);
    const float dt = static_cast<float>(runner.frameTime);
    const float d1 = d - d * dt * 10;
    EXPECT_NEAR(mapCamera->deltaPosition.y, d1, 1e-5f);
    EXPECT_NEAR(CameraY() - released, d1 / 30, 1e-5f);
    runner.Frames(1);
    const float d2 = d1 - d1 * dt * 10;
    EXPECT_NEAR(CameraY() - released, (d1 + d2) / 30, 1e-5f);
    // The glide dies away: the whole of it is the geometric sum, no more.
    runner.Seconds(3);
    EXPECT_FALSE(mapCamera->isGliding());
    EXPECT_NEAR(CameraY() - released, d1 / (dt * 10) / 30, 1e-3f);
}

TEST_F(MapScrollTest, TheViewStaysInsideTheMapAtBothEnds) {
    ASSERT_NE(MakeMap(), nullptr);
    const float half = camera->GetComponent<fern::Camera>()->orthographicSize;
    const fern::Rect b = mapCamera->Bounds;
    ASSERT_GT(b.height, 2 * half);
    // Far up past the bottom of the map, then far down past its top.
    Drag({270, 200}, {270, 900}, 2);
    Drag({270, 200}, {270, 900}, 2);
    runner.PointerUp({270, 900});
    runner.Frames(2);
    EXPECT_NEAR(CameraY(), b.y + half, 1e-3f);
    // Level 1 then sits clear of the bottom band of buttons.
    EXPECT_GT(Screen(Level(1)->transform()->position()).y, 150);
    // However long the map: drags until the view stops at the top.
    for (float before = CameraY() - 1; CameraY() != before;) {
        before = CameraY();
        for (int i = 0; i < 20; ++i) {
            Drag({270, 950}, {270, 10}, 1);
            runner.PointerUp({270, 10});
            runner.Frames(1);
        }
    }
    runner.PointerUp({270, 10});
    runner.Seconds(1);
    EXPECT_NEAR(CameraY(), b.y + b.height - half, 1e-3f);
    EXPECT_EQ(camera->transform()->position().x, 0.0f);
    // and the last level clear of the top band.
    EXPECT_LT(Screen(LevelsMap::GetMapLevels().back()->transform()->position()).y, 820);
}

TEST_F(MapScrollTest, ADragThatStartsOnTheInterfaceLeavesTheViewAlone) {
    ASSERT_NE(MakeMap(), nullptr);
    MiddleOfTheMap();
    fern::GameObject* hud = engine.CreateObject("MapButtons");
    hud->AddComponent<fern::Canvas>()->referenceResolution = {540, 960};
    fern::GameObject* band = engine.CreateObject("TopBand", hud->transform());
    auto* rect = band->AddComponent<fern::RectTransform>();
    rect->anchorMin = {0, 1};
    rect->anchorMax = {1, 1};
    rect->pivot = {0.5f, 1};
    rect->sizeDelta = {0, 120};
    band->AddComponent<fern::Image>();
    const float start = CameraY();
    Drag({270, 900}, {270, 600}, 3);
    EXPECT_FALSE(mapCamera->isDragging());
    EXPECT_EQ(CameraY(), start);
}

TEST_F(MapScrollTest, TheMapRefreshCentresTheViewOnTheCharacter) {
    for (int level = 1; level <= 5; ++level)
        StoreStars(level, 3);
    ASSERT_NE(MakeMap(), nullptr);
    EXPECT_EQ(map->CharacterLevel.get(), Level(6));
    EXPECT_NEAR(CameraY(), Character()->transform()->position().y, 1e-3f);
}

}  // namespace
}  // namespace fizz::testing
