/*
 * Listens for claimed days and adds their prizes to the player's stock. While enabled, a handler
 * on the calendar's claimed signal looks up the day's prize and hands its unit and amount to
 * Grant, which matches the unit by name and credits InitScript.
 */
#include "game/progress/rewards/DailyRewardGrant.h"

#include <utility>

#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"

namespace fizz {

void DailyRewardGrant::OnEnable() {
    // An assigned calendar is kept; the search on this object is a fallback.
    if (!calendar) calendar = gameObject()->GetComponent<fern::DailyRewards>();
    if (fern::DailyRewards* c = calendar.get()) {
        // The handler holds a Ref instead of this, and does nothing if the grant or its calendar
        // can't be reached when the signal comes.
        fern::Ref<DailyRewardGrant> self(this);
        token_ = c->claimed.Connect([self](int day) {
            DailyRewardGrant* grant = self.get();
            fern::DailyRewards* c = grant ? grant->calendar.get() : nullptr;
            if (!c) return;
            const fern::DailyPrize prize = c->GetReward(day);
            if (!grant->Grant(prize.unit, prize.amount))
                grant->engine().log.Warning("daily reward of day " + std::to_string(day) + ": unknown unit \"" +
                                            prize.unit + "\"");
        });
    }
}

void DailyRewardGrant::OnDisable() {
    if (fern::DailyRewards* c = calendar.get()) c->claimed.Disconnect(token_);
    token_ = 0;
}

bool DailyRewardGrant::Grant(const std::string& unit, int amount) {
    InitScript* store = InitScript::Instance;
    // Without a store nothing is credited or written.
    if (!store) return false;
    static const std::pair<const char*, BoostType> kBoosts[] = {
        {"Bomb", BoostType::Bomb},           {"Colorful Bomb", BoostType::Colorful_bomb},
        {"Energy", BoostType::Energy},       {"Extra Moves", BoostType::ExtraMoves},
        {"Extra Time", BoostType::ExtraTime}, {"Shovel", BoostType::Shovel},
        {"Stripes", BoostType::Stripes},
    };
    bool known = false;
    if (unit == "Gems") {
        store->AddGems(amount);
        known = true;
    }
    // Names must match exactly, including case and spaces: "Extra Moves" is known, "ExtraMoves" is
    // not.
    for (const auto& [name, type] : kBoosts)
        if (unit == name) {
            store->AddBoost(type, amount);
            known = true;
        }
    if (!known) return false;
    fern::PlayerPrefs& prefs = engine().prefs;
    // Reached after a successful match. It holds the latest amount, not a sum: 5 and then 3 leaves
    // 3.
    prefs.SetInt(PrefKeys::kReward, amount);
    if (auto r = prefs.Save(); !r.ok()) engine().log.Error(r.error().message);
    // Still true after a failed save, because the stock has already been credited.
    return true;
}

void DailyRewardGrant::Register(fern::TypeRegistry& types) {
    types.Register<DailyRewardGrant>("DailyRewardGrant").Field("calendar", &DailyRewardGrant::calendar);
}

}  // namespace fizz
