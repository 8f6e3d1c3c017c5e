// The daily calendar: which day a claim gives, and the claim itself.
#include "engine/services/Rewards.h"

namespace fern {

bool DailyRewards::LastClaim(DateTime& day, int& number) const {
    const PlayerPrefs& prefs = engine().prefs;
    if (!prefs.HasKey(timeKey)) return false;
    auto when = DateTime::ParseStampText(prefs.GetString(timeKey));
    if (!when.ok()) return false;  // a damaged stamp counts as never claimed
    // Stamps of either kind compare as the player's calendar.
    const DateTime local = when->kind == DateTimeKind::Utc ? when->ToLocalTime() : *when;
    day = local.Date();
    number = prefs.GetInt(dayKey);
    return true;
}

bool DailyRewards::CanClaim() const {
    if (days.empty()) return false;
    DateTime last;
    int number = 0;
    if (!LastClaim(last, number)) return true;
    return engine().clock.Now().Date() > last;
}

int DailyRewards::CurrentDay() const {
    const int count = static_cast<int>(days.size());
    if (count == 0) return 0;
    DateTime last;
    int number = 0;
    if (!LastClaim(last, number)) return 1;
    const DateTime today = engine().clock.Now().Date();
    // The day after the last claim goes on with the calendar (so does a clock set back, once
    // it is allowed to claim again); a longer gap starts it again.
    if (today > last.AddDays(1)) return 1;
    return number >= 1 && number < count ? number + 1 : 1;
}

DailyPrize DailyRewards::GetReward(int day) const {
    if (day < 1 || day > static_cast<int>(days.size())) return {};
    return days[static_cast<std::size_t>(day - 1)];
}

bool DailyRewards::Claim() {
    if (!CanClaim()) return false;
    const int day = CurrentDay();
    PlayerPrefs& prefs = engine().prefs;
    prefs.SetString(timeKey, engine().clock.Now().ToStampText());
    prefs.SetInt(dayKey, day);
    if (auto saved = prefs.Save(); !saved.ok()) engine().log.Error(saved.error().message);
    claimed.Emit(day);
    return true;
}

void DailyRewards::Register(TypeRegistry& types) {
    types.Register<DailyRewards>("DailyRewards")
        .Field("days", &DailyRewards::days)
        .Field("timeKey", &DailyRewards::timeKey)
        .Field("dayKey", &DailyRewards::dayKey)
        .Method("Claim", &DailyRewards::Claim);
}

Result<void> FieldCodec<DailyPrize>::Read(const Json& j, DailyPrize& v, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected a day {\"unit\", \"amount\", \"sprite\"}");
    if (auto r = ReadMember(j, "unit", v.unit, ctx); !r.ok()) return r;
    if (auto r = ReadMember(j, "amount", v.amount, ctx); !r.ok()) return r;
    return ReadMember(j, "sprite", v.sprite, ctx);
}

}  // namespace fern
