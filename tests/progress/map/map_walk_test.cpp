/*
 * These tests check movement along the map's path, first with bare objects and then with the
 * character on a built map. Path turns waypoints into a line measured by distance from its start,
 * and WaypointsMover moves its object along that line at a set speed and calls back on arrival.
 * LevelsMap uses the two to walk the character to a level, or puts it there at once when
 * teleporting. Frame times and distances are chosen so that the positions can be worked out by
 * hand.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "MapFixture.h"

namespace fizz::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class PathTest : public ::testing::Test {
protected:
    // IsCurved is set before the waypoints, so that it already holds when the path is built from
    // them. The engine owns the object, so the returned pointer is not to be deleted.
    Path* MakePath(bool curved, std::vector<fern::Vector3> waypoints) {
        auto* path = runner.engine.CreateObject("Path")->AddComponent<Path>();
        path->IsCurved = curved;
        path->SetWaypoints(std::move(waypoints));
        return path;
    }
    fern::Runner runner;
};

TEST_F(PathTest, AStraightPathRunsThroughItsWaypointsOnSegments) {
    Path* path = MakePath(false, {{0, 0, 0}, {3, 4, 0}, {3, 10, 0}});
    EXPECT_EQ(path->Points().size(), 3u);
    // The first leg is 5 long, from a 3-4-5 triangle, and the second is 6, which makes 11.
    EXPECT_FLOAT_EQ(path->Length(), 11);
    EXPECT_FLOAT_EQ(path->DistanceAtWaypoint(1), 5);
    // Distance 2.5 is halfway along the first leg, so the point is (1.5, 2). Distance 8 is 3
    // beyond the corner at 5, so its y is 4 + 3 = 7.
    const fern::Vector3 mid = path->PointAt(2.5f);
    EXPECT_FLOAT_EQ(mid.x, 1.5f);
    EXPECT_FLOAT_EQ(mid.y, 2);
    EXPECT_FLOAT_EQ(path->PointAt(8).y, 7);
    // Distances outside the path are held at its ends: -1 gives the first waypoint and 99 the
    // last.
    EXPECT_FLOAT_EQ(path->PointAt(-1).x, 0);
    EXPECT_FLOAT_EQ(path->PointAt(99).y, 10);
    // The nearest point to (5, 7) is (3, 7) on the second leg, 3 beyond the corner, which gives 5
    // + 3 = 8.
    EXPECT_NEAR(path->DistanceNearest({5, 7, 0}), 8, 1e-4f);
}

TEST_F(PathTest, ACurvedPathPassesThroughItsWaypointsAndBendsSmoothly) {
    const std::vector<fern::Vector3> way = {{0, 0, 0}, {4, 3, 0}, {0, 6, 0}, {4, 9, 0}};
    Path* curved = MakePath(true, way);
    Path* straight = MakePath(false, way);
    EXPECT_GT(curved->Points().size(), way.size());
    for (int i = 0; i < 4; ++i) {
        const fern::Vector3 at = curved->PointAt(curved->DistanceAtWaypoint(i));
        EXPECT_NEAR(at.x, way[static_cast<std::size_t>(i)].x, 1e-4f);
        EXPECT_NEAR(at.y, way[static_cast<std::size_t>(i)].y, 1e-4f);
    }
    EXPECT_GT(curved->Length(), straight->Length());
    // No sharp corner: consecutive sampled steps turn by well under the straight path's turn.
    const auto& p = curved->Points();
    float sharpest = 0;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        const fern::Vector3 a = p[i] - p[i - 1], b = p[i + 1] - p[i];
        // The angle comes from the dot product of two steps. Rounding can push the cosine slightly
        // past 1, where acos gives NaN, so it is clamped first.
        const float cos = (a.x * b.x + a.y * b.y) / (a.Magnitude() * b.Magnitude());
        sharpest = std::max(sharpest, std::acos(std::clamp(cos, -1.0f, 1.0f)));
    }
    // On the straight path the turn at a waypoint has a cosine of -7/25, about 1.85 radians, so
    // 0.6 is far below it.
    EXPECT_LT(sharpest, 0.6f);
}

TEST_F(PathTest, AMoverWalksTheWayAtItsSpeedInEitherDirection) {
    Path* path = MakePath(false, {{0, 0, 0}, {0, 6, 0}, {6, 6, 0}});
    fern::GameObject* walker = runner.engine.CreateObject("Walker");
    auto* mover = walker->AddComponent<WaypointsMover>();
    mover->Path = path;
    mover->Speed = 3;
    int arrived = 0;
    mover->Move({0, 0, 0}, {6, 6, 0}, [&] { ++arrived; });
    // At speed 3 each frame of 0.25 s moves the walker 0.75 units.
    runner.frameTime = 0.25;
    runner.Frames(4);  // one second: three units up the first leg
    EXPECT_NEAR(walker->transform()->position().y, 3, 1e-4f);
    EXPECT_TRUE(mover->IsMoving());
    runner.Frames(10);  // 3.5 s in total: past the corner, on the second leg
    // 14 frames make 10.5 units: 6 up the first leg and 4.5 along the second.
    EXPECT_NEAR(walker->transform()->position().y, 6, 1e-4f);
    EXPECT_NEAR(walker->transform()->position().x, 4.5f, 1e-4f);
    EXPECT_EQ(arrived, 0);
    // Two more frames complete the 12 units of the whole way. The callback must come then and not
    // again in later frames.
    runner.Frames(2);
    EXPECT_EQ(arrived, 1);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(walker->transform()->position(), fern::Vector3(6, 6, 0));
    runner.Frames(3);
    EXPECT_EQ(arrived, 1);

    // The way back ends between two waypoints: 6 units along the second leg and 3 down the first
    // make 9, which is 12 frames.
    mover->Move({6, 6, 0}, {0, 3, 0}, [&] { ++arrived; });
    runner.Frames(2);
    EXPECT_NEAR(walker->transform()->position().x, 4.5f, 1e-4f);
    runner.Frames(10);
    EXPECT_EQ(arrived, 2);
    EXPECT_EQ(walker->transform()->position(), fern::Vector3(0, 3, 0));
}

TEST_F(PathTest, ANewWalkDropsTheOneUnderWay) {
    Path* path = MakePath(false, {{0, 0, 0}, {0, 10, 0}});
    auto* mover = runner.engine.CreateObject("Walker")->AddComponent<WaypointsMover>();
    mover->Path = path;
    std::vector<int> arrived;
    mover->Move({0, 0, 0}, {0, 10, 0}, [&] { arrived.push_back(1); });
    runner.Seconds(0.5);
    // Starts from where the walker is now. The first walk's callback is dropped with it, so only 2
    // is recorded.
    mover->Move(mover->transform()->position(), {0, 1, 0}, [&] { arrived.push_back(2); });
    runner.Seconds(3);
    EXPECT_THAT(arrived, ElementsAre(2));
}

// ---- the character on the map ----

TEST_F(MapTest, WalkingToALevelGoesAlongThePathAndArrivesOnce) {
    StoreStars(1, 1);
    StoreStars(2, 1);
    StoreStars(3, 1);
    ASSERT_NE(MakeMap(), nullptr);
    // The stars put the character on level 4. Teleporting takes it to level 1 at once, and
    // RecordEvents comes after that so the teleport's arrival is not recorded.
    map->TranslationType = TranslationType::Teleportation;
    LevelsMap::GoToLevel(1);
    map->TranslationType = TranslationType::Walk;
    RecordEvents();
    const Path& path = *map->WaypointsMover->Path;
    const float from = path.DistanceNearest(Level(1)->PathPivotPosition());
    const float to = path.DistanceNearest(Level(4)->PathPivotPosition());
    const double start = engine.time.time;
    LevelsMap::GoToLevel(4);
    // The character's level changes on arrival, not when the walk begins.
    EXPECT_EQ(map->CharacterLevel.get(), Level(1));
    bool passedTwo = false;
    float farthestOff = 0;
    while (reached.empty() && engine.time.time < start + 10) {
        runner.Frames(1);
        const fern::Vector3 at = Character()->transform()->position();
        // Positions are seen only once a frame, so passing near level 2 is enough.
        passedTwo = passedTwo || (at - Level(2)->PathPivotPosition()).Magnitude() < 0.2f;
        farthestOff = std::max(farthestOff, (at - path.PointAt(path.DistanceNearest(at))).Magnitude());
    }
    EXPECT_THAT(reached, ElementsAre(4));
    EXPECT_TRUE(passedTwo);
    EXPECT_LT(farthestOff, 1e-3f);
    // The walk must last as long as the path between the two levels divided by the speed. The
    // small tolerance allows for whole frames.
    EXPECT_NEAR(engine.time.time - start, (to - from) / map->WaypointsMover->Speed, 0.05);
    EXPECT_EQ(map->CharacterLevel.get(), Level(4));
    EXPECT_EQ(Character()->transform()->position(), Level(4)->PathPivotPosition());
}

TEST_F(MapTest, TeleportingPutsTheCharacterOnTheLevelAtOnceAndTheRefreshDoesItQuietly) {
    StoreStars(1, 1);
    StoreStars(2, 1);
    ASSERT_NE(MakeMap(), nullptr);
    map->TranslationType = TranslationType::Teleportation;
    RecordEvents();
    LevelsMap::GoToLevel(1);
    // No frame has run since GoToLevel, so the arrival was raised within the call.
    EXPECT_THAT(reached, ElementsAre(1));
    EXPECT_EQ(map->CharacterLevel.get(), Level(1));
    EXPECT_EQ(Character()->transform()->position(), Level(1)->PathPivotPosition());
    // Reset puts the character on the last open level, 3, without raising an arrival, so the list
    // still holds only the earlier one.
    map->Reset();
    EXPECT_THAT(reached, ElementsAre(1));
    EXPECT_EQ(map->CharacterLevel.get(), Level(3));
}

}  // namespace
}  // namespace fizz::testing
