/*
 * Opens a level directly, on its board or its pre-play popup, and validates level files without a
 * running game. Both openers load the game scene first, because that brings up the LevelManager
 * they then drive, store the level number, and read the level before showing anything; a failure
 * at any of these steps is returned to the caller. The check works in a throwaway engine instead,
 * filling the ingredient catalogue straight from the scene's JSON before the level is parsed.
 */
#include "game/board/DevelopmentLevel.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"

namespace fizz {

fern::Result<void> OpenLevelForDevelopment(fern::Engine& engine, int level) {
    auto scene = engine.resources.LoadScene("game");
    if (!scene.ok()) return scene.error();
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return fern::Error{"the game scene has no LevelManager"};
    // LoadLevel takes no number, so the preference has to be set before it is called.
    engine.prefs.SetInt("OpenLevel", level);
    // The map makes way for the board as it does when a level is prepared.
    lm->EnableMap(false);
    if (auto r = lm->LoadLevel(); !r.ok()) return r;

    if (lm->GameField) {
        lm->GameField->transform()->SetPosition(fern::Vector3(0, 0, 0));
        const fern::Vector3 p = lm->GameField->transform()->position();
        lm->firstSquarePosition = fern::Vector2(p.x, p.y);
    }
    // Sized after LoadLevel, from the dimensions now in force. Clearing each slot also lets the
    // GetSquare test below tell whether a board has been built since.
    lm->squaresArray.assign(static_cast<std::size_t>(lm->maxCols * lm->maxRows), nullptr);
    if (fern::Camera* cam = fern::Camera::main(engine))
        cam->transform()->SetPosition(fern::Vector3(0, 0, -10));
    lm->SetupGameCamera();

    // Entering WaitForPopup builds the board once the play states run their entry actions;
    // until then the board is built here.
    // The level's own interface (moves, score, goals) shows as it does when a level is prepared.
    if (lm->Level) lm->Level->SetActive(true);
    lm->ShowLimitBoost();
    lm->gameStatus(GameState::WaitForPopup);
    // A gap in the corner still has a Square of type NONE, so a null here means that no board was
    // built, and InitLevel does not run a second time on such a level.
    if (!lm->GetSquare(0, 0)) lm->InitLevel();
    return fern::Ok();
}

fern::Result<void> OpenPrePlayForDevelopment(fern::Engine& engine, int level) {
    auto scene = engine.resources.LoadScene("game");
    if (!scene.ok()) return scene.error();
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return fern::Error{"the game scene has no LevelManager"};
    engine.prefs.SetInt(PrefKeys::kOpenLevel, level);
    if (auto r = lm->LoadLevel(); !r.ok()) return r;
    InitScript::openLevel = level;
    lm->MenuPlayEvent();
    fern::GameObject* menu = engine.Find("CanvasGlobal/MenuPlay");
    if (!menu) return fern::Error{"the game scene has no CanvasGlobal/MenuPlay"};
    menu->SetActive(true);
    return fern::Ok();
}

std::vector<int> LevelNumbers(const fern::Resources& resources) {
    std::vector<int> out;
    for (const auto& root : resources.roots)
        for (const char* folder : {"Levels", "levels"}) {
            // With an error code the iterator does not throw on a missing folder; it equals the
            // end iterator and the loop is skipped.
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(root / folder, ec)) {
                const std::string stem = entry.path().stem().string();
                int n = 0;
                const auto [end, err] = std::from_chars(stem.data(), stem.data() + stem.size(), n);
                // The whole stem must be a positive number: "12.txt" counts, while "12a.txt" and
                // "0.txt" are passed over.
                if (err == std::errc() && end == stem.data() + stem.size() && n > 0 &&
                    entry.path().extension() == ".txt")
                    out.push_back(n);
            }
        }
    std::sort(out.begin(), out.end());
    // The same number can turn up under several roots, or twice where the file system treats both
    // folder spellings as one. Sorting first puts the repeats side by side for unique.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// "1 to 14", or "1 to 9, 12" where numbers are missing.
std::string Spans(const std::vector<int>& numbers) {
    // Expects ascending numbers without repeats. A run of two is written as a pair and a longer
    // one as a span: 1, 2, 4, 5, 6 gives "1, 2, 4 to 6".
    std::string out;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(numbers[i]);
        if (j > i) out += (j == i + 1 ? ", " : " to ") + std::to_string(numbers[j]);
        i = j + 1;
    }
    return out;
}

}  // namespace

std::string NoSuchLevel(const std::vector<int>& levels, int level) {
    // The binary search needs the ascending order that LevelNumbers delivers.
    if (std::binary_search(levels.begin(), levels.end(), level)) return {};
    return "there is no level " + std::to_string(level) +
           (levels.empty() ? std::string("; no level files were found") : "; the levels are " + Spans(levels));
}

fern::Result<void> CheckLevelForDevelopment(const fern::Resources& resources, int level) {
    if (std::string missing = NoSuchLevel(LevelNumbers(resources), level); !missing.empty())
        return fern::Error{missing};
    fern::Engine scratch;
    scratch.resources.roots = resources.roots;
    scratch.prefs.OpenInMemory();
    // Types come before the catalogue, which finds the reader for its field through the registered
    // InitScript class.
    RegisterGameTypes(scratch.types);
    auto* store = scratch.CreateObject("InitScript")->AddComponent<InitScript>();
    if (auto r = LoadIngredientCatalogue(scratch, *store); !r.ok()) return r;
    auto* lm = scratch.CreateObject("LevelManager")->AddComponent<LevelManager>();
    return lm->LoadDataFromLocal(level);
}

fern::Result<void> LoadIngredientCatalogue(fern::Engine& engine, InitScript& store) {
    auto scene = engine.resources.LoadJson("scenes/game");
    if (!scene.ok()) return scene.error();
    const fern::ClassInfo* info = engine.types.Find("InitScript");
    if (!info) return fern::Error{"the game's classes are not registered"};
    fern::LoadContext ctx(engine, engine.resources.Locate("scenes/game", {".json"}).string());
    // Declared outside the lambda because list returns a reference to it when a key is absent or
    // not an array.
    const fern::Json empty = fern::Json::array();
    auto list = [&](const fern::Json& node, const char* key) -> const fern::Json& {
        return node.is_object() && node.contains(key) && node[key].is_array() ? node[key] : empty;
    };
    // An explicit stack walks the object tree. The pointers refer into the loaded scene, which
    // stays alive until the function returns.
    std::vector<const fern::Json*> nodes;
    for (const fern::Json& root : list(**scene, "roots"))
        nodes.push_back(&root);
    while (!nodes.empty()) {
        const fern::Json& node = *nodes.back();
        nodes.pop_back();
        for (const fern::Json& comp : list(node, "components"))
            if (comp.is_object() && comp.value("type", std::string()) == "InitScript" &&
                comp.contains("collectedIngredients"))
                return info->fields.at("collectedIngredients")(store, comp["collectedIngredients"], ctx);
        for (const fern::Json& child : list(node, "children"))
            nodes.push_back(&child);
    }
    // A scene without the catalogue is no error; the store keeps what it had.
    return fern::Ok();
}

}  // namespace fizz
