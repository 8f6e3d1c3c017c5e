/*
 * Counts how often the object is enabled, in the preferences under its key, and shows or hides its
 * children by that count.
 */
#include "game/ui/menus/ButtonPress.h"

namespace fizz {

namespace {

// The badge shows while the count is at most this.
constexpr int kShownTimes = 11;

}  // namespace

void ButtonPress::OnEnable() {
    if (key.empty()) {
        engine().log.Info("Key cannot be empty");
        return;
    }
    fern::PlayerPrefs& prefs = engine().prefs;
    // Read before the increment: counting from 0, the twelfth showing reads 11 and still shows the
    // children, while the thirteenth reads 12 and hides them if the flag is set.
    const int count = prefs.GetInt(key);
    if (count > kShownTimes && disableWhenShowCountCommpete) ShowChildren(false);
    if (count <= kShownTimes) ShowChildren(true);
    prefs.SetInt(key, count + 1);
}

void ButtonPress::OnDisable() {
    ShowChildren(false);
}

void ButtonPress::ShowChildren(bool show) {
    for (fern::Transform* child : transform()->children())
        child->gameObject()->SetActive(show);
}

void ButtonPress::Register(fern::TypeRegistry& types) {
    types.Register<ButtonPress>("ButtonPress")
        .Field("key", &ButtonPress::key)
        .Field("disableWhenShowCountCommpete", &ButtonPress::disableWhenShowCountCommpete);
}

}  // namespace fizz
