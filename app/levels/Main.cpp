// fernfizz-levels: the level designer's checker.
//   fernfizz-levels check [--allow-warnings] FILE...
//                                   one line per problem on standard error, FILE:LINE: message,
//                                   or FILE:LINE: warning: message for what loads but is likely
//                                   a mistake; exit 1 on any error, and on any warning unless
//                                   --allow-warnings; otherwise exit 0
//   fernfizz-levels dump FILE...    loads the files in order into one board controller, as
//                                   the game loads level after level, and prints the level
//                                   description after the last one as one JSON object
// Runs headless: the game's own loader on an engine with no window, sound or input.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine/Engine.h"
#include "engine/io/Files.h"
#include "game/GameTypes.h"
#include "game/board/DevelopmentLevel.h"
#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"

namespace {

int Usage() {
    std::cerr << "usage: fernfizz-levels check [--allow-warnings] FILE...\n"
                 "       fernfizz-levels dump FILE...\n";
    return 2;
}

nlohmann::ordered_json Describe(const fizz::LevelManager& lm) {
    nlohmann::ordered_json j;
    j["levelLoaded"] = lm.levelLoaded;
    j["target"] = fizz::NameOf(lm.target);
    j["limitType"] = fizz::NameOf(lm.limitType);
    j["Limit"] = lm.Limit;
    j["maxCols"] = lm.maxCols;
    j["maxRows"] = lm.maxRows;
    j["colorLimit"] = lm.colorLimit;
    j["star1"] = lm.star1;
    j["star2"] = lm.star2;
    j["star3"] = lm.star3;
    j["cageHP"] = lm.cageHP;
    j["bombsCollect"] = lm.bombsCollect;
    j["bombTimer"] = lm.bombTimer;
    j["starsTargetCount"] = static_cast<int>(lm.starsTargetCount);
    j["TargetBlocks"] = lm.TargetBlocks;
    j["TargetCages"] = lm.TargetCages;
    j["NumIngredients"] = lm.NumIngredients;
    j["ingrTarget"] = nlohmann::ordered_json::array();
    for (const auto& e : lm.ingrTarget)
        j["ingrTarget"].push_back({{"name", e.name}, {"count", e.count}, {"check", e.check}});
    j["collectItems"] = nlohmann::ordered_json::array();
    for (auto c : lm.collectItems)
        j["collectItems"].push_back(static_cast<int>(c));
    j["grid"] = nlohmann::ordered_json::array();
    for (int row = 0; row < lm.maxRows; ++row) {
        auto cells = nlohmann::ordered_json::array();
        for (int col = 0; col < lm.maxCols; ++col) {
            const auto i = static_cast<std::size_t>(row * lm.maxCols + col);
            const fizz::SquareBlocks rec =
                i < lm.levelSquaresFile.size() ? lm.levelSquaresFile[i] : fizz::SquareBlocks{};
            cells.push_back({static_cast<int>(rec.block), static_cast<int>(rec.obstacle)});
        }
        j["grid"].push_back(cells);
    }
    return j;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command != "check" && command != "dump") return Usage();
    int first = 2;
    bool allowWarnings = false;
    if (command == "check" && std::string(argv[first]) == "--allow-warnings") {
        allowWarnings = true;
        ++first;
    }
    if (first >= argc) return Usage();

    fern::Engine engine;
    engine.prefs.OpenInMemory();  // a checker never touches the player's store
    fizz::RegisterGameTypes(engine.types);
    auto* storeObject = engine.CreateObject("InitScript");
    auto* store = storeObject->AddComponent<fizz::InitScript>();
    // The same ingredient names as the game, so COLLECT levels read as they do in play.
    if (auto r = fizz::LoadIngredientCatalogue(engine, *store); !r.ok())
        std::cerr << "fernfizz-levels: " << r.error().message << "; ingredient names are unknown\n";
    auto* lm = engine.CreateObject("LevelManager")->AddComponent<fizz::LevelManager>();

    bool failed = false, warned = false;
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        auto text = fern::ReadInputFile(path, fern::kMaxInputFileBytes);
        if (!text.ok()) {
            std::cerr << text.error().message << "\n";
            failed = true;
            continue;
        }
        lm->levelLoaded = false;
        std::vector<std::string> warnings;
        auto r = lm->LoadLevelText(*text, path, command == "check" ? &warnings : nullptr);
        for (const std::string& w : warnings)
            std::cerr << w << "\n";
        warned = warned || !warnings.empty();
        if (!r.ok()) {
            std::cerr << r.error().message << "\n";
            failed = true;
        }
    }
    if (command == "dump") {
        // One key a line and one grid row a line, each value compact.
        const auto j = Describe(*lm);
        std::cout << "{\n";
        std::size_t n = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++n) {
            std::cout << "  " << nlohmann::json(it.key()).dump() << ": ";
            if (it.key() == "grid") {
                std::cout << "[";
                for (std::size_t r = 0; r < it.value().size(); ++r)
                    std::cout << (r ? ",\n    " : "\n    ") << it.value()[r].dump();
                std::cout << (it.value().empty() ? "]" : "\n  ]");
            } else {
                std::cout << it.value().dump();
            }
            std::cout << (n + 1 < j.size() ? ",\n" : "\n");
        }
        std::cout << "}\n";
    }
    return failed || (warned && !allowWarnings) ? 1 : 0;
}
