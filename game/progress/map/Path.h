// Path: the way through the map's markers, as a list of waypoints joined by straight segments or,
// when curved, by a smooth spline through them. It answers where a point a given distance along
// the way lies, so the character can walk it at a steady speed and the path can be drawn.
// Not here: moving anything (WaypointsMover) or drawing (the map fills its line renderers).
// Depends on: the engine (components, vectors).
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class Path : public fern::Cloneable<Path> {
public:
    /// The waypoints in world space, in walking order.
    std::vector<fern::Vector3> Waypoints;
    /// Joined by a spline through the waypoints instead of straight segments.
    bool IsCurved = true;
    /// Points sampled on each curved segment.
    int samplesPerSegment = 12;

    /// Replaces the waypoints and samples the way again.
    void SetWaypoints(std::vector<fern::Vector3> waypoints);
    /// The way as a polyline: the waypoints themselves, or samples of the spline.
    const std::vector<fern::Vector3>& Points() const;
    /// Length of the whole way.
    float Length() const;
    /// The point `distance` along the way (clamped to its ends).
    fern::Vector3 PointAt(float distance) const;
    /// Distance along the way of the point on it nearest to `p`.
    float DistanceNearest(fern::Vector3 p) const;
    /// Distance along the way of waypoint `index`.
    float DistanceAtWaypoint(int index) const;

    static void Register(fern::TypeRegistry& types);

private:
    void Sample() const;
    mutable std::vector<fern::Vector3> points_;
    mutable std::vector<float> along_;     // distance at each point
    mutable std::vector<int> waypointAt_;  // index in points_ of each waypoint
    mutable bool sampledCurved_ = false;
    mutable int sampledCount_ = -1;
    mutable bool dirty_ = true;
};

}  // namespace fizz
