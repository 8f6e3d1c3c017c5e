// BestScoreCounter: "Best score:" and the stored best score of the level to be played,
// written once each time the label is shown.
// Not here: storing the best score (the end of a won level).
// Depends on: game/ui/Counter.h, game/progress/PrefKeys.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class BestScoreCounter : public fern::Cloneable<BestScoreCounter, Counter> {
public:
    /// The label's text for a stored best score.
    static std::string Label(int best);
    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
};

}  // namespace fizz
