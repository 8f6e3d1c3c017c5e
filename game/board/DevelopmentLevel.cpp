#include "game/board/DevelopmentLevel.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "game/board/LevelManager.h"

namespace fizz {

fern::Result<void> OpenLevelForDevelopment(fern::Engine& engine, int level) {
    auto scene = engine.resources.LoadScene("game");
    if (!scene.ok()) return scene.error();
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return fern::Error{"the game scene has no LevelManager"};
    engine.prefs.SetInt("OpenLevel", level);
    // The map makes way for the board as it does when a level is prepared.
    lm->EnableMap(false);
    if (auto r = lm->LoadLevel(); !r.ok()) return r;

    if (lm->GameField) {
        lm->GameField->transform()->SetPosition(fern::Vector3(0, 0, 0));
        const fern::Vector3 p = lm->GameField->transform()->position();
        lm->firstSquarePosition = fern::Vector2(p.x, p.y);
    }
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
    if (!lm->GetSquare(0, 0)) lm->InitLevel();
    return fern::Ok();
}

std::vector<int> LevelNumbers(const fern::Resources& resources) {
    std::vector<int> out;
    for (const auto& root : resources.roots)
        for (const char* folder : {"Levels", "levels"}) {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(root / folder, ec)) {
                const std::string stem = entry.path().stem().string();
                int n = 0;
                const auto [end, err] = std::from_chars(stem.data(), stem.data() + stem.size(), n);
                if (err == std::errc() && end == stem.data() + stem.size() && n > 0 &&
                    entry.path().extension() == ".txt")
                    out.push_back(n);
            }
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace fizz
