// LIFESAddCounter: the lives label. It runs the life refill timer, credits the time the
// player was away (in a level or with the app in the background) and shows the countdown
// ("15:59", or "00:15:59" with an hours part) or "   Full".
// Not here: the lives themselves and their storage (InitScript).
// Depends on: the engine (clock, frame time, interface text), game/progress/InitScript.h.
#pragma once

#include <string>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

class LIFESAddCounter : public fern::Cloneable<LIFESAddCounter> {
public:
    /// The label it writes to, taken from its own object when it starts; rewritten every frame.
    fern::Ref<fern::Text> text;
    /// The refill period in seconds; recomputed from the store's settings when the counter starts.
    float TotalTimeForRestLife = 900;
    /// The refill timer is ticking.
    bool startTimer = false;

    /// Advances the refill timer by `seconds`: a life is added when it reaches 1 s.
    void TimeTick(float seconds);
    /// Credits the time since the last exit; true when the timer may tick on, false when the
    /// time away filled every life.
    bool CheckPassedTime();
    /// The countdown as shown for `secondsLeft` with or without an hours part.
    static std::string FormatCountdown(float secondsLeft, bool withHours);

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
};

}  // namespace fizz
