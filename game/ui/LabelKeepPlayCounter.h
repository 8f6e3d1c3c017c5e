// LabelKeepPlayCounter: what continuing a lost level gives ("GET + 5 moves" or
// "GET + 30 secs"), written when shown.
// Not here: giving it (the failure popup).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include "game/board/BoardTypes.h"
#include "game/ui/Counter.h"

namespace fizz {

class LabelKeepPlayCounter : public fern::Cloneable<LabelKeepPlayCounter, Counter> {
public:
    /// The label for a level with this limit kind and these extras.
    static std::string Label(LIMIT limitType, int extraMoves, int extraSecs);
    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
};

}  // namespace fizz
