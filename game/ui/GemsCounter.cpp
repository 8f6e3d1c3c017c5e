/*
 * Checks the static gem balance against the last one shown. Enabling only resets the marker, so
 * the text is written by the next LateUpdate.
 */
#include "game/ui/GemsCounter.h"

#include "game/progress/InitScript.h"

namespace fizz {

void GemsCounter::OnEnable() {
    lastGems = -1;
}

void GemsCounter::Watch() {
    if (InitScript::Gems == lastGems) return;
    lastGems = InitScript::Gems;
    SetTextWithNumber(lastGems);
}

void GemsCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<GemsCounter>("GemsCounter");
    CounterFields(b);
}

}  // namespace fizz
