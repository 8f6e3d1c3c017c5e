/*
 * Picks the goal sentence by target, fills in its numbers and writes it once per enabling.
 * OnEnable only starts a routine; the text is written after one frame, from whatever LevelManager
 * holds then. Describe is static and works from its arguments alone.
 */
#include "game/ui/TargetDescription1Counter.h"

#include "game/board/LevelManager.h"

namespace fizz {

namespace {

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever.
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

std::string TargetDescription1Counter::Describe(const std::vector<std::string>& texts, Target target,
                                                int scoreNeeded, int starsNeeded) {
    std::size_t index = 0;
    switch (target) {
        case Target::SCORE:
            index = 6;
            break;
        case Target::BLOCKS:
            index = 1;
            break;
        case Target::COLLECT:
            index = 2;
            break;
        case Target::ITEMS:
            index = 3;
            break;
        case Target::CAGES:
            index = 4;
            break;
        case Target::BOMBS:
            index = 5;
            break;
    }
    // A list too short for the goal gives an empty sentence; SCORE needs at least seven entries.
    if (index >= texts.size()) return {};
    std::string out = texts[index];
    if (target == Target::SCORE) {
        ReplaceAll(out, "%n", std::to_string(scoreNeeded));
        // The texts are written for several stars; one star reads in the singular.
        if (starsNeeded == 1) ReplaceAll(out, "%s stars", "1 star");
        // This must follow the singular case: once "%s" is replaced, "%s stars" no longer matches
        // and one star would read "1 stars".
        ReplaceAll(out, "%s", std::to_string(starsNeeded));
    }
    return out;
}

void TargetDescription1Counter::OnEnable() {
    StartRoutine(WriteNextFrame());
}

fern::Routine TargetDescription1Counter::WriteNextFrame() {
    co_await fern::WaitFrame();
    if (LevelManager* lm = LevelManager::THIS)
        SetTextWithString(Describe(lm->targetDiscriptions, lm->target, lm->GetScoresOfTargetStars(),
                                   static_cast<int>(lm->starsTargetCount)));
}

void TargetDescription1Counter::Register(fern::TypeRegistry& types) {
    auto b = types.Register<TargetDescription1Counter>("TargetDescription1Counter");
    CounterFields(b);
}

}  // namespace fizz
