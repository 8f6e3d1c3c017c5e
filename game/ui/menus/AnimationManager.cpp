// AnimationManager: opening and closing, the end of the opening clip, the back key, the sound
// and music switches and the goal lines of a level. The button operations are in
// AnimationManagerActions.cpp, the win and reward routines in AnimationManagerWin.cpp.
#include "game/ui/menus/AnimationManager.h"

#include <algorithm>
#include <charconv>

#include "engine/anim/Animation.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/common/MusicBase.h"
#include "game/common/SoundBase.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/ui/menus/MenuCommon.h"

namespace fizz {

namespace {

// Popups that close on the back key; the pause popup is not one of them.
constexpr std::string_view kBackCloses[] = {"MenuPlay", "GemsShop", "LiveShop", "BoostShop",
                                            "Settings", "BoostInfo", "Reward"};

}  // namespace

// The search starts from the canvas's transform, so a hidden popup can be found and then
// activated. A missing canvas and a missing popup both give null.
fern::GameObject* AnimationManager::FindPopup(fern::Engine& engine, std::string_view name) {
    fern::GameObject* canvas = engine.Find("CanvasGlobal");
    fern::Transform* t = canvas ? canvas->transform()->Find(name) : nullptr;
    return t ? t->gameObject() : nullptr;
}

// Activating the popup is all that is needed here, because its own OnEnable does the opening
// steps. A popup that is already active still gives true.
bool AnimationManager::ShowPopup(fern::Engine& engine, std::string_view name) {
    fern::GameObject* popup = FindPopup(engine, name);
    if (!popup) return false;
    popup->SetActive(true);
    return true;
}

// Praise words match on a part of the name, so several objects can share "gratzWord"; the other
// two labels need the exact name. OnFinished uses this to hide them without any closing steps.
bool AnimationManager::IsLabel() const {
    const std::string& n = gameObject()->name;
    return n.find("gratzWord") != std::string::npos || n == "NoMoreMatches" || n == "CompleteLabel";
}

fern::GameObject* AnimationManager::Child(std::string_view path) const {
    fern::Transform* t = transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

// A missing child is skipped silently, which lets one class serve popups with different contents.
void AnimationManager::SetChildActive(std::string_view path, bool active) const {
    if (fern::GameObject* child = Child(path)) child->SetActive(active);
}

// ---- opening ----

void AnimationManager::OnEnable() {
    // Both flags start afresh here, since a closing_ left true would make CloseMenu return at
    // once.
    opening_ = true;
    closing_ = false;
    if (fern::Animator* animator = GetComponent<fern::Animator>()) {
        // WaitForGiveUp can leave the speed at 0, and a clip that stands still would never reach
        // its OnFinished event.
        animator->speed = 1;
    } else {
        // Nothing will call OnFinished: the object counts as open at once.
        opening_ = false;
    }
    if (PlayOnEnable) menus::PlaySwish(0);

    LevelManager* lm = LevelManager::THIS;
    if (Is("MenuPlay") && lm) {
        // A failed load is only logged; the popup stays open and the goal icons are still asked
        // for. CloseMenu empties the same icon object, so the icons do not pile up from one
        // opening to the next.
        if (auto r = lm->LoadLevel(); !r.ok()) engine().log.Error(r.error().message);
        if (fern::GameObject* icons = Child("Image/TargetIngr/TargetIngr"))
            lm->CreateCollectableTarget(icons, target, true);
    }
    if (Is("PreFailed")) {
        if (SoundBase* s = SoundBase::Instance) s->PlaySound(menus::At(s->gameOver, 0));
        SetChildActive("Video", false);
        if (fern::GameObject* buy = Child("Buy"))
            if (auto* button = buy->GetComponent<fern::Button>()) button->interactable = true;
    }
    if (Is("Settings") || Is("MenuPause")) {
        // A stored 0 means off and shows the "off" icon. ToggleSwitch later reads that icon to
        // learn the current state, so the two must agree from the start.
        SetChildActive("Image/Sound/SoundOff", engine().prefs.GetInt(PrefKeys::kSound) == 0);
        SetChildActive("Image/Music/MusicOff", engine().prefs.GetInt(PrefKeys::kMusic) == 0);
    }
    if (Is("GemsShop") && lm) {
        for (int i = 1; i <= 4; ++i) {
            const std::size_t k = static_cast<std::size_t>(i - 1);
            // Pack numbers start at 1 and the product list at 0, so pack 1 shows gemsProducts[0].
            // With only three products the loop stops at pack 4, which keeps the text it had.
            if (k >= lm->gemsProducts.size()) break;
            const std::string pack = menus::Numbered("Image/Pack", i);
            if (fern::GameObject* count = Child(pack + "/Count"))
                if (auto* text = count->GetComponent<fern::Text>())
                    text->text = std::to_string(lm->gemsProducts[k].count);
            if (fern::GameObject* price = Child(pack + "/Buy/Price"))
                if (auto* text = price->GetComponent<fern::Text>())
                    text->text = menus::PriceText(lm->gemsProducts[k].price);
        }
    }
    // The three stars are hidden before the clip plays; StarsRoutine is started only when
    // OnFinished runs.
    if (Is("MenuComplete"))
        for (int i = 1; i <= 3; ++i)
            SetChildActive(menus::Numbered("Image/Star", i, "/Star"), false);
    // This runs for every object with this class; one without such a child is left alone by
    // ShowVideoIfReady.
    ShowVideoIfReady("Image/Video");
}

// The button is active only when the store exists, video ads are enabled and a rewarded video is
// ready. Otherwise it is hidden, also when an earlier opening had shown it.
void AnimationManager::ShowVideoIfReady(std::string_view path) {
    fern::GameObject* video = Child(path);
    if (!video) return;
    InitScript* store = InitScript::Instance;
    if (store) store->rewardedVideoZone = "rewardedVideo";
    video->SetActive(store && store->enableVideoAds && store->GetRewardedVideoReady());
}

// Deactivation can cut a clip short, in which case its end event never clears the flags; they are
// cleared here so that IsOpening and IsClosing stay true to what is shown.
void AnimationManager::OnDisable() {
    opening_ = false;
    closing_ = false;
    ClearFireworks();
}

// Steps that must wait for the opening clip are here, chosen by the object's name. For an object
// without an Animator, OnEnable only clears opening_ and does not call this.
void AnimationManager::OnFinished() {
    opening_ = false;
    LevelManager* lm = LevelManager::THIS;
    if (Is("MenuComplete")) {
        StartRoutine(StarsRoutine());
        StartRoutine(ScoreRoutine());
    } else if (Is("Reward")) {
        StartRoutine(FireworksRoutine());
    } else if (Is("MenuPlay")) {
        for (const char* slot : {"Image/Boost1", "Image/Boost2"})
            if (fern::GameObject* boost = Child(slot)) boost->SendMessage("InitBoost");
    } else if (Is("MenuPause")) {
        // The state becomes Pause only from Playing, so a pause popup opened in another state
        // leaves that state as it is. CloseMenu looks for Pause when it undoes this.
        if (lm && lm->gameStatus() == GameState::Playing) lm->gameStatus(GameState::Pause);
    } else if (Is("PrePlay")) {
        CloseMenu();
        // A level already under way (built by other means while the banner showed) is not built again.
        if (lm && lm->gameStatus() == GameState::PrepareGame) lm->gameStatus(GameState::WaitForPopup);
    } else if (Is("MenuFailed")) {
        // The level is over only when its limit is used up; the second test keeps GameOver from
        // being set again.
        if (lm && lm->Limit < 1 && lm->gameStatus() != GameState::GameOver) lm->gameStatus(GameState::GameOver);
    } else if (IsLabel()) {
        gameObject()->SetActive(false);
    }
}

// ---- closing ----

void AnimationManager::CloseMenu() {
    // Further presses during the closing clip end here, so the state changes and the level advance
    // below run once per closing. An inactive popup has nothing to close.
    if (closing_ || !gameObject()->activeInHierarchy()) return;
    PlaySoundButton();
    LevelManager* lm = LevelManager::THIS;
    // These steps depend on the popup's name and come before Hide, because without a closing clip
    // Hide deactivates the object, or destroys it, at once.
    if (Is("MenuPreGameOver")) ShowGameOver();
    if (Is("MenuComplete")) CloseComplete();
    if (Is("MenuFailed")) {
        // Again and GoOnFailed set keepGaming before they call CloseMenu, and the state they chose
        // then survives. Without it, closing the failure popup leads to the map. The flag is
        // cleared so that it counts for one closing only.
        if (!keepGaming && lm) lm->gameStatus(GameState::Map);
        keepGaming = false;
    }
    // The test is on the state and not on the popup's name, so any popup closed while the game is
    // paused moves it to WaitAfterClose. Outside the "game" scene the state is left alone.
    if (lm && engine().FindScene("game") >= 0 && lm->gameStatus() == GameState::Pause)
        lm->gameStatus(GameState::WaitAfterClose);
    // The icons were made for the level shown now; the next OnEnable makes them anew for its own
    // level.
    if (Is("MenuPlay"))
        if (fern::GameObject* icons = Child("Image/TargetIngr/TargetIngr"))
            for (fern::Transform* icon : icons->transform()->children())
                engine().Destroy(icon->gameObject());
    SwishSound();
    Hide();
}

// Plays the closing clip if the Animator has a controller with a "close" parameter, otherwise
// finishes at once. It runs none of CloseMenu's steps, which is why Play can use it to leave a
// popup without them.
void AnimationManager::Hide() {
    opening_ = false;
    fern::Animator* animator = GetComponent<fern::Animator>();
    if (animator && animator->controller() && animator->HasParameter("close")) {
        // The clip's last event (OnClosed) hides the object.
        closing_ = true;
        // The clip may have been stopped by WaitForGiveUp; at speed 0 the closing clip would not
        // move and OnClosed would never come.
        animator->speed = 1;
        animator->SetTrigger("close");
        return;
    }
    OnClosed();
}

// Reached either from the closing clip's event or straight from Hide, so it must not rely on a
// clip having played.
void AnimationManager::OnClosed() {
    closing_ = false;
    // The video button is offered again the next time the popup opens.
    SetChildActive("Image/Video", true);
    if (destroyOnClose) engine().Destroy(gameObject());
    gameObject()->SetActive(false);
}

// Goes back to the map and then offers the next level, or the congratulations after the last one.
void AnimationManager::CloseComplete() {
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return;
    lm->triggerOnMapStateDelegate = false;
    lm->gameStatus(GameState::Map);
    fern::PlayerPrefs& prefs = engine().prefs;
    // The stored open level is compared with the number of levels on the map: with 50 levels, a
    // stored 49 gives 50 and goes on, while 50 gives 51 and ends with the congratulations, leaving
    // the stored value unchanged.
    if (prefs.GetInt(PrefKeys::kOpenLevel) + 1 > menus::MapLevelCount()) {
        ShowCongratulations();
        return;
    }
    const int next = lm->currentLevel + 1;
    // The next level follows from the level just played, not from the stored number. It goes to
    // the preferences and to InitScript::openLevel before MenuPlay is shown, because that popup's
    // OnEnable loads a level. A failed save is logged and the game goes on.
    prefs.SetInt(PrefKeys::kOpenLevel, next);
    if (auto r = prefs.Save(); !r.ok()) engine().log.Error(r.error().message);
    InitScript::openLevel = next;
    ShowPopup(engine(), "MenuPlay");
}

// Instantiates the prefab under the canvas. A missing canvas ends this silently, while a prefab
// that fails to load or instantiate is logged.
void AnimationManager::ShowCongratulations() {
    fern::GameObject* canvas = engine().Find("CanvasGlobal");
    auto prefab = engine().resources.LoadPrefab(menus::kCongratulations);
    if (!canvas || !prefab.ok()) {
        if (!prefab.ok()) engine().log.Error(prefab.error().message);
        return;
    }
    auto made = engine().resources.Instantiate(**prefab, canvas->transform());
    if (!made.ok()) {
        engine().log.Error(made.error().message);
        return;
    }
    fern::Transform* t = (*made)->transform();
    // Scale and position are set after parenting, so they are relative to the canvas: full size,
    // at its origin.
    t->localScale = fern::Vector3::one();
    t->localPosition = fern::Vector3(0, 0, 0);
}

// ---- the back key ----

void AnimationManager::Update() {
    // While the shop is open over the popups the back key is the shop's.
    if (!engine().input.GetKeyUp(fern::KeyCode::Escape) || engine().FindScene("Shop") >= 0) return;
    // The exact object name is compared, so a renamed or new popup answers the back key only if
    // its name is in kBackCloses.
    if (std::find(std::begin(kBackCloses), std::end(kBackCloses), gameObject()->name) != std::end(kBackCloses))
        CloseMenu();
}

// ---- sound and music switches ----

void AnimationManager::SoundOff(const std::string& Off) {
    ToggleSwitch(Off, false);
}

void AnimationManager::MusicOff(const std::string& Off) {
    ToggleSwitch(Off, true);
}

// Flips one switch and keeps four things in step: the source's volume, the InitScript flag, the
// icon and the stored preference. `Off` is a path under this popup, and `music` selects which set
// is changed.
void AnimationManager::ToggleSwitch(const std::string& Off, bool music) {
    fern::GameObject* icon = Child(Off);
    fern::AudioSource* source = nullptr;
    if (music) {
        if (MusicBase* m = MusicBase::Instance) source = m->audioSource.get();
        // If MusicBase gives no source, the object named "Music" is tried. Without any source the
        // flag, icon and preference still change.
        if (!source)
            if (fern::GameObject* o = engine().Find("Music")) source = o->GetComponent<fern::AudioSource>();
    } else if (SoundBase* s = SoundBase::Instance) {
        source = s->audioSource.get();
    }
    // The icon's visibility is the current state: a visible "off" icon means the switch is off, so
    // this press turns it on. Without an icon the result is always off.
    const bool turnOn = icon && icon->activeSelf();
    const float volume = turnOn ? 1.0f : 0.0f;
    if (source) {
        source->volume = volume;
        source->ApplyVolume();
    }
    (music ? InitScript::music : InitScript::sound) = turnOn;
    if (icon) icon->SetActive(!turnOn);
    // The volume is exactly 1 or 0 here, so the cast stores the 1 or 0 that OnEnable reads back.
    engine().prefs.SetInt(music ? PrefKeys::kMusic : PrefKeys::kSound, static_cast<int>(volume));
    if (auto r = engine().prefs.Save(); !r.ok()) engine().log.Error(r.error().message);
}

void AnimationManager::PlaySoundButton() {
    if (SoundBase* s = SoundBase::Instance) s->PlaySound(s->click);
}

void AnimationManager::SwishSound() {
    menus::PlaySwish(1);
}

// ---- the goal lines of a level ----

namespace {

// Reads integers separated by spaces or slashes and stops at the first thing that is not one:
// "12/5" gives 12 and 5, while "7/x/3" gives only 7. A number too large for int also ends the
// list, with the earlier ones kept.
std::vector<int> Numbers(std::string_view text) {
    std::vector<int> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '/' || text[pos] == '\r')) ++pos;
        // After trailing separators nothing is left to parse; from_chars then reports an error and
        // the loop ends.
        int v = 0;
        const auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), v);
        if (ec != std::errc{}) break;
        out.push_back(v);
        pos = static_cast<std::size_t>(end - text.data());
    }
    return out;
}

}  // namespace

