// A small world for resolution tests: the board controller configured as the game scene does,
// the sound player, the explosion pool, praise banners and the effect templates; fixture boards
// built from a level text and rows of starting pieces; the clock stepped in frames of 0.02 s.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/common/SoundBase.h"
#include "game/match/Item.h"
#include "game/progress/InitScript.h"
#include "game/resolve/BoardInvariants.h"
#include "game/resolve/StartingPieces.h"

namespace fizz::test {

using Cells = std::vector<std::pair<int, int>>;

/// Gives `target` the fields the game scene sets on its first component of class `type`.
inline void ApplySceneFields(fern::Engine& engine, const std::string& type, fern::Component& target) {
    auto scene = engine.resources.LoadJson("scenes/game");
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    const fern::ClassInfo* info = engine.types.Find(type);
    ASSERT_NE(info, nullptr) << type;
    fern::LoadContext ctx(engine, "scenes/game.json");
    std::vector<const fern::Json*> nodes;
    for (const fern::Json& root : (**scene)["roots"])
        nodes.push_back(&root);
    while (!nodes.empty()) {
        const fern::Json& node = *nodes.back();
        nodes.pop_back();
        if (node.contains("components"))
            for (const fern::Json& comp : node["components"]) {
                if (comp.value("type", std::string()) != type) continue;
                for (auto it = comp.begin(); it != comp.end(); ++it) {
                    if (it.key() == "type" || !info->fields.contains(it.key())) continue;
                    auto r = info->fields.at(it.key())(target, *it, ctx);
                    ASSERT_TRUE(r.ok()) << r.error().message;
                }
                ctx.RunDeferred();
                return;
            }
        if (node.contains("children"))
            for (const fern::Json& child : node["children"])
                nodes.push_back(&child);
    }
}

/// A level text with the given grid rows.
inline std::string LevelText(const std::vector<std::string>& rows,
                             // Stars out of reach: the goal check never ends a fixture's level.
                             const std::string& head = "MODE 0\nCOLOR LIMIT 5\nSTARS 100000/200000/300000\n") {
    const int cols = rows.empty() ? 0 : static_cast<int>((rows[0].size() + 1) / 3);
    std::string text = head + "SIZE " + std::to_string(cols) + "/" + std::to_string(rows.size()) + "\n";
    for (const auto& r : rows)
        text += r + "\n";
    return text;
}

struct ResolveFixture : ::testing::Test {
    fern::Runner run{fern::EngineConfig{.seed = 5}};
    fern::Engine& engine = run.engine;
    LevelManager* lm = nullptr;
    fern::GameObject* field = nullptr;
    std::vector<fern::GameObject*> banners;

    fern::Template Prefab(const char* path) {
        fern::Template t;
        auto p = engine.resources.LoadPrefab(path);
        EXPECT_TRUE(p.ok()) << path;
        if (p.ok()) t.prefab = *p;
        return t;
    }

    void SetUp() override {
        fern::RegisterAnimationTypes(engine.types);
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
        fern::GameObject* cam = engine.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->localPosition = fern::Vector3(0, 0, -10);
        cam->AddComponent<fern::Camera>()->orthographicSize = 12;
        fern::GameObject* board = engine.CreateObject("Board");
        field = engine.CreateObject("GameField", board->transform());
        auto* store = engine.CreateObject("InitScript")->AddComponent<InitScript>();
        ApplySceneFields(engine, "InitScript", *store);
        auto sound = engine.resources.LoadPrefab("Prefabs/Common/SoundBase");
        ASSERT_TRUE(sound.ok()) << sound.error().message;
        ASSERT_TRUE(engine.resources.Instantiate(**sound).ok());
        lm = engine.CreateObject("LevelManager")->AddComponent<LevelManager>();
        // The tests drive the routines themselves: no per-frame chain input of the controller.
        lm->SetEnabled(false);
        ApplySceneFields(engine, "LevelManager", *lm);
        if (!lm->stripesEffect) lm->stripesEffect = Prefab("Prefabs/Effects/StripeFlash");
        if (lm->itemExplPool.empty())
            for (int i = 0; i < 20; ++i) {
                auto expl = engine.resources.Instantiate(*Prefab("Prefabs/ItemExpl").prefab);
                ASSERT_TRUE(expl.ok());
                lm->itemExplPool.emplace_back(*expl);
            }
        lm->gratzWords.clear();
        for (int i = 0; i < 3; ++i) {
            fern::GameObject* word = engine.CreateObject("Gratz" + std::to_string(i));
            word->SetActive(false);
            banners.push_back(word);
            lm->gratzWords.emplace_back(word);
        }
    }

