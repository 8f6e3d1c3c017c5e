/*
 * Moves the hand along the positions supplied by the manager, one straight segment at a time, in a
 * repeating routine started on enabling. After each round the positions are fetched again, and the
 * routine ends if the manager is gone.
 */
#include "game/ui/tutorial/HandTutorial.h"

#include <algorithm>

#include "game/ui/tutorial/TutorialManager.h"

namespace fizz {

void HandTutorial::OnEnable() {
    if (TutorialManager* manager = tutorialManager.get()) StartRoutine(Animate(manager->GetItemsPositions()));
}

fern::Routine HandTutorial::Animate(std::vector<fern::Vector3> positions) {
    for (;;) {
        speed = 3.0f;
        nextIndex = 0;
        int segments = 0;
        // A list of n positions gives n - 1 segments. With fewer than two the hand does not move,
        // and the wait after this loop keeps the outer one from spinning.
        while (segments < static_cast<int>(positions.size()) - 1) {
            transform()->SetPosition(positions[static_cast<std::size_t>(nextIndex)]);
            ++nextIndex;
            startPosition = transform()->position();
            endPosition = positions[static_cast<std::size_t>(nextIndex)];
            distance = (endPosition - startPosition).Magnitude();
            startTime = engine().time.time;
            float fraction = 0;
            do {
                co_await fern::WaitFixedStep();
                // Progress follows the engine clock, not a count of steps: at speed 3 a segment of
                // length 6 is half done after 1 unit of time.
                const float covered = static_cast<float>(engine().time.time - startTime) * speed;
                // Two equal positions count as already reached, which avoids dividing by zero.
                fraction = distance > 0 ? covered / distance : 1.0f;
                const fern::Vector3 p =
                    startPosition + (endPosition - startPosition) * std::clamp(fraction, 0.0f, 1.0f);
                transform()->SetPosition(fern::Vector3(p.x, p.y, 0));
            } while (fraction < 1);
            ++segments;
        }
        // Round again from the first piece, with the pieces as they stand now.
        co_await fern::WaitFixedStep();
        TutorialManager* manager = tutorialManager.get();
        if (!manager) co_return;
        positions = manager->GetItemsPositions();
    }
}

void HandTutorial::Register(fern::TypeRegistry& types) {
    types.Register<HandTutorial>("HandTutorial")
        .Field("tutorialManager", &HandTutorial::tutorialManager)
        .Field("speed", &HandTutorial::speed);
}

}  // namespace fizz
