/*
 * Answers button presses with the click sound and then toggles a popup, opens the pause menu or
 * loads the game scene. Popups are reached by name through AnimationManager, and the current level
 * decides whether pausing is possible. Apart from the presses, a check in Update hides the social
 * buttons.
 */
#include "game/ui/menus/GUIEvents.h"

#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"
#include "game/ui/menus/AnimationManager.h"

namespace fizz {

namespace {

void Click() {
    if (SoundBase* s = SoundBase::Instance) s->PlaySound(s->click);
}

}  // namespace

void GUIEvents::Settings(const std::string& menu) {
    Click();
    fern::GameObject* popup = AnimationManager::FindPopup(engine(), menu);
    if (!popup) return;
    AnimationManager* controller = popup->GetComponent<AnimationManager>();
    // A shown popup closes through its controller's CloseMenu when it has one; in the other cases
    // its active flag is flipped.
    if (popup->activeSelf() && controller)
        controller->CloseMenu();
    else
        popup->SetActive(!popup->activeSelf());
}

void GUIEvents::Pause() {
    Click();
    if (const LevelManager* lm = LevelManager::THIS; lm && lm->gameStatus() == GameState::Playing)
        AnimationManager::ShowPopup(engine(), "MenuPause");
}

void GUIEvents::Play() {
    Click();
    if (fern::Transform* loading = transform()->Find("Loading")) loading->gameObject()->SetActive(true);
    if (auto r = engine().resources.LoadScene("game"); !r.ok()) engine().log.Error(r.error().message);
}

void GUIEvents::Update() {
    const std::string& n = gameObject()->name;
    // Objects with other names are left alone; for these three a missing level counts as the
    // feature being off.
    if (n != "FaceBook" && n != "Share" && n != "FaceBookLogout") return;
    if (const LevelManager* lm = LevelManager::THIS; !lm || !lm->FacebookEnable) gameObject()->SetActive(false);
}

void GUIEvents::Register(fern::TypeRegistry& types) {
    types.Register<GUIEvents>("GUIEvents")
        .Method("Settings", &GUIEvents::Settings)
        .Method("Pause", &GUIEvents::Pause)
        .Method("Play", &GUIEvents::Play);
}

}  // namespace fizz