    /// Builds the level's board and replaces its first fill by `pieces`; the state is Playing.
    void Build(const std::string& level, const std::vector<std::string>& pieces) {
        auto loaded = lm->LoadLevelText(level, "fixture.txt");
        ASSERT_TRUE(loaded.ok()) << loaded.error().message;
        field->transform()->SetPosition(fern::Vector3(0, 0, 0));
        lm->firstSquarePosition = fern::Vector2(0, 0);
        lm->squaresArray.assign(static_cast<std::size_t>(lm->maxCols * lm->maxRows), nullptr);
        lm->InitLevel();
        if (auto* slide = field->GetComponent<fern::Animation>()) slide->Stop();
        field->transform()->localPosition = fern::Vector3(0, 0, 0);
        for (Square* s : lm->GetSquares()) {
            if (!s->boomTemplate) s->boomTemplate = Prefab("Prefabs/Effects/BreakEffect");
            if (!s->iceTemplate) s->iceTemplate = Prefab("Prefabs/Effects/CageHit");
        }
        auto rows = StartingPieces::Parse(pieces);
        ASSERT_TRUE(rows.ok()) << rows.error().message;
        auto fits = rows->Fits(*lm);
        ASSERT_TRUE(fits.ok()) << fits.error().message;
        rows->Place(*lm);
        lm->GameStatus = GameState::Playing;
        Step(1);
    }

    /// Hands the chain to the resolution routine as the chain input does on release.
    void Commit(const Cells& cells) {
        lm->destroyAnyway.clear();
        for (auto [col, row] : cells) {
            Item* piece = PieceAt(col, row);
            ASSERT_NE(piece, nullptr) << col << "," << row;
            piece->AwakeItem();
            lm->destroyAnyway.push_back(piece);
        }
        lm->DragBlocked(true);
        lm->StartRoutine(lm->FallingDown());
    }

    /// Runs 0.02 s frames (one fixed step each).
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.Frame(0.02);
    }
    void Seconds(double s) { Step(static_cast<int>(s / 0.02 + 0.5)); }
    /// Steps until `done` holds (checked before each frame); false after `maxSeconds`.
    bool StepUntil(const std::function<bool()>& done, double maxSeconds = 30) {
        for (double t = 0; t < maxSeconds; t += 0.02) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    /// Steps until the move has ended and the board is at rest.
    bool Settle(double maxSeconds = 30) {
        const bool ok = StepUntil([&] { return BoardInvariants::AtRest(*lm); }, maxSeconds);
        if (!ok) ADD_FAILURE() << "the board did not come to rest; DragBlocked " << lm->DragBlocked();
        return ok;
    }

    Square* At(int col, int row) const { return lm->GetSquare(col, row, false); }
    Item* PieceAt(int col, int row) const {
        Square* s = At(col, row);
        return s ? s->item.get() : nullptr;
    }
    /// The board as rows of starting-piece tokens ("." for an empty cell).
    std::vector<std::string> Tokens() const {
        std::vector<std::string> rows;
        for (int row = 0; row < lm->maxRows; ++row) {
            std::string line;
            for (int col = 0; col < lm->maxCols; ++col) {
                if (col) line += ' ';
                line += Token(PieceAt(col, row));
            }
            rows.push_back(line);
        }
        return rows;
    }
    static std::string Token(const Item* piece) {
        if (!piece) return ".";
        const char* suffix = "";
        switch (piece->CurrentType) {
            case ItemsTypes::CHOCOBOMB:
                return "C";
            case ItemsTypes::INGREDIENT: {
                std::string t(1, 'I');
                t += std::to_string(piece->COLOR - 1000);
                return t;
            }
            case ItemsTypes::HORIZONTAL_STRIPPED:
                suffix = "H";
                break;
            case ItemsTypes::VERTICAL_STRIPPED:
                suffix = "V";
                break;
            case ItemsTypes::PACKAGE:
                suffix = "P";
                break;
            case ItemsTypes::BOMB:
                suffix = "T";
                break;
            default:
                break;
        }
        std::string t = std::to_string(piece->COLOR);
        t += suffix;
        return t;
    }
    /// Reports every broken board rule as a test failure.
    void ExpectBoardSound(bool moveEnded = true) const {
        for (const std::string& fault : BoardInvariants::Check(*lm, moveEnded))
            ADD_FAILURE() << fault;
    }
};

}  // namespace fizz::test
