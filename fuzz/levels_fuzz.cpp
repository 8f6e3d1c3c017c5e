// Fuzz target: the level reader. Up to three level files per input, loaded one after another
// into one board controller as the game loads level after level; each input gets a fresh one.
// Besides the sanitizers it checks that every message is one printable line naming the file and
// a line, and that a loaded level holds only numbers within their ranges.
// The engine lives for the whole run; the board controller is made anew for each input.
#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "fuzz/FuzzInput.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"

namespace {

using fizz::fuzz::Expect;

void ExpectMessage(const std::string& message, const std::string& source) {
    Expect(fizz::fuzz::Printable(message), "a message with a control character: " + message);
    Expect(message.rfind(source + ":", 0) == 0, "a message that does not name its file: " + message);
    const std::size_t digits = message.find_first_not_of("0123456789", source.size() + 1);
    Expect(digits != std::string::npos && digits > source.size() + 1 && message.compare(digits, 2, ": ") == 0,
           "a message without its line: " + message);
}

void ExpectLoadedLevelInRange(const fizz::LevelManager& lm) {
    Expect(lm.maxCols >= 1 && lm.maxCols <= 21 && lm.maxRows >= 1 && lm.maxRows <= 21, "a grid side out of range");
    Expect(lm.levelSquaresFile.size() >= static_cast<std::size_t>(lm.maxCols * lm.maxRows), "fewer cell records than cells");
    Expect(lm.Limit >= 1 && lm.Limit <= 9999, "a limit out of range: " + std::to_string(lm.Limit));
    Expect(lm.colorLimit >= 0 && lm.colorLimit <= 6, "a colour count out of range");
    for (int star : {lm.star1, lm.star2, lm.star3})
        Expect(star >= 0 && star <= 10'000'000, "a star score out of range: " + std::to_string(star));
    Expect(lm.cageHP >= 0 && lm.cageHP <= 10'000, "a cage strength out of range");
    Expect(lm.bombsCollect >= 0 && lm.bombsCollect <= 10'000, "a bomb count out of range");
    Expect(lm.bombTimer >= 0 && lm.bombTimer <= 9999, "a bomb timer out of range");
    Expect(lm.ingrTarget.size() <= 6, "more than six goal entries");
    for (const auto& entry : lm.ingrTarget)
        Expect(entry.count >= 1 && entry.count <= 10'000, "a goal amount out of range");
    Expect(lm.TargetBlocks >= 0 && lm.TargetBlocks <= 2 * 21 * 21, "a block count out of range");
}

// One engine with the player store and its catalogue of ingredients for the whole run.
fern::Engine& SharedEngine() {
    static fern::Engine* engine = [] {
        auto* e = new fern::Engine;
        e->prefs.OpenInMemory();
        fizz::RegisterGameTypes(e->types);
        auto* store = e->CreateObject("InitScript")->AddComponent<fizz::InitScript>();
        for (const char* name : {"strawberry", "acorn", "carrot", "mushroom"})
            store->collectedIngredients.push_back({.name = name});
        return e;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fern::Engine& engine = SharedEngine();
    fern::GameObject* board = engine.CreateObject("LevelManager");
    auto* lm = board->AddComponent<fizz::LevelManager>();
    const std::vector<std::string> files = fizz::fuzz::Parts(data, size, 3);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string source = "fuzz" + std::to_string(i) + ".txt";
        std::vector<std::string> warnings;
        auto loaded = lm->LoadLevelText(files[i], source, &warnings);
        for (const std::string& w : warnings)
            ExpectMessage(w, source);
        if (!loaded.ok()) {
            ExpectMessage(loaded.error().message, source);
            Expect(!lm->levelLoaded, "a failed load marked as loaded");
        } else {
            Expect(lm->levelLoaded, "a load that is not marked as loaded");
            ExpectLoadedLevelInRange(*lm);
        }
    }
    engine.Destroy(board);
    engine.log.Clear();
    engine.Frame(0);
    return 0;
}
