/*
 * Runs a rewarded-video button in two modes chosen by isButtonInShop. Outside the shop, readiness
 * of a video decides whether the object stays active; in the shop, the linked limiter decides its
 * colour and whether a click plays a video. A finished video calls the bindings in
 * videoWatchedEvent, which is where the reward comes from.
 */
#include "game/progress/ads/AdRewardedVideoButton.h"

#include <variant>

#include "engine/ui/UI.h"
#include "game/progress/InitScript.h"
#include "game/progress/ads/AdRewardedVideoButtonLimit.h"
#include "game/progress/shop/ShopCallbackView.h"

namespace fizz {

void AdRewardedVideoButton::OnEnable() {
    if (!isButtonInShop) {
        // Checked only at this moment: nothing here switches the object on again when a video
        // becomes ready later.
        if (!engine().services.videoAds->IsReady(kPlacement)) gameObject()->SetActive(false);
        return;
    }
    if (AdRewardedVideoButtonLimit* limit = limiter.get()) {
        // Load must come first, because CheckCounter compares the clock with the stamp that Load
        // reads. A stored count of 3 from two days ago thus becomes 0 before the button is
        // painted.
        limit->Load();
        limit->CheckCounter();
    }
    PaintLimit();
}

void AdRewardedVideoButton::PaintLimit() {
    const AdRewardedVideoButtonLimit* limit = limiter.get();
    fern::Button* button = rewardButton.get();
    if (!limit || !button) return;
    const bool spent = limit->showCounter >= AdRewardedVideoButtonLimit::kVideosPerWindow;
    const fern::Color colour = spent ? fern::Color{0.5f, 0.5f, 0.5f, 1} : fern::Color::white();
    button->normalColor = colour;
    button->highlightedColor = colour;
}

void AdRewardedVideoButton::ShowRewardedVideo() {
    AdRewardedVideoButtonLimit* limit = limiter.get();
    // The window may have run out since OnEnable, so the count is brought up to date before it is
    // tested. Without a limiter there is no limit.
    if (limit) limit->CheckCounter();
    if (limit && limit->showCounter >= AdRewardedVideoButtonLimit::kVideosPerWindow) {
        if (fern::GameObject* statement = rewardAdsStatement.get()) statement->SetActive(true);
        return;
    }
    // A new window may have begun while the shop stayed open: the old message goes.
    if (fern::GameObject* statement = rewardAdsStatement.get()) statement->SetActive(false);
    if (isButtonInShop && limit) {
        // Counted before the video starts, so one that is broken off or fails still uses up a
        // place in the window.
        limit->Count();
        PaintLimit();
    }
    // The result arrives through a callback, by which time the button may be gone; the reference
    // then gives null and no reward is raised.
    fern::Ref<AdRewardedVideoButton> self(this);
    engine().services.videoAds->Show(kPlacement, [self](fern::AdResult result) {
        AdRewardedVideoButton* button = self.get();
        if (result != fern::AdResult::Finished || !button) return;
        // Each binding is copied, so the default argument of 1 set below does not change the
        // stored list.
        for (fern::MethodBinding binding : button->videoWatchedEvent) {
            if (std::holds_alternative<std::monostate>(binding.arg)) binding.arg = 1;
            if (!binding.Invoke()) button->engine().log.Warning("a video's reward reaches nothing");
        }
    });
}

void AdRewardedVideoButton::GetGemsInShop(int addGems) {
    const std::vector<ShopItem> won{ShopItem(ShopItemIDs::gems, addGems)};
    if (InitScript* store = InitScript::Instance) store->AddGems(addGems);
    ShopCallbackView::Show(won);
}

void AdRewardedVideoButton::Register(fern::TypeRegistry& types) {
    types.Register<AdRewardedVideoButton>("AdRewardedVideoButton")
        .Field("isButtonInShop", &AdRewardedVideoButton::isButtonInShop)
        .Field("videoWatchedEvent", &AdRewardedVideoButton::videoWatchedEvent)
        .Field("limiter", &AdRewardedVideoButton::limiter)
        .Field("rewardButton", &AdRewardedVideoButton::rewardButton)
        .Field("rewardAdsStatement", &AdRewardedVideoButton::rewardAdsStatement)
        .Method("ShowRewardedVideo", &AdRewardedVideoButton::ShowRewardedVideo)
        .Method("GetGemsInShop", &AdRewardedVideoButton::GetGemsInShop)
        .Method("GetLifes", &AdRewardedVideoButton::GetLifes);
}

}  // namespace fizz
