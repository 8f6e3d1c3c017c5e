/*
 * Polls two keys and resizes the main camera for the window's present shape, scaling a base size
 * by the current aspect over the base aspect. Aspect yields 0 when there is no usable width, which
 * Update takes as a reason to leave the camera alone.
 */
#include "game/board/CameraSizeBasedOnResolution.h"

#include <cmath>

namespace fizz {

float CameraSizeBasedOnResolution::Aspect() const {
    const fern::Screen& screen = engine().graphics.screen;
    if (screen.width <= 0) return 0;
    return std::round(static_cast<float>(screen.height) / static_cast<float>(screen.width) * 100.0f) / 100.0f;
}

float CameraSizeBasedOnResolution::MapSize() const {
    return Aspect() * baseSizeForMap / baseAspectForMap;
}

// The aspect picks the base as well as scaling it: at 1.33 the default base 12 becomes 15, giving
// 1.33 * 15 / 1.78, about 11.2.
float CameraSizeBasedOnResolution::GameSize() const {
    const float aspect = Aspect();
    const float base = aspect < lowerTabletAspect ? baseSizeForGame + 3 : baseSizeForGame;
    return aspect * base / baseAspectForGame;
}

void CameraSizeBasedOnResolution::Update() {
    const fern::Input& in = engine().input;
    const bool map = in.GetKeyDown(fern::KeyCode::F4), game = in.GetKeyDown(fern::KeyCode::F5);
    if (!map && !game) return;
    fern::Camera* cam = fern::Camera::main(engine());
    if (!cam || Aspect() <= 0) return;
    // F4 wins when both keys go down in one frame.
    cam->orthographicSize = map ? MapSize() : GameSize();
}

void CameraSizeBasedOnResolution::Register(fern::TypeRegistry& types) {
    types.Register<CameraSizeBasedOnResolution>("CameraSizeBasedOnResolution")
        .Field("baseSizeForMap", &CameraSizeBasedOnResolution::baseSizeForMap)
        .Field("baseAspectForMap", &CameraSizeBasedOnResolution::baseAspectForMap)
        .Field("baseSizeForGame", &CameraSizeBasedOnResolution::baseSizeForGame)
        .Field("baseAspectForGame", &CameraSizeBasedOnResolution::baseAspectForGame)
        .Field("lowerTabletAspect", &CameraSizeBasedOnResolution::lowerTabletAspect);
}

}  // namespace fizz
