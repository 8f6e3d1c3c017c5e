// HandTutorial: the tutorial's hand. While shown it traces the tutorial's pieces one segment
// after another at a steady speed, then jumps back to the first piece and starts over.
// Not here: when the hand shows (TutorialManager shows and hides its overlay).
// Depends on: the engine (fixed-step routines), game/ui/tutorial/TutorialManager.h.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class TutorialManager;

class HandTutorial : public fern::Cloneable<HandTutorial> {
public:
    /// The tutorial whose pieces the hand follows.
    fern::Ref<TutorialManager> tutorialManager;

    /// World units per second.
    float speed = 3.0f;
    /// Index of the position the hand heads for, and the segment it is on.
    int nextIndex = 0;
    fern::Vector3 startPosition, endPosition;
    float distance = 0;
    double startTime = 0;

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;

private:
    fern::Routine Animate(std::vector<fern::Vector3> positions);
};

}  // namespace fizz
