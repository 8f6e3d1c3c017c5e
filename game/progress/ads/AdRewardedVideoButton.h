// AdRewardedVideoButton: a video button of its own, outside the popups. Outside the shop it is
// shown only while a video is ready; in the shop it is limited to three videos per 24 hours,
// greys out when they are used up and then shows a message instead of a video.
// Not here: the popups' video buttons (AnimationManager::ShowAds through the player store), the
// limit's bookkeeping (AdRewardedVideoButtonLimit).
// Depends on: the engine (video service, interface), the player store, the shop's result panel.
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fern {
class Button;
}

namespace fizz {

class AdRewardedVideoButtonLimit;

class AdRewardedVideoButton : public fern::Cloneable<AdRewardedVideoButton> {
public:
    static constexpr const char* kPlacement = "rewardedVideo";

    bool isButtonInShop = false;
    /// Raised with 1 after a finished video; a binding with its own argument keeps it.
    std::vector<fern::MethodBinding> videoWatchedEvent;
    fern::Ref<AdRewardedVideoButtonLimit> limiter;
    fern::Ref<fern::Button> rewardButton;  ///< greyed while the limit is reached
    fern::Ref<fern::GameObject> rewardAdsStatement;

    /// The button's click: a video, or the statement when the shop's limit is reached.
    void ShowRewardedVideo();
    /// Gives `addGems` gems and shows them on the shop's result panel.
    void GetGemsInShop(int addGems);
    /// Kept for scenes that wire it: grants nothing.
    void GetLifes() {}

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;

private:
    void PaintLimit();
};

}  // namespace fizz
