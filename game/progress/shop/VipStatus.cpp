/*
 * Turns one stored end date into days of VIP status and a countdown text. Reads and writes go
 * through the two ExpirationDay overloads, which keep one cached end per engine: the preference
 * store is read only while that cache is empty, and a write updates cache and store together.
 * VipPoints, AddVipPoints and ExpirationCountdown all work from that end and the engine's clock.
 */
#include "game/progress/shop/VipStatus.h"

#include <cmath>
#include <cstdio>

#include "game/progress/InitScript.h"
#include "game/progress/shop/VipButton.h"

namespace fizz {

fern::DateTime VipStatus::ExpirationDay(fern::Engine& engine) {
    Shared& shared = engine.Module<Shared>();
    if (!shared.mExpirationDay) {
        const std::string stored = engine.prefs.GetString(VIP_EXPIRE_KEY);
        // Now stands in as the end before the text is parsed, so an empty or unreadable text
        // leaves a status that has already run out. The cache is filled either way, so a bad text
        // is logged once and not on each read.
        shared.mExpirationDay = engine.clock.Now();
        if (!stored.empty()) {
            if (auto end = fern::DateTime::ParseStampText(stored); end.ok())
                shared.mExpirationDay = *end;
            else
                engine.log.Warning(std::string(VIP_EXPIRE_KEY) + ": " + end.error().message + "; no VIP status");
        }
    }
    return *shared.mExpirationDay;
}

void VipStatus::ExpirationDay(fern::Engine& engine, fern::DateTime end) {
    engine.Module<Shared>().mExpirationDay = end;
    engine.prefs.SetString(VIP_EXPIRE_KEY, end.ToStampText());
    InitScript::SaveStore(engine);
}

int VipStatus::VipPoints(fern::Engine& engine) {
    // The end first: on its first read it is "now", and a now read before it would leave a
    // moment of status to a player who never bought any.
    const fern::DateTime end = ExpirationDay(engine);
    const double days = (end - engine.clock.Now()).TotalDays();
    // A started day counts as a whole one: 1.25 days left gives 2, while 0 or less gives 0.
    return days > 0 ? static_cast<int>(std::ceil(days)) : 0;
}

void VipStatus::AddVipPoints(fern::Engine& engine, int vipPoints) {
    const fern::DateTime now = engine.clock.Now();
    // A lapsed end is moved up to now first. Without this, 3 points added to an end 10 days ago
    // would give an end 7 days ago and no status at all.
    if (ExpirationDay(engine) < now) ExpirationDay(engine, now);
    ExpirationDay(engine, ExpirationDay(engine).AddDays(vipPoints));
    VipButton::OnVipPointsChange();
}

std::string VipStatus::ExpirationCountdown(fern::Engine& engine) {
    Shared& shared = engine.Module<Shared>();
    const fern::DateTime end = ExpirationDay(engine);
    const fern::TimeSpan left = end - engine.clock.Now();
    shared.expirationTs = left;
    char buf[48];
    if (left.ticks <= 0)
        buf[0] = '\0';
    else if (left.Days() <= 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", left.Hours(), left.Minutes(), left.Seconds());
    else
        std::snprintf(buf, sizeof buf, "%dd %02d:%02d:%02d", left.Days(), left.Hours(), left.Minutes(), left.Seconds());
    shared.mExpirationCounter = buf;
    return shared.mExpirationCounter;
}

void VipStatus::Register(fern::TypeRegistry& types) {
    types.Register<VipStatus>("VipStatus").Method("AddVipPoints", static_cast<void (VipStatus::*)(int)>(&VipStatus::AddVipPoints));
}

}  // namespace fizz
