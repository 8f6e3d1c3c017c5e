// Physics: 2D colliders on layers for point queries, and simple rigid bodies for debris.
// What it is for: "which piece is under the pointer" and layers that fly off when broken.
// What it does not do: no collisions between bodies, no joints; bodies fall, spin and
// take forces, that is all.
// Depends on: engine/scene.
#pragma once

#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"

namespace fern {

/// Base of the colliders. The object's layer decides which queries see it.
class Collider2D : public Component {
public:
    Vector2 offset;
    /// True when the world point lies inside.
    virtual bool OverlapPoint(Vector2 world) const = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class CircleCollider2D : public Cloneable<CircleCollider2D, Collider2D> {
public:
    float radius = 0.5f;  ///< local units (scaled by the object's largest scale)
    bool OverlapPoint(Vector2 world) const override;
    static void Register(TypeRegistry& types);
};

class BoxCollider2D : public Cloneable<BoxCollider2D, Collider2D> {
public:
    Vector2 size{1, 1};  ///< local units
    bool OverlapPoint(Vector2 world) const override;
    static void Register(TypeRegistry& types);
};

/// A body moved by the physics step: gravity, forces, spin.
class Rigidbody2D : public Cloneable<Rigidbody2D> {
public:
    Vector2 velocity;
    float angularVelocity = 0;  ///< degrees per second
    float gravityScale = 1;
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool isKinematic = false;
    /// Adds a force for the next step (impulse: an instant change of momentum).
    enum class ForceMode { Force, Impulse };
    void AddForce(Vector2 force, ForceMode mode = ForceMode::Force);
    /// Same, with the force given in the object's own axes.
    void AddRelativeForce(Vector2 force, ForceMode mode = ForceMode::Force);
    /// Adds spin (degrees per second per unit mass for an impulse).
    void AddTorque(float torque, ForceMode mode = ForceMode::Force);
    /// Integrates one step; called by the physics system.
    void Step(float dt, Vector2 gravity);
    static void Register(TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Vector2 force_;
    float torque_ = 0;
};

/// The physics system of one engine: colliders for queries and bodies for the step.
class Physics2D {
public:
    Vector2 gravity{0, -9.81f};
    /// The collider under a world point on the layers of `layerMask` (bit per layer; -1 all):
    /// the one nearest the camera (smallest z), the newest on a tie. Null when none.
    Collider2D* OverlapPoint(Vector2 point, int layerMask = -1) const;
    /// Every collider under the point, nearest first.
    std::vector<Collider2D*> OverlapPointAll(Vector2 point, int layerMask = -1) const;
    /// Runs one fixed step over the bodies.
    void Step(float dt);

    void Add(Collider2D* c) { colliders_.push_back(c); }
    void Remove(Collider2D* c) { std::erase(colliders_, c); }
    void Add(Rigidbody2D* b) { bodies_.push_back(b); }
    void Remove(Rigidbody2D* b) { std::erase(bodies_, b); }

private:
    std::vector<Collider2D*> colliders_;
    std::vector<Rigidbody2D*> bodies_;
};

}  // namespace fern
