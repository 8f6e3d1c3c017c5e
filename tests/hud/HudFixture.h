// A headless game for the HUD tests: every class registered, the player store, the sound bank of
// the game and a board controller without a board. Labels are texts with one counter each.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animation.h"
#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/common/SoundBase.h"
#include "game/progress/InitScript.h"

namespace fizz::testing {

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        fern::RegisterAnimationTypes(engine.types);
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
        auto sound = engine.resources.LoadPrefab("Prefabs/Common/SoundBase");
        ASSERT_TRUE(sound.ok()) << sound.error().message;
        ASSERT_TRUE(engine.resources.Instantiate(**sound).ok());
        store = engine.CreateObject("InitScript")->AddComponent<InitScript>();
        lm = engine.CreateObject("LevelManager")->AddComponent<LevelManager>();
        canvas = engine.CreateObject("Canvas");
        canvas->AddComponent<fern::Canvas>();
    }

    /// A label with a counter of class T, shown at once.
    template <typename T>
    T* Label(const char* name = "Label") {
        fern::GameObject* go = engine.CreateObject(name, canvas->transform());
        go->SetActive(false);
        label = go->AddComponent<fern::Text>();
        label->text = "?";
        T* counter = go->AddComponent<T>();
        go->SetActive(true);
        return counter;
    }

    int Played(const char* clip) const { return engine.audio.recorder().Count(clip); }

    fern::Runner runner{fern::EngineConfig{.seed = 5}};
    fern::Engine& engine = runner.engine;
    InitScript* store = nullptr;
    LevelManager* lm = nullptr;
    fern::GameObject* canvas = nullptr;
    fern::Text* label = nullptr;
};

}  // namespace fizz::testing
