/*
 * Each time the object is enabled, a routine waits for the set seconds and then deactivates it.
 */
#include "game/resolve/AutoHide.h"

namespace fizz {

void AutoHide::OnEnable() {
    StartRoutine(HideLater());
}

fern::Routine AutoHide::HideLater() {
    co_await fern::WaitSeconds(seconds);
    gameObject()->SetActive(false);
}

void AutoHide::Register(fern::TypeRegistry& types) {
    types.Register<AutoHide>("AutoHide").Field("seconds", &AutoHide::seconds);
}

}  // namespace fizz
