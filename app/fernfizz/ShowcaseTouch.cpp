/*
 * While the button is held, turns the pointer's pixel position into a world position through the
 * main camera and moves the marker there, counting and logging each new press.
 */
#include "app/fernfizz/ShowcaseTouch.h"

#include <cstdio>

namespace fizz::app {

void ShowcaseTouch::Start() {
    if (marker) marker->SetActive(false);
}

void ShowcaseTouch::Update() {
    fern::Input& input = engine().input;
    const fern::Camera* cam = fern::Camera::main(engine());
    // Without a camera or a marker a press is neither counted nor logged.
    if (!cam || !marker || !(input.GetMouseButton() || input.GetMouseButtonDown())) return;
    const fern::Vector2 screen = input.mousePosition();
    const fern::Vector3 world = cam->ScreenToWorldPoint(screen);
    marker->SetActive(true);
    // The marker keeps its own z, so following the pointer does not change its depth in the scene.
    marker->transform()->SetPosition({world.x, world.y, marker->transform()->position().z});
    if (input.GetMouseButtonDown()) {
        ++presses;
        char line[128];
        std::snprintf(line, sizeof line, "pointer down at pixel (%.0f, %.0f), world (%.2f, %.2f)", screen.x,
                      screen.y, world.x, world.y);
        engine().log.Info(line);
    }
}

void ShowcaseTouch::Register(fern::TypeRegistry& types) {
    types.Register<ShowcaseTouch>("ShowcaseTouch").Field("marker", &ShowcaseTouch::marker);
}

}  // namespace fizz::app
