/*
 * Asks the store for the lives at each look and writes them when they differ from the last shown.
 */
#include "game/ui/LifesCounter.h"

#include "game/progress/InitScript.h"

namespace fizz {

void LifesCounter::OnEnable() {
    lastLifes = -1;
}

void LifesCounter::Watch() {
    InitScript* store = InitScript::Instance;
    // Leaves lastLifes untouched, so the first look after the store appears still writes.
    if (!store) return;
    const int lifes = store->GetLife();
    if (lifes == lastLifes) return;
    lastLifes = lifes;
    SetTextWithNumber(lifes);
}

void LifesCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<LifesCounter>("LifesCounter");
    CounterFields(b);
}

}  // namespace fizz
