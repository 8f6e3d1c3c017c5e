/*
 * Turns waypoints into a polyline with a running distance per point, then answers questions about
 * the way from those tables. The public queries call Sample first, which rebuilds the mutable
 * caches when they are out of date, so even a const call can change them. Points returns a
 * reference to the cache itself, so its contents may change at the next rebuild.
 */
#include "game/progress/map/Path.h"

#include <algorithm>
#include <cmath>

namespace fizz {

namespace {

// Catmull-Rom through p1 and p2, t in 0..1.
fern::Vector3 Spline(fern::Vector3 p0, fern::Vector3 p1, fern::Vector3 p2, fern::Vector3 p3, float t) {
    // At t = 0 this gives p1 and at t = 1 it gives p2, so neighbouring segments meet exactly at
    // the waypoints; p0 and p3 just shape the bend.
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

}  // namespace

void Path::SetWaypoints(std::vector<fern::Vector3> waypoints) {
    Waypoints = std::move(waypoints);
    dirty_ = true;
}

void Path::Sample() const {
    // Notices a new waypoint count or a changed IsCurved by itself. Moving a waypoint in place or
    // changing samplesPerSegment isn't noticed, so go through SetWaypoints, which sets dirty_.
    if (!dirty_ && sampledCurved_ == IsCurved && sampledCount_ == static_cast<int>(Waypoints.size())) return;
    points_.clear();
    waypointAt_.clear();
    const std::size_t n = Waypoints.size();
    const int samples = std::max(1, samplesPerSegment);
    for (std::size_t i = 0; i < n; ++i) {
        // Recorded before the push, so it is the index the waypoint is about to get. Three curved
        // waypoints at 12 samples land at 0, 12 and 24.
        waypointAt_.push_back(static_cast<int>(points_.size()));
        points_.push_back(Waypoints[i]);
        if (!IsCurved || i + 1 >= n) continue;
        // The first and last segments lack an outer neighbour, so their own end point is used
        // twice.
        const fern::Vector3 p0 = Waypoints[i > 0 ? i - 1 : i], p1 = Waypoints[i], p2 = Waypoints[i + 1],
                            p3 = Waypoints[i + 2 < n ? i + 2 : i + 1];
        // Starts at 1 and stops before samples, because both ends are waypoints that the outer
        // loop pushes.
        for (int k = 1; k < samples; ++k)
            points_.push_back(Spline(p0, p1, p2, p3, static_cast<float>(k) / static_cast<float>(samples)));
    }
    along_.assign(points_.size(), 0.0f);
    for (std::size_t i = 1; i < points_.size(); ++i)
        along_[i] = along_[i - 1] + (points_[i] - points_[i - 1]).Magnitude();
    sampledCurved_ = IsCurved;
    sampledCount_ = static_cast<int>(n);
    dirty_ = false;
}

const std::vector<fern::Vector3>& Path::Points() const {
    Sample();
    return points_;
}

float Path::Length() const {
    Sample();
    return along_.empty() ? 0.0f : along_.back();
}

fern::Vector3 Path::PointAt(float distance) const {
    Sample();
    if (points_.empty()) return {};
    if (distance <= 0 || points_.size() == 1) return points_.front();
    if (distance >= along_.back()) return points_.back();
    // The checks above leave a distance strictly between 0 and the length, so i is at least 1 and
    // within the table. With distances 0, 3, 7 and a request for 4, i is 2 and t is (4 - 3) / 4 =
    // 0.25.
    const auto it = std::upper_bound(along_.begin(), along_.end(), distance);
    const std::size_t i = static_cast<std::size_t>(it - along_.begin());  // along_[i - 1] <= d < along_[i]
    const float span = along_[i] - along_[i - 1];
    const float t = span > 0 ? (distance - along_[i - 1]) / span : 0.0f;
    return points_[i - 1] + (points_[i] - points_[i - 1]) * t;
}

float Path::DistanceNearest(fern::Vector3 p) const {
    Sample();
    if (points_.size() < 2) return 0.0f;
    float best = 0, bestSq = -1;
    // Projects p onto each segment, clamps to its ends and keeps the smallest squared distance. A
    // negative bestSq means nothing is chosen yet; on a tie the earlier segment wins.
    for (std::size_t i = 0; i + 1 < points_.size(); ++i) {
        const fern::Vector3 a = points_[i], ab = points_[i + 1] - a;
        const float lenSq = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
        const fern::Vector3 ap = p - a;
        float t = lenSq > 0 ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / lenSq : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const fern::Vector3 q = a + ab * t;
        const fern::Vector3 d = p - q;
        const float dSq = d.x * d.x + d.y * d.y + d.z * d.z;
        if (bestSq < 0 || dSq < bestSq) {
            bestSq = dSq;
            best = along_[i] + (along_[i + 1] - along_[i]) * t;
        }
    }
    return best;
}

float Path::DistanceAtWaypoint(int index) const {
    Sample();
    if (waypointAt_.empty()) return 0.0f;
    // An index outside the list means the nearest end: 9 of three waypoints gives the last one.
    index = std::clamp(index, 0, static_cast<int>(waypointAt_.size()) - 1);
    return along_[static_cast<std::size_t>(waypointAt_[static_cast<std::size_t>(index)])];
}

void Path::Register(fern::TypeRegistry& types) {
    types.Register<Path>("Path")
        .Field("Waypoints", &Path::Waypoints)
        .Field("IsCurved", &Path::IsCurved)
        .Field("samplesPerSegment", &Path::samplesPerSegment);
}

}  // namespace fizz
