/*
 * Counts down to the next life and shows the countdown in a text label. Update first credits the
 * time spent away through CheckPassedTime, then ticks the timer by frame time; enabling the label
 * or returning to the app clears startTimer, which asks for that credit again. The timer, the
 * lives and the credit marks belong to InitScript, so several labels share one countdown.
 */
#include "game/progress/LIFESAddCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/progress/InitScript.h"

namespace fizz {

void LIFESAddCounter::OnEnable() {
    startTimer = false;
}

void LIFESAddCounter::Start() {
    text = GetComponent<fern::Text>();
    if (InitScript* store = InitScript::Instance) TotalTimeForRestLife = store->RefillPeriod();
}

void LIFESAddCounter::OnApplicationPause(bool paused) {
    if (!paused) startTimer = false;
}

void LIFESAddCounter::OnApplicationFocus(bool focused) {
    // A regained focus is a return from the background: the time away is credited again.
    if (focused) startTimer = false;
}

// An unset timer only starts a fresh period, and the passed seconds are dropped. Otherwise a life
// comes at 1 second left, not 0: 1.01 less 0.02 gives 0.99, so one life is added and the period
// restarts. At full lives the timer runs down without granting any.
void LIFESAddCounter::TimeTick(float seconds) {
    InitScript* store = InitScript::Instance;
    if (!store) return;
    float& timer = InitScript::RestLifeTimer;
    if (timer <= 0) {
        timer = TotalTimeForRestLife;
        return;
    }
    timer -= seconds;
    if (timer <= 1.0f && InitScript::Lifes < store->CapOfLife) {
        store->AddLife(1);
        timer = TotalTimeForRestLife;
    }
}

bool LIFESAddCounter::CheckPassedTime() {
    InitScript* store = InitScript::Instance;
    if (!store) return false;
    std::string& exit = InitScript::DateOfExit;
    // No exit was ever recorded, so counting starts now and the credit is zero.
    if (exit.empty() || exit == fern::DateTime::MinValue().ToLocalText()) exit = store->NowText();
    const fern::DateTime now = engine().clock.Now();
    auto parsed = fern::DateTime::ParseLocalText(exit);
    // An unreadable stored date credits nothing rather than an arbitrary span.
    fern::DateTime from = parsed.ok() ? parsed.value() : now;
    // The later moment wins: exit at 10:00, credited until 10:05 and now 10:06 gives 60 seconds,
    // not 360.
    if (store->refillCreditedUntil > from) from = store->refillCreditedUntil;
    // A clock set back is no reason to take time off the timer.
    const double elapsed = std::max(0.0, (now - from).TotalSeconds());
    store->refillCreditedUntil = now;
    const int missing = store->CapOfLife - InitScript::Lifes;
    // With a 960 second period and 2 lives missing the limit is 1920. An absence of 1000 seconds
    // takes the single tick; 2000 seconds fills all lives.
    if (elapsed <= static_cast<double>(TotalTimeForRestLife) * missing) {
        // One tick by the whole time away: a return brings at most one life, and the timer goes
        // on from a fresh period.
        TimeTick(static_cast<float>(elapsed));
        return true;
    }
    store->RestoreLifes();
    InitScript::RestLifeTimer = 0;
    return false;
}

void LIFESAddCounter::Update() {
    InitScript* store = InitScript::Instance;
    if (!store) return;
    if (!startTimer && InitScript::Lifes < store->CapOfLife && CheckPassedTime()) startTimer = true;
    // The shared frame mark lets one label tick per frame; two labels ticking would run the timer
    // at double speed.
    if (startTimer && store->refillTickFrame != engine().time.frameCount) {
        store->refillTickFrame = engine().time.frameCount;
        TimeTick(static_cast<float>(engine().time.unscaledDeltaTime));
        store->refillCreditedUntil = engine().clock.Now();
    }
    // Looked up after the tick, so the countdown runs even without a label.
    fern::Text* label = text.get();
    if (!label) return;
    if (!label->enabled()) label->SetEnabled(true);
    if (InitScript::Lifes < store->CapOfLife)
        label->text = FormatCountdown(InitScript::RestLifeTimer, store->TotalTimeForRestLifeHours > 0);
    else
        label->text = "   Full";
}

// Values are floored first because %02.0f rounds and could print 60 seconds. 125.7 gives "02:05";
// 3725 gives "62:05" without hours and "01:02:05" with them.
std::string LIFESAddCounter::FormatCountdown(float secondsLeft, bool withHours) {
    const double t = std::max(0.0, static_cast<double>(secondsLeft));
    char out[32];
    if (!withHours) {
        const double minutes = std::floor(t / 60);
        const double seconds = std::floor(t - minutes * 60);
        std::snprintf(out, sizeof out, "%02.0f:%02.0f", minutes, seconds);
    } else {
        const double hours = std::floor(t / 3600);
        const double minutes = std::floor((t - hours * 3600) / 60);
        const double seconds = std::floor(t - hours * 3600 - minutes * 60);
        std::snprintf(out, sizeof out, "%02.0f:%02.0f:%02.0f", hours, minutes, seconds);
    }
    return out;
}

void LIFESAddCounter::Register(fern::TypeRegistry& types) {
    types.Register<LIFESAddCounter>("LIFESAddCounter");
}

}  // namespace fizz
