/*
 * Shows the level's limit in one of two forms, chosen at each look by the limit kind. Watch skips
 * unchanged values and otherwise hands over to ShowMoves or ShowClock, which set text, scale,
 * colour and warning sound together. Enabling clears the last value and both sound markers, so a
 * warning can sound again.
 */
#include "game/ui/LimitCounter.h"

#include <cmath>

#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"

namespace fizz {

namespace {

void Play(fern::ClipRef clip) {
    if (SoundBase* s = SoundBase::Instance; s && clip) s->PlaySound(clip);
}

}  // namespace

void LimitCounter::Awake() {
    // The base call must come first: it fills txt, from which the designed scale is read.
    Counter::Awake();
    // The moves form keeps the size the label was designed with; a time level leaves it at the
    // clock's size otherwise.
    if (fern::Text* t = txt.get()) movesScale_ = t->transform()->localScale;
}

void LimitCounter::OnEnable() {
    alert = false;
    lastTime = -1;
    limit = -1;
}

void LimitCounter::Watch() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    if (lm->limitType == LIMIT::TIME) {
        const bool playing = lm->gameStatus() == GameState::Playing;
        // The play state counts too: a clock standing at 20 must be redrawn in the alert colour
        // when play begins, though its number has not changed.
        if (lm->Limit == limit && playing == shownPlaying_) return;
        limit = lm->Limit;
        shownPlaying_ = playing;
        ShowClock(limit, playing);
    } else {
        if (lm->Limit == limit) return;
        limit = lm->Limit;
        ShowMoves(limit);
    }
}

void LimitCounter::ShowMoves(int moves) {
    SetTextWithNumber(moves);
    SetTextScale(movesScale_);
    if (moves > kLowMoves) {
        // Rising above kLowMoves, as when moves are added, re-arms the sound for the next drop.
        alert = false;
        SetTextColor(normalColor);
        return;
    }
    SetTextColor(alertColor);
    if (!alert) {
        alert = true;
        if (SoundBase* s = SoundBase::Instance) Play(s->alert);
    }
}

void LimitCounter::ShowClock(int seconds, bool playing) {
    const int minutes = static_cast<int>(std::floor(seconds / 60.0));
    // 95 seconds give 1 minute and 95 - 60 = 35, shown as "01:35".
    SetTextAsClock(minutes, static_cast<int>(std::floor(seconds - minutes * 60.0)));
    SetTextScale(fern::Vector3(kClockScale, kClockScale, kClockScale));
    if (seconds > kLowSeconds || !playing) {
        SetTextColor(normalColor);
        return;
    }
    SetTextColor(alertColor);
    const double now = engine().time.realtimeSinceStartup;
    // Reached only when Watch saw a change, so a clock that stands still does not repeat the
    // sound. The gap is measured in real time, not in level seconds.
    if (lastTime < 0 || now - lastTime > kTimeOutRepeat) {
        lastTime = static_cast<float>(now);
        if (SoundBase* s = SoundBase::Instance) Play(s->timeOut);
    }
}

void LimitCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<LimitCounter>("LimitCounter");
    CounterFields(b)
        .Field("normalColor", &LimitCounter::normalColor)
        .Field("alertColor", &LimitCounter::alertColor);
}

}  // namespace fizz
