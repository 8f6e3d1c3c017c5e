#include "app/sim/Session.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>

#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"
#include "game/play/TargetGUI.h"
#include "game/resolve/BoardInvariants.h"

namespace fizz::sim {

namespace {

// Game seconds per frame: exactly one fixed step each, as fast as the machine allows.
constexpr double kFrame = 0.02;

std::filesystem::path MakePrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fernfizz-sim-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

bool FlowerInFlight(const LevelManager& lm) {
    for (const auto& ref : lm.flowersPool) {
        const fern::GameObject* flower = ref.get();
        if (!flower || !flower->activeInHierarchy()) continue;
        if (const auto* sprite = flower->GetComponent<fern::SpriteRenderer>(); sprite && sprite->enabled())
            return true;
    }
    return false;
}

}  // namespace

Session::Session(std::uint64_t seed, const std::filesystem::path& dataDir)
    : runner_(fern::EngineConfig{.seed = seed}) {
    runner_.frameTime = kFrame;
    fern::Engine& e = runner_.engine;
    // Nothing of a replay may depend on the day it runs.
    e.clock.SetFixedUtc(fern::DateTime(2025, 1, 1, 12, 0, 0, fern::DateTimeKind::Utc));
    if (dataDir.empty() || !e.prefs.Open(dataDir, &e.log).ok()) e.prefs.OpenInMemory();
    RegisterGameTypes(e.types);
    levelRoot_ = MakePrivateFolder();
    if (!levelRoot_.empty()) e.resources.roots.insert(e.resources.roots.begin(), levelRoot_);
}

Session::~Session() {
    if (levelRoot_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(levelRoot_, ec);
}

LevelManager& Session::lm() const {
    fern::Check(LevelManager::THIS != nullptr, "the session has started no level");
    return *LevelManager::THIS;
}

fern::Result<void> Session::StartLevel(const std::string& levelText, int levelNumber,
                                       const std::optional<StartingPieces>& pieces) {
    fern::Engine& e = runner_.engine;
    if (levelRoot_.empty()) return fern::Error{"cannot make a private folder for the level"};
    const std::string name = std::to_string(levelNumber);
    std::filesystem::create_directories(levelRoot_ / "Levels");
    std::ofstream(levelRoot_ / "Levels" / (name + ".txt"), std::ios::binary) << levelText;

    if (!sceneLoaded_) {
        auto scene = e.resources.LoadScene("game");
        if (!scene.ok()) return scene.error();
        sceneLoaded_ = true;
    }
    LevelManager* board = LevelManager::THIS;
    if (!board) return fern::Error{"the game scene has no LevelManager"};
    e.prefs.SetInt("OpenLevel", levelNumber);
    e.log.Clear();
    board->gameStatus(GameState::PrepareGame);
    if (!board->levelLoaded) {
        // The loader logs what is wrong with the file.
        for (auto it = e.log.Lines().rbegin(); it != e.log.Lines().rend(); ++it)
            if (it->level == fern::LogLevel::Error) return fern::Error{it->text};
        return fern::Error{"Levels/" + name + ": the level did not load"};
    }
    if (pieces)
        if (auto fits = pieces->Fits(*board); !fits.ok())
            return fern::Error{"pieces: " + fits.error().message};
    if (fern::GameObject* level = board->Level.get())
        if (fern::Transform* banner = level->transform()->Find("Canvas/PrePlay"))
            banner->gameObject()->SetActive(false);
    board->gameStatus(GameState::WaitForPopup);
    if (pieces) pieces->Place(*board);
    return fern::Ok();
}

bool Session::StepUntil(const std::function<bool()>& done, double maxSeconds) {
    const int frames = static_cast<int>(maxSeconds / kFrame);
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        runner_.Frames(1);
    }
    return done();
}

bool Session::LevelEnded() const {
    switch (lm().gameStatus()) {
        case GameState::PreWinAnimations:
        case GameState::Win:
        case GameState::GameOver:
        case GameState::PreFailed:
        case GameState::PreFailedBomb:
            return true;
        default:
            return false;
    }
}

bool Session::WaitForChain(double maxSeconds) {
    // Ready at two frame ends in a row: pieces made in the first have started (and chosen
    // their colours) by the second.
    bool readyBefore = false;
    return StepUntil(
        [&] {
            if (LevelEnded()) return true;
            const bool ready = lm().gameStatus() == GameState::Playing && !lm().DragBlocked();
            const bool twice = ready && readyBefore;
            readyBefore = ready;
            return twice;
        },
        maxSeconds);
}

void Session::DrawChain(const std::vector<Cell>& cells) {
    fern::Vector3 last;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const Square* cell = lm().GetSquare(cells[k].first, cells[k].second);
        if (!cell) continue;
        last = cell->transform()->position();
        if (k == 0)
            runner_.PointerDownAt(last);
        else
            runner_.PointerMoveAt(last);
        runner_.Frames(1);
    }
    if (cells.empty()) return;
    runner_.PointerUpAt(last);
    runner_.Frames(1);
}

