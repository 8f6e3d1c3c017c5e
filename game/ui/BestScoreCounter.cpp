/*
 * Builds the preference key of the open level's score from the stored level number and writes the
 * value found there. A score stored while the label stays enabled shows at the next enable.
 */
#include "game/ui/BestScoreCounter.h"

#include "game/progress/PrefKeys.h"

namespace fizz {

std::string BestScoreCounter::Label(int best) {
    return "Best score:" + std::to_string(best);
}

void BestScoreCounter::OnEnable() {
    const fern::PlayerPrefs& prefs = engine().prefs;
    SetTextWithString(Label(prefs.GetInt(PrefKeys::ScoreKey(prefs.GetInt(PrefKeys::kOpenLevel)))));
}

void BestScoreCounter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<BestScoreCounter>("BestScoreCounter");
    CounterFields(b);
}

}  // namespace fizz