// Reads the text line by line and ignores lines with other words. If the text cannot be loaded it
// returns before clearing, so the goal read earlier stays.
void AnimationManager::LoadLevel(int n) {
    auto text = engine().resources.LoadText(menus::Numbered("Levels/", n));
    if (!text.ok()) {
        engine().log.Error(menus::Numbered("Levels/", n, ": no level file"));
        return;
    }
    // Only the lists are cleared. A level without a valid MODE or LIMIT line keeps the target or
    // limitType from before.
    ingrCountTarget.clear();
    ingrTarget.clear();
    collectItems.clear();
    std::string_view all(*text);
    while (!all.empty()) {
        const auto nl = all.find('\n');
        const std::string_view line = all.substr(0, nl);
        // The last line may lack a newline; the rest is then set to empty, which ends the loop.
        all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
        auto after = [&line](std::string_view word) { return line.substr(word.size()); };
        if (line.starts_with("MODE")) {
            const auto v = Numbers(after("MODE"));
            // The range is checked before the cast, so a number outside the known goals leaves
            // target unchanged.
            if (!v.empty() && v[0] >= 0 && v[0] <= static_cast<int>(Target::BOMBS)) target = static_cast<Target>(v[0]);
        } else if (line.starts_with("LIMIT")) {
            const auto v = Numbers(after("LIMIT"));
            if (!v.empty() && (v[0] == 0 || v[0] == 1)) limitType = static_cast<LIMIT>(v[0]);
        } else if (line.starts_with("COLLECT COUNT ")) {
            ingrCountTarget = Numbers(after("COLLECT COUNT "));
        } else if (line.starts_with("COLLECT ITEMS ")) {
            for (int v : Numbers(after("COLLECT ITEMS "))) {
                // The list filled depends on target, so the MODE line must come before COLLECT
                // ITEMS in the file.
                if (target == Target::ITEMS)
                    collectItems.push_back(v >= 0 && v <= 5 ? static_cast<CollectItems>(v + 1) : CollectItems::None);
                else
                    ingrTarget.push_back(v);
            }
        }
    }
}

