// A headless game for the board tests: the engine with every class registered, a main camera,
// the player store, the board controller with the real piece and cell prefabs, the hint finder
// and a chain line. Boards come from small level texts; the pieces' colours and kinds are then
// set cell by cell, so every test knows its board exactly.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/GameFieldAnim.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/HighlightManager.h"
#include "game/match/Item.h"
#include "game/match/Line.h"
#include "game/match/TipsManager.h"
#include "game/progress/InitScript.h"

namespace fizz::testing {

struct CellPos {
    int col, row;
};

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        fern::RegisterAnimationTypes(engine.types);
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
        fern::GameObject* cam = engine.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->localPosition = fern::Vector3(0, 0, -10);
        cam->AddComponent<fern::Camera>()->orthographicSize = 10;
        store = engine.CreateObject("InitScript")->AddComponent<InitScript>();
        field = engine.CreateObject("GameField");
        field->AddComponent<GameFieldAnim>();

        fern::GameObject* go = engine.CreateObject("LevelManager");
        go->SetActive(false);
        lm = go->AddComponent<LevelManager>();
        lm->itemTemplate = Prefab("Prefabs/Board/Item");
        lm->squareTemplate = Prefab("Prefabs/Board/Square");
        lm->blockTemplate = Prefab("Prefabs/Board/Block");
        lm->wireBlockTemplate = Prefab("Prefabs/Board/WireBlock");
        lm->solidBlockTemplate = Prefab("Prefabs/Board/SolidBlock");
        lm->undesroyableBlockTemplate = Prefab("Prefabs/Board/UndestroyableBlock");
        lm->thrivingBlockTemplate = Prefab("Prefabs/Board/ThrivingBlock");
        lm->squareWidth = 1.6f;
        lm->squareHeight = 1.6f;
        lm->GameField = field;
        fern::GameObject* lineObject = engine.CreateObject("Line", go->transform());
        lineObject->SetActive(false);
        engine.CreateObject("Segment", lineObject->transform())->AddComponent<fern::LineRenderer>();
        lm->line = lineObject->AddComponent<Line>();
        lineObject->SetActive(true);
        tips = go->AddComponent<TipsManager>();
        go->SetActive(true);
    }

    fern::Template Prefab(const char* path) {
        auto r = engine.resources.LoadPrefab(path);
        EXPECT_TRUE(r.ok()) << path;
        fern::Template t;
        if (r.ok()) t.prefab = *r;
        return t;
    }

    /// A level text: `cells` are the grid rows of two-digit cell codes ("11" plain, "13" cage,
    /// "00" gap).
    static std::string LevelText(const std::vector<std::string>& cells, LIMIT limit = LIMIT::MOVES,
                                 int amount = 20) {
        std::istringstream first(cells.front());
        int cols = 0;
        for (std::string code; first >> code;)
            ++cols;
        std::ostringstream out;
        out << "MODE 0\nSIZE " << cols << "/" << cells.size() << "\nLIMIT " << static_cast<int>(limit) << "/"
            << amount << "\nCOLOR LIMIT 6\nSTARS 100/200/300\nCAGE 1\n";
        for (const auto& row : cells)
            out << row << "\n";
        return out.str();
    }

    /// Builds the board of `levelText`, lets the pieces settle, then gives each piece the colour
    /// and kind of its token in `pieces` (rows of space-separated tokens: a colour digit, with
    /// "h" or "v" after it for a horizontal or vertical striped piece; "I" an ingredient; "-"
    /// leaves the cell as built). The board arrives the way it does in the game: it slides in, and
    /// the end of its animation starts play.
    void Build(const std::string& levelText, const std::vector<std::string>& pieces) {
        // A second board in one test replaces the first.
        if (field->transform()->childCount() > 0) {
            for (fern::Transform* child : field->transform()->children())
                engine.Destroy(child->gameObject());
            runner.Frames(1);
        }
        lm->destroyAnyway.clear();
        lm->gatheredTypes.clear();
        lm->DragBlocked(false);
        auto r = lm->LoadLevelText(levelText, "fixture.txt");
        ASSERT_TRUE(r.ok()) << r.error().message;
        lm->GameStatus = GameState::WaitForPopup;
        lm->InitLevel();
        runner.Frames(1);  // the pieces start
        ASSERT_TRUE(
            runner.RunUntil([this] { return Settled() && lm->gameStatus() == GameState::Playing; }, 10))
            << "the board did not arrive";
        for (int row = 0; row < static_cast<int>(pieces.size()); ++row) {
            std::istringstream in(pieces[static_cast<std::size_t>(row)]);
            int col = 0;
            for (std::string token; in >> token; ++col) {
                Item* piece = At(col, row);
                if (token == "-" || !piece) continue;
                if (token == "I") {
                    piece->COLOR = 1000;
                    piece->CurrentType = ItemsTypes::INGREDIENT;
                    continue;
                }
                piece->SetColor(token[0] - '0');
                piece->CurrentType = ItemsTypes::NONE;
                if (token.size() > 1)
                    piece->CurrentType =
                        token[1] == 'h' ? ItemsTypes::HORIZONTAL_STRIPPED : ItemsTypes::VERTICAL_STRIPPED;
            }
        }
    }

    bool Settled() const {
        for (Item* it : lm->GetItems())
            if (it->falling) return false;
        return !lm->GetItems().empty();
    }

    Square* Cell(int col, int row) const { return lm->GetSquare(col, row); }
    Item* At(int col, int row) const {
        Square* s = Cell(col, row);
        return s ? s->item.get() : nullptr;
    }
    fern::Vector3 PosOf(CellPos c) const { return Cell(c.col, c.row)->transform()->position(); }

    /// Presses on the first cell and moves through the others, one frame each; does not release.
    void Draw(const std::vector<CellPos>& path) {
        runner.PointerDownAt(PosOf(path.front()));
        runner.Frames(1);
        for (std::size_t i = 1; i < path.size(); ++i) {
            runner.PointerMoveAt(PosOf(path[i]));
            runner.Frames(1);
        }
    }
    /// Moves on to a cell while held.
    void MoveTo(CellPos c) {
        runner.PointerMoveAt(PosOf(c));
        runner.Frames(1);
    }
    /// Lifts the pointer where it is.
    void Release(CellPos at) {
        runner.PointerUpAt(PosOf(at));
        runner.Frames(1);
    }

    /// The chain as cells, in drawing order.
    std::vector<std::pair<int, int>> Chain() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& it : lm->destroyAnyway)
            if (Item* p = it.get()) out.emplace_back(p->square->col, p->square->row);
        return out;
    }

    fern::Runner runner{fern::EngineConfig{.seed = 11}};
    fern::Engine& engine = runner.engine;
    InitScript* store = nullptr;
    fern::GameObject* field = nullptr;
    LevelManager* lm = nullptr;
    TipsManager* tips = nullptr;
};

}  // namespace fizz::testing
