// Shared set-up of the player-store tests: a headless engine on a frozen clock, and helpers
// that create the store and the lives label the way a scene does (settings before Awake).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/testing/Runner.h"
#include "game/common/MusicBase.h"
#include "game/common/SoundBase.h"
#include "game/progress/InitScript.h"
#include "game/progress/LIFESAddCounter.h"
#include "game/progress/PrefKeys.h"

namespace fizz::testing {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner.engine.clock.SetFixedUtc(fern::DateTime(2024, 5, 1, 12, 0, 0, fern::DateTimeKind::Utc));
    }

    fern::Engine& engine() { return runner.engine; }
    fern::PlayerPrefs& prefs() { return runner.engine.prefs; }

    /// A store whose settings `setup` changes before the store wakes up.
    InitScript* MakeStore(const std::function<void(InitScript&)>& setup = {}) {
        fern::GameObject* go = engine().CreateObject("InitScript");
        go->SetActive(false);
        auto* store = go->AddComponent<InitScript>();
        if (setup) setup(*store);
        go->SetActive(true);
        return store;
    }
    /// A returning player's stored state (first run already done).
    void StoreReturningPlayer(int lifes, float restLifeTimer, double secondsAway) {
        prefs().SetInt(PrefKeys::kLauched, 1);
        prefs().SetInt(PrefKeys::kLifes, lifes);
        prefs().SetFloat(PrefKeys::kRestLifeTimer, restLifeTimer);
        prefs().SetString(PrefKeys::kDateOfExit, engine().clock.Now().AddSeconds(-secondsAway).ToLocalText());
    }
    LIFESAddCounter* MakeCounter(const char* name = "LifesLabel") {
        fern::GameObject* label = engine().CreateObject(name);
        label->AddComponent<fern::Text>();
        return label->AddComponent<LIFESAddCounter>();
    }

    fern::Runner runner;
};

/// A fresh folder under the build's test folder (or the system's), removed by the destructor.
struct TempDir {
    TempDir() {
        const char* base = std::getenv("FERN_TEST_TMP");
        const auto top = base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("progress-") + info->name() + "-" + std::to_string(getpid());
        std::replace(name.begin(), name.end(), '/', '_');
        path = top / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

}  // namespace fizz::testing
