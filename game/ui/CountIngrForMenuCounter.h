// CountIngrForMenuCounter: the amount a goal tile asks for, as shown on the pre-play popup; a
// bombs goal shows the level's bombs to defuse instead.
// Not here: building the tiles (the board controller's goal panel).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class CountIngrForMenuCounter : public fern::Cloneable<CountIngrForMenuCounter, Counter> {
public:
    /// The amount asked for; writing it writes the label.
    int totalCount() const { return totalCount_; }
    void totalCount(int value);

    static void Register(fern::TypeRegistry& types);

private:
    int totalCount_ = 0;
};

}  // namespace fizz
