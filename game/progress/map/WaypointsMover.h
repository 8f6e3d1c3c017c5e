// WaypointsMover: walks its object along a Path at a steady speed, from one point of the way to
// another, and says when it has arrived.
// Not here: choosing where to go (LevelsMap) or the way itself (Path).
// Depends on: the engine (components, timed routines), game/progress/map/Path.h.
#pragma once

#include <functional>

#include "engine/engine/Engine.h"
#include "game/progress/map/Path.h"

namespace fizz {

class WaypointsMover : public fern::Cloneable<WaypointsMover> {
public:
    /// World units per second of game time.
    float Speed = 8;
    /// The way to walk.
    fern::Ref<fizz::Path> Path;

    /// Walks from the point of the way nearest `from` to the one nearest `to`; `onArrived` runs
    /// once the object stands on `to`. A walk already under way is dropped, its callback unrun.
    void Move(fern::Vector3 from, fern::Vector3 to, std::function<void()> onArrived);
    /// Drops the walk under way (its callback is not run).
    void Stop();
    /// True while a walk is under way.
    bool IsMoving() const { return moving_; }

    static void Register(fern::TypeRegistry& types);

protected:
    void OnDisable() override;

private:
    fern::Routine Walk(float fromDistance, float toDistance, fern::Vector3 to,
                       std::function<void()> onArrived);
    fern::RoutineHandle walk_;
    bool moving_ = false;
};

}  // namespace fizz