void AnimationManager::TargetCheck(bool /*check*/, int /*n*/) {}

void AnimationManager::Buy(int /*pack*/) {}

}  // namespace fizz

namespace fizz {

// The strings are separate from the C++ names: renaming a member does not change the name it is
// registered under.
void AnimationManager::Register(fern::TypeRegistry& types) {
    types.Register<AnimationManager>("AnimationManager")
        .Field("PlayOnEnable", &AnimationManager::PlayOnEnable)
        .Field("fireworkTemplate", &AnimationManager::fireworkTemplate)
        .Field("fireworkUnit", &AnimationManager::fireworkUnit)
        .Field("destroyOnClose", &AnimationManager::destroyOnClose)
        .Field("keepGaming", &AnimationManager::keepGaming)
        .Method("Play", &AnimationManager::Play)
        .Method("Again", &AnimationManager::Again)
        .Method("Next", &AnimationManager::Next)
        .Method("BackToMap", &AnimationManager::BackToMap)
        .Method("PlayTutorial", &AnimationManager::PlayTutorial)
        .Method("BuyGems", &AnimationManager::BuyGems)
        .Method("BuyLifeShop", &AnimationManager::BuyLifeShop)
        .Method("BuyLife", &AnimationManager::BuyLife)
        .Method("BuyFailed", &AnimationManager::BuyFailed)
        .Method("GoOnFailed", &AnimationManager::GoOnFailed)
        .Method("GiveUp", &AnimationManager::GiveUp)
        .Method("WaitForGiveUp", &AnimationManager::WaitForGiveUp)
        .Method("SoundOff", &AnimationManager::SoundOff)
        .Method("MusicOff", &AnimationManager::MusicOff)
        .Method("ShowAds", &AnimationManager::ShowAds)
        .Method("GoRate", &AnimationManager::GoRate)
        .Method("Info", &AnimationManager::Info)
        .Method("ShowInfo", &AnimationManager::ShowInfo)
        .Method("ShowGameOver", &AnimationManager::ShowGameOver)
        .Method("PlaySoundButton", &AnimationManager::PlaySoundButton)
        .Method("SwishSound", &AnimationManager::SwishSound)
        .Method("CloseMenu", &AnimationManager::CloseMenu)
        .Method("OnFinished", &AnimationManager::OnFinished)
        .Method("OnClosed", &AnimationManager::OnClosed)
        .Method("LoadLevel", &AnimationManager::LoadLevel)
        .Method("Buy", &AnimationManager::Buy);
}

}  // namespace fizz
