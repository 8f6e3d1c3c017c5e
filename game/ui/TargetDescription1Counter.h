// TargetDescription1Counter: the sentence that tells the player the level's goal, taken from the
// board controller's goal descriptions one frame after the label is shown (the level is loaded
// by then).
// Not here: the goal itself (the board controller's goals and limits).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include <string>
#include <vector>

#include "game/board/BoardTypes.h"
#include "game/ui/Counter.h"

namespace fizz {

class TargetDescription1Counter : public fern::Cloneable<TargetDescription1Counter, Counter> {
public:
    /// The description of a goal from `texts`: SCORE uses entry 6 with "%n" the score needed
    /// and "%s" the stars; BLOCKS 1, COLLECT 2, ITEMS 3, CAGES 4, BOMBS 5. Empty when missing.
    static std::string Describe(const std::vector<std::string>& texts, Target target, int scoreNeeded,
                                int starsNeeded);

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;

private:
    fern::Routine WriteNextFrame();
};

}  // namespace fizz
