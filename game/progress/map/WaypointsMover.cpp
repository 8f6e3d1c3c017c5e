/*
 * Moves an object by advancing a distance along the Path instead of a position, which keeps the
 * speed even through bends. Move converts both end points to distances and starts the Walk
 * routine; moving_ tells whether walk_ is a routine that Stop has to end.
 */
#include "game/progress/map/WaypointsMover.h"

#include <cmath>

namespace fizz {

void WaypointsMover::Move(fern::Vector3 from, fern::Vector3 to, std::function<void()> onArrived) {
    Stop();
    const fizz::Path* path = Path.get();
    if (!path || path->Points().size() < 2 || !gameObject()->activeInHierarchy()) {
        // Without a way (or while hidden, when no routine can run) the walk is one step.
        transform()->SetPosition(to);
        if (onArrived) onArrived();
        return;
    }
    moving_ = true;
    walk_ =
        StartRoutine(Walk(path->DistanceNearest(from), path->DistanceNearest(to), to, std::move(onArrived)));
}

void WaypointsMover::Stop() {
    if (moving_) StopRoutine(walk_);
    moving_ = false;
}

void WaypointsMover::OnDisable() {
    Stop();
}

fern::Routine WaypointsMover::Walk(float fromDistance, float toDistance, fern::Vector3 to,
                                   std::function<void()> onArrived) {
    // Walking back is the same loop with a negative step.
    const float direction = toDistance >= fromDistance ? 1.0f : -1.0f;
    float at = fromDistance;
    transform()->SetPosition(Path->PointAt(at));
    while (at != toDistance) {
        co_await fern::WaitFrame();
        if (!Path) break;
        at += direction * Speed * static_cast<float>(engine().time.deltaTime);
        // Lands exactly on the target, which the loop's equality test needs: from 9.9 towards 10,
        // a step of 0.2 becomes 10, not 10.1.
        if ((toDistance - at) * direction <= 0) at = toDistance;
        transform()->SetPosition(Path->PointAt(at));
    }
    transform()->SetPosition(to);
    // Cleared before the callback, so a new Move started there doesn't try to stop this finishing
    // routine.
    moving_ = false;
    if (onArrived) onArrived();
}

void WaypointsMover::Register(fern::TypeRegistry& types) {
    types.Register<WaypointsMover>("WaypointsMover")
        .Field("Speed", &WaypointsMover::Speed)
        .Field("Path", &WaypointsMover::Path);
}

}  // namespace fizz
