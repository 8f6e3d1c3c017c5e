/*
 * Update moves the view freely, by drag or by glide, and LateUpdate then pulls it back inside
 * Bounds. A press off the interface starts a drag; its release starts a glide that runs on the
 * last drag's deltaPosition until that fades or a new press stops it. CentreOn clamps at once,
 * without waiting for LateUpdate.
 */
#include "game/progress/map/MapCamera.h"

#include <algorithm>

#include "engine/ui/UI.h"

namespace fizz {

fern::Camera* MapCamera::camera() const {
    return GetComponent<fern::Camera>();
}

bool MapCamera::PointerOverInterface() const {
    return engine().Module<fern::UiSystem>().IsPointerOverGameObject();
}

// Drops a drag or glide in progress, so neither resumes when the component is enabled again.
void MapCamera::OnDisable() {
    dragging_ = false;
    gliding_ = false;
    deltaPosition = {};
}

void MapCamera::MoveBy(fern::Vector2 delta) {
    transform()->Translate(fern::Vector3(delta.x, delta.y, 0));
}

void MapCamera::Update() {
    fern::Camera* cam = camera();
    if (!cam) return;
    const fern::Input& in = engine().input;
    const fern::Vector2 pointer = in.mousePosition();
    if (in.GetMouseButtonDown()) {
        gliding_ = false;
        deltaPosition = {};
        dragging_ = !PointerOverInterface();
        previous_ = pointer;
    } else if (dragging_ && in.GetMouseButton()) {
        if (PointerOverInterface()) {
            deltaPosition = {};
        } else {
            // Both points are converted before the view moves, so their difference is the drag
            // alone; was minus now keeps the grabbed spot under the pointer.
            const fern::Vector3 was = cam->ScreenToWorldPoint(previous_),
                                now = cam->ScreenToWorldPoint(pointer);
            deltaPosition = {was.x - now.x, was.y - now.y};
            MoveBy(deltaPosition);
        }
        // Also updated over the interface, so the view does not jump when the pointer leaves it.
        previous_ = pointer;
    }
    if (dragging_ && !in.GetMouseButton()) {
        dragging_ = false;
        gliding_ = true;
    }
    if (gliding_) {
        // With glideDamping 10 and a 0.02 s frame, 80% of the delta is kept.
        deltaPosition =
            deltaPosition - deltaPosition * (static_cast<float>(engine().time.deltaTime) * glideDamping);
        MoveBy(deltaPosition * (1.0f / glideDivisor));
        if (deltaPosition.Magnitude() < 1e-4f) {
            gliding_ = false;
            deltaPosition = {};
        }
    }
}

void MapCamera::LateUpdate() {
    ClampToBounds();
}

void MapCamera::ClampToBounds() {
    fern::Camera* cam = camera();
    if (!cam || (Bounds.width <= 0 && Bounds.height <= 0)) return;
    const float halfHeight = cam->orthographicSize;
    const float halfWidth = halfHeight * cam->aspect();
    // For lo 0 and size 20, half 4 limits the centre to 4 to 16, while half 12 fixes it at 10.
    auto clamp = [](float v, float lo, float size, float half) {
        if (size <= 2 * half) return lo + size * 0.5f;
        return std::clamp(v, lo + half, lo + size - half);
    };
    fern::Vector3 p = transform()->position();
    p.x = clamp(p.x, Bounds.x, Bounds.width, halfWidth);
    p.y = clamp(p.y, Bounds.y, Bounds.height, halfHeight);
    transform()->SetPosition(p);
}

void MapCamera::CentreOn(fern::Vector3 world) {
    const fern::Vector3 p = transform()->position();
    transform()->SetPosition(fern::Vector3(world.x, world.y, p.z));
    ClampToBounds();
}

void MapCamera::Register(fern::TypeRegistry& types) {
    types.Register<MapCamera>("MapCamera")
        .Field("glideDamping", &MapCamera::glideDamping)
        .Field("glideDivisor", &MapCamera::glideDivisor);
}

}  // namespace fizz
