// A game scene built in code for the play-state tests: the board fixture plus the global canvas
// with its popups, the level canvas with its goal banner, the map with its children, the music
// player with both tunes, the sound bank and the analytics listener. Every state event is
// recorded in order.
#pragma once

#include <string>
#include <vector>

#include "game/common/MusicBase.h"
#include "game/common/SoundBase.h"
#include "game/play/EventsListener.h"
#include "game/progress/PrefKeys.h"
#include "tests/match/BoardFixture.h"

namespace fizz::testing {

class PlayTest : public BoardTest {
protected:
    void SetUp() override {
        engine.prefs.SetInt(PrefKeys::kOpenLevel, 1);
        RecordEvents();
        BoardTest::SetUp();
        // The scene's other objects; the controller's start-up already ran without them, so it
        // is run again the way a scene load would, once everything exists.
        canvas = engine.CreateObject("CanvasGlobal");
        for (const char* name : {"MenuPlay", "MenuPause", "MenuFailed", "MenuComplete", "PreFailed",
                                 "GemsShop", "LiveShop", "BoostShop", "Rate"})
            engine.CreateObject(name, canvas->transform())->SetActive(false);
        level = engine.CreateObject("Level");
        fern::GameObject* levelCanvas = engine.CreateObject("Canvas", level->transform());
        engine.CreateObject("PrePlay", levelCanvas->transform())->SetActive(false);
        map = engine.CreateObject("LevelsMap");
        engine.CreateObject("Levels", map->transform());
        engine.CreateObject("AvatarManager", map->transform());
        fern::GameObject* character = engine.CreateObject("Character", map->transform());
        character->AddComponent<fern::SpriteRenderer>();
        engine.CreateObject("Shadow", character->transform());
        movesBoost = engine.CreateObject("ExtraMovesBoost");
        timeBoost = engine.CreateObject("ExtraTimeBoost");

        fern::GameObject* musicObject = engine.CreateObject("Music");
        musicObject->SetActive(false);
        music = musicObject->AddComponent<MusicBase>();
        music->music = {Clip("sounds/music_map"), Clip("sounds/music_level")};
        musicObject->SetActive(true);
        fern::GameObject* soundObject = engine.CreateObject("SoundBase");
        soundObject->SetActive(false);
        sound = soundObject->AddComponent<SoundBase>();
        sound->gameOver = {Clip("sounds/gameOver_0"), Clip("sounds/gameOver_1")};
        soundObject->SetActive(true);
        listener = engine.CreateObject("EventsListener")->AddComponent<EventsListener>();

        lm->Level = level;
        lm->LevelsMap = map;
        lm->InGameBoosts = {movesBoost->AddComponent<BoostIcon>(), timeBoost->AddComponent<BoostIcon>()};
        lm->gameObject()->SetActive(false);
        lm->gameObject()->SetActive(true);
        events.clear();
    }

    void TearDown() override {
        for (auto& [signal, token] : tokens)
            signal->Disconnect(token);
    }

    fern::ClipRef Clip(const char* path) {
        fern::ClipRef c = engine.resources.LoadClip(path);
        EXPECT_NE(c, nullptr) << path;
        return c;
    }

    void RecordEvents() {
        auto on = [this](fern::Signal<>& s, const char* name) {
            tokens.emplace_back(&s, s.Connect([this, name] { events.push_back(name); }));
        };
        on(LevelManager::OnMapState, "OnMapState");
        on(LevelManager::OnEnterGame, "OnEnterGame");
        on(LevelManager::OnLevelLoaded, "OnLevelLoaded");
        on(LevelManager::OnMenuPlay, "OnMenuPlay");
        on(LevelManager::OnMenuComplete, "OnMenuComplete");
        on(LevelManager::OnStartPlay, "OnStartPlay");
        on(LevelManager::OnWin, "OnWin");
        on(LevelManager::OnLose, "OnLose");
    }

    bool Shown(const char* popup) const {
        return canvas->transform()->Find(popup)->gameObject()->activeSelf();
    }
    /// The clips the music source started, in order.
    std::vector<std::string> MusicStarted() const {
        std::vector<std::string> out;
        for (const auto& p : engine.audio.recorder().played)
            if (p.loop) out.push_back(p.clip);
        return out;
    }
    fern::FakeAnalytics& analytics() {
        return dynamic_cast<fern::FakeAnalytics&>(*engine.services.analytics);
    }

    fern::GameObject* canvas = nullptr;
    fern::GameObject* level = nullptr;
    fern::GameObject* map = nullptr;
    fern::GameObject* movesBoost = nullptr;
    fern::GameObject* timeBoost = nullptr;
    MusicBase* music = nullptr;
    SoundBase* sound = nullptr;
    EventsListener* listener = nullptr;
    std::vector<std::string> events;
    std::vector<std::pair<fern::Signal<>*, fern::SignalToken>> tokens;
};

}  // namespace fizz::testing