bool Session::WaitForRest(double maxSeconds) {
    return StepUntil(
        [&] {
            const GameState state = lm().gameStatus();
            if (LevelEnded() && state != GameState::Win && state != GameState::GameOver) return false;
            return BoardInvariants::AtRest(lm()) && !FlowerInFlight(lm());
        },
        maxSeconds);
}

nlohmann::ordered_json Session::Describe() const {
    const LevelManager& b = lm();
    nlohmann::ordered_json j;
    j["state"] = NameOf(b.gameStatus());
    j["Score"] = b.Score;
    j["Limit"] = b.Limit;
    j["moveID"] = b.moveID;
    j["stars"] = b.stars;
    j["TargetBlocks"] = b.TargetBlocks;
    j["TargetCages"] = b.TargetCages;
    j["TargetBombs"] = b.TargetBombs;
    nlohmann::ordered_json counts = nlohmann::ordered_json::array();
    for (const CollectedIngredients& entry : b.ingrTarget)
        counts.push_back(entry.count);
    j["ingrTarget"] = counts;
    // What the player reads on the goal panel: each tile's counter as drawn, and whether the
    // tile has hidden it for its check.
    nlohmann::ordered_json panel = nlohmann::ordered_json::array();
    for (const fern::GameObject* tile : b.GoalPanelTiles()) {
        const auto* gui = tile->GetComponent<TargetGUI>();
        const fern::GameObject* counter = gui ? gui->text.get() : nullptr;
        const auto* text = counter ? counter->GetComponent<fern::Text>() : nullptr;
        panel.push_back({{"tile", tile->name},
                         {"text", text ? text->text : ""},
                         {"done", counter && !counter->activeSelf()}});
    }
    j["goalPanel"] = panel;
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int row = 0; row < b.maxRows; ++row) {
        nlohmann::ordered_json line = nlohmann::ordered_json::array();
        for (int col = 0; col < b.maxCols; ++col) {
            const Square* cell = b.GetSquare(col, row);
            nlohmann::ordered_json c;
            c["type"] = NameOf(cell ? cell->type : SquareTypes::NONE);
            int layers = 0;
            if (cell)
                for (const auto& layer : cell->block)
                    layers += layer ? 1 : 0;
            c["layers"] = layers;
            c["cageHP"] = cell ? cell->cageHP : 0;
            const Item* piece = cell ? cell->item.get() : nullptr;
            if (piece) {
                nlohmann::ordered_json p;
                p["color"] = piece->COLOR;
                p["type"] = NameOf(piece->CurrentType);
                p["bombTimer"] = piece->bombTimer;
                c["item"] = p;
            } else {
                c["item"] = nullptr;
            }
            line.push_back(c);
        }
        rows.push_back(line);
    }
    j["cells"] = rows;
    return j;
}

}  // namespace fizz::sim
