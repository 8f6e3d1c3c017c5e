// AnimationManager: the popup controller. One class sits on every popup and on the short-lived
// labels; what it does depends on the name of the object it is on. Opening a popup is making
// it active (the opening steps run then, and its Animator plays the opening clip, whose end
// calls OnFinished); closing is CloseMenu (the closing steps, then the closing clip, whose end
// hides the object). Buttons and animation events are bound to the operations below.
// Not here: what the states do (LevelManager), the goal banner's pictures (PrePlay), the texts
// of the shops (LifeShop, BoostShop), the buttons outside popups (GUIEvents).
// Depends on: the engine (animator, interface, tweens), game/board (LevelManager, shared
// types), game/progress (InitScript), game/common (SoundBase, MusicBase).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine/Engine.h"
#include "game/board/BoardTypes.h"
#include "game/match/BoostType.h"

namespace fizz {

class AnimationManager : public fern::Cloneable<AnimationManager> {
public:
    // ---- set with the scene ----
    bool PlayOnEnable = true;        ///< the first swish sound plays when the popup opens
    fern::Template fireworkTemplate;  ///< the win and reward popups' firework
    /// Canvas units per unit of the firework's reach (the fireworks land within 10 units).
    float fireworkUnit = 20;
    /// The object is removed when it closes (objects made at run time, like the congratulations).
    bool destroyOnClose = false;

    // ---- state ----
    /// The failure popup closes into continued play, not to the map; cleared when it closes.
    bool keepGaming = false;
    // The goal of the level last read by LoadLevel.
    Target target = Target::SCORE;
    LIMIT limitType = LIMIT::MOVES;
    std::vector<int> ingrCountTarget;         ///< per goal slot
    std::vector<int> ingrTarget;              ///< ingredient kind per slot (COLLECT)
    std::vector<CollectItems> collectItems;  ///< colour per slot (ITEMS)

    // ---- button operations ----
    void Play();
    void Again();
    void Next();
    void BackToMap();
    void PlayTutorial();
    /// Opens the shop (the shop scene when there is one, else the gem shop popup).
    void BuyGems();
    void BuyLifeShop();
    /// `button` is the path of the buy button under this popup; its "Price" child names the price.
    void BuyLife(const std::string& button);
    void BuyFailed(const std::string& button);
    void GoOnFailed();
    void GiveUp();
    void WaitForGiveUp();
    void BuyBoost(BoostType boostType, int price, int count);
    /// The switches; `Off` is the path of the "off" icon under this popup.
    void SoundOff(const std::string& Off);
    void MusicOff(const std::string& Off);
    void ShowAds();
    void GoRate();
    void Info();
    void ShowInfo();
    void ShowGameOver();
    void PlaySoundButton();
    void SwishSound();
    void CloseMenu();
    /// Animation event at the end of the opening clip.
    void OnFinished();
    /// Animation event at the end of the closing clip: hides the object.
    void OnClosed();
    /// Reads the goal lines of "Levels/<n>" into target, limitType and the goal slots.
    void LoadLevel(int n);
    void TargetCheck(bool check, int n);
    void Buy(int pack);

    // ---- for the playtester and tests ----
    /// Shown and its opening clip has not ended yet.
    bool IsOpening() const { return opening_; }
    /// Closing: its closing clip plays.
    bool IsClosing() const { return closing_; }
    /// One of the short-lived labels (praise words, "no more moves", the complete label), not a popup.
    bool IsLabel() const;

    /// The popup under "CanvasGlobal" with this name (shown or not), or null.
    static fern::GameObject* FindPopup(fern::Engine& engine, std::string_view name);
    /// Shows that popup; false when it does not exist.
    static bool ShowPopup(fern::Engine& engine, std::string_view name);

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool Is(std::string_view popup) const { return gameObject()->name == popup; }
    fern::GameObject* Child(std::string_view path) const;
    void SetChildActive(std::string_view path, bool active) const;
    void Hide();
    void ShowVideoIfReady(std::string_view path);
    void ToggleSwitch(const std::string& Off, bool music);
    void CloseComplete();
    void ShowCongratulations();
    void OpenShopScene();
    fern::Routine StarsRoutine();
    fern::Routine ScoreRoutine();
    fern::Routine FireworksRoutine();
    // Fireworks outlive neither the popup's routines nor its closing.
    void ClearFireworks();

    bool opening_ = false;
    bool closing_ = false;
    std::vector<fern::Ref<fern::GameObject>> fireworks_;
};

}  // namespace fizz
