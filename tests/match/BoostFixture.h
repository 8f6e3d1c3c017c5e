// The shipped game scene with a level given as text: the level file goes into a private asset
// folder, the level is opened as the pre-play popup's Play opens it (the goal banner skipped),
// its first pieces are replaced by rows of tokens, and the boost buttons of the level's strip
// are pressed with the pointer. The clock runs in frames of 0.02 s.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/match/BoostIcon.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/resolve/BoardInvariants.h"
#include "game/resolve/StartingPieces.h"
#include "game/ui/menus/AnimationManager.h"

namespace fizz::testing {

/// A level of the given grid rows (two-digit cell codes), moves or seconds, cages of `cage`.
inline std::string BoostLevel(const std::vector<std::string>& rows, LIMIT limit = LIMIT::MOVES,
                              int amount = 20, int cage = 10) {
    const int cols = static_cast<int>((rows.front().size() + 1) / 3);
    std::string text = "MODE 0\nSIZE " + std::to_string(cols) + "/" + std::to_string(rows.size()) +
                       "\nLIMIT " + std::to_string(static_cast<int>(limit)) + "/" + std::to_string(amount) +
                       "\nCOLOR LIMIT 5\nSTARS 100000/200000/300000\nCAGE " + std::to_string(cage) + "\n";
    for (const auto& r : rows)
        text += r + "\n";
    return text;
}

class BoostTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner.frameTime = 0.02;
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
        std::string pattern = (std::filesystem::temp_directory_path() / "fernfizz-boosts-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::filesystem::create_directories(root / "Levels");
        engine.resources.roots.insert(engine.resources.roots.begin(), root);
        // A returning player: the game starts on the map, not straight in level 1; today's daily
        // reward is taken, so the calendar stays closed.
        engine.prefs.SetInt(InitScript::GetLevelKey(1), 1);
        engine.prefs.SetString(PrefKeys::kLastRewardTime, engine.clock.Now().ToStampText());
        ASSERT_TRUE(engine.resources.LoadScene("game").ok());
        lm = LevelManager::THIS;
        store = InitScript::Instance;
        ASSERT_NE(lm, nullptr);
        ASSERT_NE(store, nullptr);
    }
    void TearDown() override {
        // Every effect and prefab a boost uses loads and plays.
        for (const auto& line : engine.log.Lines())
            EXPECT_NE(line.level, fern::LogLevel::Error) << line.text;
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    /// Opens the level with these starting pieces and runs until the board takes a move.
    void Open(const std::string& levelText, const std::vector<std::string>& pieces) {
        std::ofstream(root / "Levels" / "1.txt", std::ios::binary) << levelText;
        auto rows = StartingPieces::Parse(pieces);
        ASSERT_TRUE(rows.ok()) << rows.error().message;
        engine.prefs.SetInt(PrefKeys::kOpenLevel, 1);
        lm->gameStatus(GameState::PrepareGame);
        ASSERT_TRUE(lm->levelLoaded);
        ASSERT_TRUE(rows->Fits(*lm).ok()) << rows->Fits(*lm).error().message;
        if (fern::Transform* banner = lm->Level->transform()->Find("Canvas/PrePlay"))
            banner->gameObject()->SetActive(false);
        lm->gameStatus(GameState::WaitForPopup);
        rows->Place(*lm);
        ASSERT_TRUE(WaitForMove());
    }

    /// Runs until the state is Playing and the board is free, at the end of two frames in a row.
    bool WaitForMove(double seconds = 20) {
        bool before = false;
        return runner.RunUntil(
            [&] {
                const bool ready = lm->gameStatus() == GameState::Playing && !lm->DragBlocked() &&
                                   BoardInvariants::AtRest(*lm);
                const bool twice = ready && before;
                before = ready;
                return twice;
            },
            seconds);
    }

    /// The in-play button of that boost.
    BoostIcon* Button(BoostType type) const {
        for (const auto& ref : lm->InGameBoosts)
            if (BoostIcon* b = ref.get(); b && b->type == type) return b;
        ADD_FAILURE() << "no in-play button for " << NameOf(type);
        return nullptr;
    }
    /// Presses and releases the pointer on a button, one frame each.
    void Press(const BoostIcon* button) {
        ASSERT_NE(button, nullptr);
        const auto* rect = button->GetComponent<fern::RectTransform>();
        ASSERT_NE(rect, nullptr);
        runner.Tap(rect->GetScreenRect().center());
    }
    /// Presses and releases the pointer on the interface object at `path`, one frame each.
    void PressAt(const char* path) {
        fern::GameObject* object = engine.Find(path);
        ASSERT_NE(object, nullptr) << path;
        ASSERT_TRUE(object->activeInHierarchy()) << path;
        runner.Tap(object->GetComponent<fern::RectTransform>()->GetScreenRect().center());
    }
    /// Runs until no popup opens or closes.
    bool PopupsSettle(double seconds = 5) {
        return runner.RunUntil(
            [&] {
                for (const AnimationManager* p : engine.FindObjectsOfType<AnimationManager>())
                    if (p->IsOpening() || p->IsClosing()) return false;
                return true;
            },
            seconds);
    }
    bool Shown(const char* popup) const {
        const fern::GameObject* p = AnimationManager::FindPopup(engine, popup);
        return p && p->activeInHierarchy();
    }
    /// Presses and releases on a cell, one frame each.
    void TapCell(int col, int row) {
        const fern::Vector3 at = lm->GetSquare(col, row)->transform()->position();
        runner.PointerDownAt(at);
        runner.Frames(1);
        runner.PointerUpAt(at);
        runner.Frames(1);
    }
    /// Presses on the first cell, moves through the others and releases, one frame each.
    void Drag(const std::vector<std::pair<int, int>>& cells) {
        fern::Vector3 at;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            at = lm->GetSquare(cells[k].first, cells[k].second)->transform()->position();
            if (k == 0)
                runner.PointerDownAt(at);
            else
                runner.PointerMoveAt(at);
            runner.Frames(1);
        }
        runner.PointerUpAt(at);
        runner.Frames(1);
    }
    /// Runs until the effect object of a tap boost has acted and gone.
    bool WaitForEffect(const char* name, double seconds = 5) {
        return runner.RunUntil([&] { return !EffectShown(name); }, seconds);
    }
    bool EffectShown(const char* name) const { return lm->GameField->transform()->Find(name) != nullptr; }

    Square* Cell(int col, int row) const { return lm->GetSquare(col, row); }
    Item* PieceAt(int col, int row) const {
        Square* s = Cell(col, row);
        return s ? s->item.get() : nullptr;
    }
    /// True when the clip was played since the last call (or the start).
    bool Played(const char* clip) {
        const auto& played = engine.audio.recorder().played;
        bool found = false;
        for (std::size_t i = heard_; i < played.size(); ++i)
            found = found || played[i].clip == clip;
        heard_ = played.size();
        return found;
    }
    BoostType ArmedType() const {
        const BoostIcon* armed = lm->ActivatedBoost();
        return armed ? armed->type : BoostType::None;
    }

    fern::Runner runner{fern::EngineConfig{.seed = 7}};
    fern::Engine& engine = runner.engine;
    std::filesystem::path root;
    LevelManager* lm = nullptr;
    InitScript* store = nullptr;

private:
    std::size_t heard_ = 0;
};

}  // namespace fizz::testing
