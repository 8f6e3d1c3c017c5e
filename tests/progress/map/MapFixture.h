// A headless level map for the map tests: the main camera with its map scrolling and the map's
// own prefab, whose markers come from the level files. A test may first put stars in the store
// (they are read when the map wakes) or add a level file after the game's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/map/LevelsMap.h"

namespace fizz::testing {

class MapTest : public ::testing::Test {
protected:
    void SetUp() override {
        fern::RegisterAnimationTypes(engine.types);
        fern::RegisterUiTypes(engine.types);
        RegisterGameTypes(engine.types);
        engine.graphics.screen = {540, 960};
        camera = engine.CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->transform()->localPosition = fern::Vector3(0, 0, -10);
        // The map's size for a 540 × 960 window.
        camera->AddComponent<fern::Camera>()->orthographicSize = 18;
        mapCamera = camera->AddComponent<MapCamera>();
    }
    void TearDown() override {
        for (auto& token : selectedTokens)
            LevelsMap::LevelSelected.Disconnect(token);
        for (auto& token : reachedTokens)
            LevelsMap::LevelReached.Disconnect(token);
        if (!levelDir.empty()) std::filesystem::remove_all(levelDir);
    }

    /// Adds a level file `number` in a private asset folder searched before the game's own.
    void AddLevelFile(int number) {
        if (levelDir.empty()) {
            levelDir =
                std::filesystem::temp_directory_path() / ("fernfizz-map-test-" + std::to_string(::getpid()));
            std::filesystem::create_directories(levelDir / "Levels");
            engine.resources.roots.insert(engine.resources.roots.begin(), levelDir);
        }
        std::ofstream(levelDir / "Levels" / (std::to_string(number) + ".txt")) << "MODE 0\n";
    }

    /// Stars stored for a level before (or after) the map wakes.
    void StoreStars(int level, int stars) { engine.prefs.SetInt(PrefKeys::LevelStarsKey(level), stars); }

    /// Instantiates the map's prefab and runs a frame.
    LevelsMap* MakeMap() {
        auto prefab = engine.resources.LoadPrefab("Prefabs/Map/LevelsMap");
        EXPECT_TRUE(prefab.ok()) << (prefab.ok() ? "" : prefab.error().message);
        if (!prefab.ok()) return nullptr;
        auto built = engine.resources.Instantiate(**prefab);
        EXPECT_TRUE(built.ok());
        if (!built.ok()) return nullptr;
        map = (*built)->GetComponent<LevelsMap>();
        mapCamera->SetEnabled(true);
        runner.Frames(1);
        return map;
    }

    MapLevel* Level(int number) const { return map ? map->GetLevel(number) : nullptr; }
    fern::GameObject* Character() const { return map->WaypointsMover->gameObject(); }

    /// Records the numbers carried by the map's events.
    void RecordEvents() {
        selectedTokens.push_back(LevelsMap::LevelSelected.Connect(
            [this](fern::Object*, const LevelReachedEventArgs& a) { selected.push_back(a.Number); }));
        reachedTokens.push_back(LevelsMap::LevelReached.Connect(
            [this](fern::Object*, const LevelReachedEventArgs& a) { reached.push_back(a.Number); }));
    }

    /// The screen pixel (bottom-left origin) of a world point.
    fern::Vector2 Screen(fern::Vector3 world) const { return runner.ToScreen(world); }

    fern::Runner runner{fern::EngineConfig{.seed = 5}};
    fern::Engine& engine = runner.engine;
    fern::GameObject* camera = nullptr;
    MapCamera* mapCamera = nullptr;
    LevelsMap* map = nullptr;
    std::vector<int> selected, reached;
    std::vector<fern::SignalToken> selectedTokens, reachedTokens;
    std::filesystem::path levelDir;
};

}  // namespace fizz::testing
