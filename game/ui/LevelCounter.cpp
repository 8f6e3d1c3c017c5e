/*
 * Copies the stored open level number into the label on enable, with no per-frame look.
 */
#include "game/ui/LevelCounter.h"

#include "game/progress/PrefKeys.h"

namespace fizz {

void LevelCounter::OnEnable() {
    SetTextWithNumber(engine().prefs.GetInt(PrefKeys::kOpenLevel));
}

void LevelCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<LevelCounter>("LevelCounter");
    CounterFields(b);
}

}  // namespace fizz
