/*
 * Translates a bonus name into a button on the map, presses that button through the session, and
 * describes the features' state as JSON. Opening goes through the button, so one that is not
 * interactable gives an error instead of a press. The state queries only read what they find in
 * the engine or through statics.
 */
#include "app/sim/Bonus.h"

#include "app/sim/Session.h"
#include "engine/services/Rewards.h"
#include "game/progress/rewards/DailyRewardMenu.h"
#include "game/progress/rewards/FortuneWheelManager.h"
#include "game/progress/rewards/TenLevelReward.h"
#include "game/progress/rewards/TreasureManager.h"

namespace fizz::sim {

namespace {

constexpr const char* kButtons = "LevelsMap/MapButtons/";

const char* ButtonOf(const std::string& name) {
    if (name == "wheel") return "WheelButton";
    if (name == "chest") return "ChestButton";
    if (name == "daily") return "DailyButton";
    return nullptr;
}

template <typename T>
nlohmann::ordered_json Timer(const fern::Engine& engine) {
    // These defaults stand when the engine finds no T, so the output keeps its shape.
    nlohmann::ordered_json j = {{"ready", false}, {"label", ""}};
    if (const T* bonus = engine.FindObjectOfType<T>(true)) {
        // Exactly 0 seconds left still reads as not ready; the time must be below zero.
        j["ready"] = bonus->TimeLeft().TotalSeconds() < 0;
        j["label"] = bonus->LabelText();
    }
    return j;
}

}  // namespace

bool IsBonusName(const std::string& name) {
    return ButtonOf(name) != nullptr;
}

// `name` must pass IsBonusName first: ButtonOf gives null for other names, and adding null to a
// std::string is undefined.
fern::Result<void> OpenBonus(Session& session, const std::string& name) {
    const std::string path = std::string(kButtons) + ButtonOf(name);
    if (const fern::GameObject* object = session.engine().Find(path))
        if (const auto* button = object->GetComponent<fern::Button>(); button && !button->IsInteractable())
            return fern::Error{"the " + name + "'s button cannot be pressed now"};
    return session.Press(path);
}

nlohmann::ordered_json BonusState(const fern::Engine& engine) {
    const fern::DailyRewards* calendar = DailyRewardMenu::Calendar();
    return {{"wheel", Timer<FortuneWheelManager>(engine)},
            {"chest", Timer<TreasureManager>(engine)},
            {"daily", {{"open", DailyRewardMenu::IsOpen()}, {"day", calendar ? calendar->CurrentDay() : 0}}}};
}

bool BonusPlaying(const fern::Engine& engine) {
    if (const TenLevelReward* ten = TenLevelReward::instance; ten && ten->checking()) return true;
    for (const fern::MiniGameController* game : engine.FindObjectsOfType<fern::MiniGameController>())
        if (game->playing()) return true;
    return false;
}

}  // namespace fizz::sim
