/*
 * Keeps enabled colliders and bodies in the engine's physics lists, answers point queries against
 * the first and integrates the second. A query tests the listed colliders in their own local
 * space, then sorts the hits by depth. Forces gather in a body between steps; Step turns them into
 * velocity, then into position and rotation, and clears them.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/engine/Engine.h"

namespace fern {

void Collider2D::OnEnable() {
    engine().physics.Add(this);
}
void Collider2D::OnDisable() {
    engine().physics.Remove(this);
}

bool CircleCollider2D::OverlapPoint(Vector2 world) const {
    const Vector3 local = transform()->InverseTransformPoint(world);
    const Vector2 d{local.x - offset.x, local.y - offset.y};
    // Squared lengths spare a square root; a point exactly on the rim counts as inside.
    return d.x * d.x + d.y * d.y <= radius * radius;
}

bool BoxCollider2D::OverlapPoint(Vector2 world) const {
    const Vector3 local = transform()->InverseTransformPoint(world);
    // Edges count: size 1 by 1 without offset covers local -0.5 to 0.5 on both axes.
    return std::fabs(local.x - offset.x) <= size.x * 0.5f && std::fabs(local.y - offset.y) <= size.y * 0.5f;
}

void CircleCollider2D::Register(TypeRegistry& types) {
    types.Register<CircleCollider2D>("CircleCollider2D")
        .Field("radius", &CircleCollider2D::radius)
        .Field("offset", &CircleCollider2D::offset);
}

void BoxCollider2D::Register(TypeRegistry& types) {
    types.Register<BoxCollider2D>("BoxCollider2D")
        .Field("size", &BoxCollider2D::size)
        .Field("offset", &BoxCollider2D::offset);
}

void Rigidbody2D::OnEnable() {
    engine().physics.Add(this);
}
void Rigidbody2D::OnDisable() {
    engine().physics.Remove(this);
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode mode) {
    if (mode == ForceMode::Impulse) {
        // An impulse acts at once, not at the next Step. The mass floor keeps a zero mass from
        // dividing by zero.
        velocity += force / std::max(mass, 1e-4f);
    } else {
        force_ += force;
    }
}

void Rigidbody2D::AddRelativeForce(Vector2 force, ForceMode mode) {
    const float r = transform()->rotation() * kDeg2Rad;
    const float c = std::cos(r), s = std::sin(r);
    // Turned 90 degrees, a push of (1, 0) becomes (0, 1) in the world.
    AddForce({force.x * c - force.y * s, force.x * s + force.y * c}, mode);
}

void Rigidbody2D::AddTorque(float torque, ForceMode mode) {
    if (mode == ForceMode::Impulse) {
        angularVelocity += torque / std::max(mass, 1e-4f);
    } else {
        torque_ += torque;
    }
}

void Rigidbody2D::Step(float dt, Vector2 gravity) {
    if (isKinematic) {
        // Forces gathered while kinematic are dropped, so they cannot all act when the flag is
        // cleared.
        force_ = {};
        torque_ = 0;
        return;
    }
    const float m = std::max(mass, 1e-4f);
    // Gravity is an acceleration, so mass does not divide it. Velocity changes first, and the
    // position below uses the new value.
    velocity += (gravity * gravityScale + force_ / m) * dt;
    // Dividing cannot reverse the motion as subtracting could: drag 2 with dt 0.5 halves the
    // velocity.
    velocity = velocity * (1.0f / (1.0f + drag * dt));
    angularVelocity += torque_ / m * dt;
    angularVelocity *= 1.0f / (1.0f + angularDrag * dt);
    force_ = {};
    torque_ = 0;
    Transform* t = transform();
    t->SetPosition(t->position() + Vector3(velocity * dt));
    t->SetRotation(t->rotation() + angularVelocity * dt);
}

void Rigidbody2D::Register(TypeRegistry& types) {
    types.Register<Rigidbody2D>("Rigidbody2D")
        .Field("gravityScale", &Rigidbody2D::gravityScale)
        .Field("mass", &Rigidbody2D::mass)
        .Field("drag", &Rigidbody2D::drag)
        .Field("angularDrag", &Rigidbody2D::angularDrag)
        .Field("isKinematic", &Rigidbody2D::isKinematic);
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) const {
    std::vector<Collider2D*> hits;
    for (Collider2D* c : colliders_) {
        const GameObject* go = c->gameObject();
        if (!c->isActiveAndEnabled() || go->destroying()) continue;
        // The range test comes before the shift, which is undefined for negative or too large
        // counts. Layer 3 needs mask bit 8.
        if (go->layer < 0 || go->layer > 31 || !(layerMask & (1 << go->layer))) continue;
        if (c->OverlapPoint(point)) hits.push_back(c);
    }
    std::stable_sort(hits.begin(), hits.end(), [](Collider2D* a, Collider2D* b) {
        const float za = a->transform()->position().z, zb = b->transform()->position().z;
        if (za != zb) return za < zb;
        return a->serial() > b->serial();
    });
    return hits;
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) const {
    auto hits = OverlapPointAll(point, layerMask);
    return hits.empty() ? nullptr : hits.front();
}

void Physics2D::Step(float dt) {
    // The loop walks a copy, so a change to bodies_ during a step cannot upset the iteration.
    const auto bodies = bodies_;
    for (Rigidbody2D* b : bodies)
        if (b->isActiveAndEnabled()) b->Step(dt, gravity);
}

}  // namespace fern
