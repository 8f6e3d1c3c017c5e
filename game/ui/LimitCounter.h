// LimitCounter: the moves or time left in the level. Moves show as a number, time as a clock;
// both turn red near the end, with the alert sound once per run of low moves and the time-out
// sound at most every 30 seconds while the clock is red.
// Not here: spending or extending the limit (the goals and limits of the board controller).
// Depends on: game/ui/Counter.h, game/board/LevelManager.h, game/common/SoundBase.h.
#pragma once

#include "game/ui/Counter.h"

namespace fizz {

class LimitCounter : public fern::Cloneable<LimitCounter, Counter> {
public:
    /// Moves: at this many or fewer the number turns red.
    static constexpr int kLowMoves = 5;
    /// Seconds: at this many or fewer the clock turns red while playing.
    static constexpr int kLowSeconds = 30;
    /// Seconds between two time-out sounds.
    static constexpr double kTimeOutRepeat = 30;
    /// Local scale of the clock form.
    static constexpr float kClockScale = 0.35f;

    int limit = -1;       ///< the value shown last; -1 before the first write
    bool alert = false;   ///< the alert sound has played for the present run of low moves
    float lastTime = -1;  ///< real seconds since start of the last time-out sound; -1: none yet
    fern::Color normalColor{0.8392157f, 0, 0.76862746f, 1};
    fern::Color alertColor{1, 0, 0, 1};

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;
    void Watch() override;

private:
    void ShowMoves(int moves);
    void ShowClock(int seconds, bool playing);
    bool shownPlaying_ = false;  // the clock's colour depends on the play state as well
    fern::Vector3 movesScale_ = fern::Vector3::one();
};

}  // namespace fizz
