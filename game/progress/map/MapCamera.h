// MapCamera: scrolls the level map. The view follows a touch or mouse drag by the world distance
// the pointer moved, glides on for a moment after release, and always stays inside its bounds.
// Not here: the camera's size on the map (LevelManager::SetupMapCamera), centring on the
// character at the map's refresh (LevelsMap asks CentreOn).
// Depends on: the engine (camera, input, interface pointer hits).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class MapCamera : public fern::Cloneable<MapCamera> {
public:
    /// The world area the view keeps inside (x, y: the lower-left corner). A view larger than
    /// the bounds along an axis is centred on them. Empty: no clamping.
    fern::Rect Bounds;
    /// The view's move in the last dragged frame, world units; it decays while gliding.
    fern::Vector2 deltaPosition;
    /// How fast the glide slows down (per second) and what part of the delta it moves per frame.
    float glideDamping = 10;
    float glideDivisor = 30;

    /// Puts the view's centre on `world` (keeping the camera's depth), within the bounds.
    void CentreOn(fern::Vector3 world);
    /// Moves the view back inside the bounds.
    void ClampToBounds();
    /// True while the pointer drags the view.
    bool isDragging() const { return dragging_; }
    /// True while the view glides after a release.
    bool isGliding() const { return gliding_; }

    static void Register(fern::TypeRegistry& types);

protected:
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    fern::Camera* camera() const;
    bool PointerOverInterface() const;
    void MoveBy(fern::Vector2 delta);
    fern::Vector2 previous_;
    bool dragging_ = false;
    bool gliding_ = false;
};

}  // namespace fizz
