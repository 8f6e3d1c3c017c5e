/*
 * Shows a prefab card in place of a video ad and reports one outcome for each request. Show
 * refuses or instantiates the overlay, then hands the lengths, the script and the callback to a
 * HouseVideoPlayer on its root and pauses the game's audio. From there the player runs from its
 * own Update until Skip or Close reaches End, which resumes audio, destroys the overlay and calls
 * back. Initialize has to come first, because IsReady stays false without a start time.
 */
#include "engine/services/HouseVideo.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UI.h"

namespace fern {

std::optional<HouseVideoScript> ReadHouseVideoScript(std::string_view text) {
    if (text == "finish") return HouseVideoScript::Finish;
    if (text == "skip") return HouseVideoScript::Skip;
    if (text == "fail") return HouseVideoScript::Fail;
    if (text == "none") return HouseVideoScript::None;
    return std::nullopt;
}

HouseVideoAds::HouseVideoAds(Engine& engine, HouseVideoSettings s) : settings(std::move(s)), engine_(engine) {}

void HouseVideoAds::Initialize(std::string /*gameId*/) {
    // Only the first call sets the start time, so a repeated Initialize does not push readiness
    // back.
    if (!initializedAt_) initializedAt_ = engine_.time.realtimeSinceStartup;
}

HouseVideoScript HouseVideoAds::ScriptOf(const std::string& placement) const {
    const auto it = settings.placements.find(placement);
    return it != settings.placements.end() ? it->second : settings.script;
}

bool HouseVideoAds::IsReady(std::string placement) {
    if (settings.noAds || !initializedAt_) return false;
    if (ScriptOf(placement) == HouseVideoScript::None) return false;
    return engine_.time.realtimeSinceStartup - *initializedAt_ >= settings.readySeconds;
}

void HouseVideoAds::Show(std::string placement, std::function<void(AdResult)> done) {
    // Holds `done` by reference, so it is usable only until `done` is moved into the player
    // further down.
    auto fail = [&done] {
        if (done) done(AdResult::Failed);
    };
    // One video at a time: the next one is ready, but only once this one is closed.
    if (!IsReady(placement) || Playing() || ScriptOf(placement) == HouseVideoScript::Fail) return fail();
    auto prefab = engine_.resources.LoadPrefab(settings.prefab);
    if (!prefab.ok()) {
        engine_.log.Error(prefab.error().message);
        return fail();
    }
    auto made = engine_.resources.Instantiate(**prefab);
    if (!made.ok()) {
        engine_.log.Error(made.error().message);
        return fail();
    }
    GameObject* root = *made;
    // A video started from a scene on top (the shop) outlives that scene's unloading.
    engine_.DontDestroyOnLoad(root);
    // Pages take turns by the count of earlier shows: with 3 pages the fourth show has shows_ at
    // 3, and 3 % 3 gives page 0 again. With no pages the loop body, and so the modulo by zero, is
    // not reached.
    if (Transform* pages = root->transform()->Find("Card/Pages")) {
        const auto all = pages->children();
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i]->gameObject()->SetActive(i == static_cast<std::size_t>(shows_) % all.size());
    }
    // Counted only once the overlay exists, so a failed show neither uses up a page nor appears in
    // Shown().
    ++shows_;
    ++shown_[placement];
    auto* player = root->AddComponent<HouseVideoPlayer>();
    player->lengthSeconds = settings.lengthSeconds;
    player->skipAfterSeconds = settings.skipAfterSeconds;
    player->script = ScriptOf(placement);
    player->done = std::move(done);
    // The buttons hold a Ref, not the raw pointer, so a click after the player is gone does
    // nothing.
    Ref<HouseVideoPlayer> ref(player);
    auto bind = [&](const char* path, void (HouseVideoPlayer::*click)()) {
        if (Transform* t = root->transform()->Find(path))
            if (auto* button = t->gameObject()->GetComponent<Button>())
                button->onClicked.Connect([ref, click] {
                    if (HouseVideoPlayer* p = ref.get()) (p->*click)();
                });
    };
    bind("Skip", &HouseVideoPlayer::Skip);
    bind("Close", &HouseVideoPlayer::Close);
    overlay_ = root;
    engine_.audio.SetPaused(true);
}

GameObject* HouseVideoPlayer::Child(std::string_view path) const {
    Transform* t = transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

void HouseVideoPlayer::Start() {
    Layout();
}

void HouseVideoPlayer::Update() {
    if (ended_) return;
    // Unscaled time keeps the countdown running when the game's time scale is 0.
    elapsed_ += engine().time.unscaledDeltaTime;
    if (script == HouseVideoScript::Skip && elapsed_ >= skipAfterSeconds) return Skip();
    if (script == HouseVideoScript::Finish && elapsed_ >= lengthSeconds) return Close();
    Layout();
}

// Derives the whole look from elapsed_ alone, which lets Start call it to set the buttons before
// the first Update.
void HouseVideoPlayer::Layout() {
    const bool over = elapsed_ >= lengthSeconds;
    if (GameObject* countdown = Child("Card/Countdown")) {
        countdown->SetActive(!over);
        // Rounded up: with 4.8 seconds left it reads 5, and 1 stays until the countdown is over.
        if (auto* text = countdown->GetComponent<Text>())
            text->text = std::to_string(static_cast<int>(std::ceil(lengthSeconds - elapsed_)));
    }
    if (GameObject* bar = Child("Card/Progress"))
        if (auto* image = bar->GetComponent<Image>())
            image->fillAmount = static_cast<float>(std::min(1.0, elapsed_ / lengthSeconds));
    if (GameObject* skip = Child("Skip")) skip->SetActive(!over && elapsed_ >= skipAfterSeconds);
    if (GameObject* close = Child("Close")) close->SetActive(over);
    // The page's pieces swing in one after another, then bob gently.
    if (GameObject* pages = Child("Card/Pages"))
        for (Transform* page : pages->transform()->children()) {
            if (!page->gameObject()->activeSelf()) continue;
            const auto parts = page->children();
            for (std::size_t i = 0; i < parts.size(); ++i) {
                // Each part starts 0.35 s after the one before and takes 0.45 s, so part 2 starts
                // at 0.70 s and settles at 1.15 s.
                const double t = std::clamp((elapsed_ - 0.35 * static_cast<double>(i)) / 0.45, 0.0, 1.0);
                const double back = 1.70158;  // ease-out-back overshoot
                const double u = t - 1;
                // Runs from 0 at t = 0 to 1 at t = 1, passing above 1 on the way (about 1.09 at t
                // = 0.5).
                const double grow = 1 + (back + 1) * u * u * u + back * u * u;
                const double bob = t >= 1 ? 0.04 * std::sin(3 * elapsed_ + static_cast<double>(i)) : 0;
                const float s = static_cast<float>(grow + bob);
                parts[i]->localScale = Vector3(s, s, 1);
            }
        }
}

void HouseVideoPlayer::End(AdResult result) {
    // The first outcome wins; a later click or scripted exit is ignored, so audio and callback are
    // handled once.
    if (ended_) return;
    ended_ = true;
    engine().audio.SetPaused(false);
    engine().Destroy(gameObject());
    // Called last: Playing() no longer counts an overlay being destroyed, so the callback can ask
    // for another show.
    if (auto finish = std::move(done)) finish(result);
}

}  // namespace fern
