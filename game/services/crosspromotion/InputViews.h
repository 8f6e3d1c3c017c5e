// InputViews: generic elements of the notification framework that turn input into
// notifications named by their prefix — the pointer over their colliders, a timer, a toggle.
// Not here: what the notifications mean (a controller decides).
// Depends on: the engine (input, physics, camera, interface), BaseApplication.
#pragma once

#include <string>

#include "engine/ui/UI.h"
#include "game/services/crosspromotion/BaseApplication.h"

namespace fizz {

/// The pointer against the 2D colliders on its object: prefix + "@over" and "@out" as the pointer
/// enters and leaves them, "@down" and "@up" as it is pressed and released over them, "@click"
/// for a release over them after a press over them, "@hold" every frame it is held over them.
class CPRaycastView : public fern::Cloneable<CPRaycastView, BaseElement> {
public:
    std::string prefix;
    float distance = 1000;  ///< how far from the camera the colliders are seen

    static void Register(fern::TypeRegistry& types);

protected:
    void Update() override;

private:
    bool Hit() const;
    bool over_ = false;
    bool pressed_ = false;
};

/// prefix + "@timer.step" every `duration` seconds (game time, or real time with `realTime`),
/// then prefix + "@timer.complete" after `count` steps (0: steps without end).
class CPTimerView : public fern::Cloneable<CPTimerView, BaseElement> {
public:
    std::string prefix;
    float duration = 1;
    int count = 0;
    bool realTime = false;

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;

private:
    fern::Routine Run();
};

/// prefix + "@change" with the new value whenever the toggle on its object changes.
class CPToggleView : public fern::Cloneable<CPToggleView, BaseElement> {
public:
    std::string prefix;

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    fern::Ref<fern::Toggle> toggle_;
    fern::SignalToken token_ = 0;
};

}  // namespace fizz
