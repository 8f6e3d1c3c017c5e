/*
 * Keeps a count and a time stamp in memory and mirrors them in the preference store. Load has to
 * run before the first check, and Count is what writes both values back.
 */
#include "game/progress/ads/AdRewardedVideoButtonLimit.h"

#include <cmath>

#include "game/progress/PrefKeys.h"

namespace fizz {

void AdRewardedVideoButtonLimit::Load() {
    fern::PlayerPrefs& prefs = engine().prefs;
    showCounter = prefs.GetInt(PrefKeys::kAdRewardedVideoButtonShowCount, 0);
    const fern::DateTime now = engine().clock.UtcNow();
    // A missing or unreadable stamp keeps this default, so the next CheckCounter sets the count to
    // 0 whatever number was stored.
    lastShowTime = now.AddHours(-24);
    if (prefs.HasKey(PrefKeys::kAdRewardedVideoButtonLastShowTime)) {
        auto stored = fern::DateTime::ParseStampText(prefs.GetString(PrefKeys::kAdRewardedVideoButtonLastShowTime));
        if (stored.ok()) lastShowTime = *stored;
    }
}

void AdRewardedVideoButtonLimit::CheckCounter() {
    // The distance counts in either direction, so a stamp 30 hours ahead of the clock also resets.
    // At 23.5 hours the quotient is about 0.98 and the count stays.
    const double hours = std::abs((engine().clock.UtcNow() - lastShowTime).TotalHours());
    if (hours / 24 >= 1) showCounter = 0;
}

bool AdRewardedVideoButtonLimit::CanShowRewardedVideoButton() {
    CheckCounter();
    return showCounter < kVideosPerWindow;
}

void AdRewardedVideoButtonLimit::Count() {
    ++showCounter;
    // Every counted video moves the stamp: after videos at 10:00, 12:00 and 20:00, the count
    // resets at 20:00 the next day.
    lastShowTime = engine().clock.UtcNow();
    fern::PlayerPrefs& prefs = engine().prefs;
    prefs.SetInt(PrefKeys::kAdRewardedVideoButtonShowCount, showCounter);
    prefs.SetString(PrefKeys::kAdRewardedVideoButtonLastShowTime, lastShowTime.ToStampText());
    if (auto saved = prefs.Save(); !saved.ok()) engine().log.Error(saved.error().message);
}

void AdRewardedVideoButtonLimit::Register(fern::TypeRegistry& types) {
    types.Register<AdRewardedVideoButtonLimit>("AdRewardedVideoButtonLimit")
        .Field("showCounter", &AdRewardedVideoButtonLimit::showCounter);
}

}  // namespace fizz
