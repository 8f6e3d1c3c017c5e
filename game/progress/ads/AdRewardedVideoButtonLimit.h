// AdRewardedVideoButtonLimit: three videos per 24 hours for the shop's video button. The count
// and the time of the last counted video are kept in the player's store.
// Not here: the button and the video (AdRewardedVideoButton).
// Depends on: the engine (preference store, clock).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class AdRewardedVideoButtonLimit : public fern::Cloneable<AdRewardedVideoButtonLimit> {
public:
    static constexpr int kVideosPerWindow = 3;

    int showCounter = 0;        ///< videos counted in the current window
    fern::DateTime lastShowTime;  ///< UTC, when the last counted video was started

    /// Reads the stored count (0 when missing) and stamp (24 hours ago when missing or unreadable).
    void Load();
    /// A new window once 24 whole hours lie between the last counted video and now; the reset
    /// count is stored with the next counted video.
    void CheckCounter();
    /// After CheckCounter: true while fewer than three videos were counted.
    bool CanShowRewardedVideoButton();
    /// Counts a video started now, in memory and in the store.
    void Count();

    static void Register(fern::TypeRegistry& types);
};

}  // namespace fizz
