// A small world for board tests: a camera, the Board/GameField objects, the ingredient
// catalogue and a board controller configured exactly as the game scene configures it, with
// none of the scene's other objects.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/GameFieldAnim.h"
#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"
#include "game/progress/InitScript.h"

namespace fizz::test {

/// Applies the fields that the game scene gives the first component of class `type` to
/// `target`. References resolve against the objects that exist now.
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
                    if (it.key() == "type") continue;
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
    FAIL() << "the game scene has no " << type;
}

struct BoardFixture : ::testing::Test {
    fern::Runner run{fern::EngineConfig{.seed = 11}};
    fern::Engine& engine = run.engine;
    LevelManager* lm = nullptr;
    InitScript* store = nullptr;
    fern::GameObject* field = nullptr;
    fern::GameObject* board = nullptr;
    fern::Camera* camera = nullptr;

    void SetUp() override {
        fern::RegisterAnimationTypes(engine.types);
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
        fern::GameObject* cam = engine.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->localPosition = fern::Vector3(0, 0, -10);
        camera = cam->AddComponent<fern::Camera>();
        camera->orthographicSize = 12;
        board = engine.CreateObject("Board");
        board->transform()->localScale = fern::Vector3(0.8f, 0.8f, 0.8f);
        field = engine.CreateObject("GameField", board->transform());
        field->AddComponent<fern::Animation>()->playAutomatically = false;
        field->AddComponent<GameFieldAnim>();
        field->SetActive(false);
        store = engine.CreateObject("InitScript")->AddComponent<InitScript>();
        ApplySceneFields(engine, "InitScript", *store);
        lm = engine.CreateObject("LevelManager")->AddComponent<LevelManager>();
        // Only the board methods under test run: no start-up or per-frame work of the controller.
        lm->SetEnabled(false);
        ApplySceneFields(engine, "LevelManager", *lm);
    }

    /// Loads a level text and builds its board the way a level start does, then runs one
    /// frame so the new pieces choose their colours.
    void Build(const std::string& levelText) {
        auto r = lm->LoadLevelText(levelText, "fixture.txt");
        ASSERT_TRUE(r.ok()) << r.error().message;
        field->transform()->SetPosition(fern::Vector3(0, 0, 0));
        lm->firstSquarePosition = fern::Vector2(0, 0);
        lm->squaresArray.assign(static_cast<std::size_t>(lm->maxCols * lm->maxRows), nullptr);
        lm->InitLevel();
        Step(1);
    }

    /// Removes every board object, as leaving a board does.
    void ClearBoard() {
        for (fern::Transform* t : field->transform()->children())
            engine.Destroy(t->gameObject());
        Step(1);
    }

    /// Runs frames of 0.02 s: exactly one fixed step each.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            engine.Frame(0.02);
    }

    Square* At(int col, int row) const { return lm->GetSquare(col, row, false); }
    Item* PieceAt(int col, int row) const {
        Square* s = At(col, row);
        return s ? s->item.get() : nullptr;
    }
    fern::SpriteRef Sprite(const std::string& path) { return engine.resources.LoadSprite(path); }
    fern::SpriteRef PieceSprite(const Item& item) const {
        return item.sprRenderer ? item.sprRenderer->sprite : nullptr;
    }
};

/// A level text with the given grid rows (pieces separated by spaces).
inline std::string LevelText(const std::vector<std::string>& rows,
                             const std::string& head = "MODE 0\nCOLOR LIMIT 4\n") {
    const int cols = rows.empty() ? 0 : static_cast<int>((rows[0].size() + 1) / 3);
    std::string text = head + "SIZE " + std::to_string(cols) + "/" + std::to_string(rows.size()) + "\n";
    for (const auto& r : rows)
        text += r + "\n";
    return text;
}

}  // namespace fizz::test
