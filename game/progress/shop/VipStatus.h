// VipStatus: days of VIP status bought with purchases. Each VIP point adds a day to the status;
// days bought while it runs add to what is left, after its end they count from now. The end is
// kept in the preference store; the status shows as the days left (rounded up) and as a live
// countdown. The component form carries the operation the shop's products are bound to.
// Not here: the badge and the VIP window (VipButton, VipInfoView).
// Depends on: the engine (clock, preference store), the player store's save, VipButton.
#pragma once

#include <optional>
#include <string>

#include "engine/engine/Engine.h"

namespace fizz {

class VipStatus : public fern::Cloneable<VipStatus> {
public:
    static constexpr const char* VIP_EXPIRE_KEY = "VipPointExpirationDate";

    /// The shared state of one game (one engine): the end once read, the last countdown.
    struct Shared final : fern::ModuleBase {
        explicit Shared(fern::Engine&) {}
        std::optional<fern::DateTime> mExpirationDay;
        fern::TimeSpan expirationTs;
        std::string mExpirationCounter;
    };

    /// Days left, rounded up; 0 once the status has ended.
    static int VipPoints(fern::Engine& engine);
    static bool isVIP(fern::Engine& engine) { return VipPoints(engine) > 0; }
    /// The end of the status (local time); read from the store on first use: none stored is now.
    static fern::DateTime ExpirationDay(fern::Engine& engine);
    /// Sets the end and writes it to the store.
    static void ExpirationDay(fern::Engine& engine, fern::DateTime end);
    /// Adds `vipPoints` days: to the time left, or from now once the status has ended.
    static void AddVipPoints(fern::Engine& engine, int vipPoints);
    /// The time left: "1d 02:00:00", under a day "02:00:00"; empty once nothing is left.
    static std::string ExpirationCountdown(fern::Engine& engine);

    /// AddVipPoints for the shop's bindings.
    void AddVipPoints(int vipPoints) { AddVipPoints(engine(), vipPoints); }

    static void Register(fern::TypeRegistry& types);
};

}  // namespace fizz
