#include "game/progress/shop/PromoOffer.h"

#include <cstdio>

#include "game/progress/InitScript.h"
#include "game/progress/shop/Shop.h"

namespace fizz {

thread_local PromoOffer* PromoOffer::instance = nullptr;
thread_local bool PromoOffer::IsPromoOfferAvailable = true;
thread_local std::string PromoOffer::expirationText;

PromoOffer::~PromoOffer() {
    if (instance == this) instance = nullptr;
}

void PromoOffer::Awake() {
    instance = this;
    IsPromoOfferAvailable = true;
    fern::Engine& e = engine();
    // It belongs to the whole run, not to the start scene it comes with.
    if (!transform()->parent()) e.DontDestroyOnLoad(gameObject());
    const fern::DateTime now = e.clock.UtcNow();
    expirationTime = now.AddHours(lengthHours);
    bool stored = false;
    if (const std::string text = e.prefs.GetString(KEY_PROMO_OFFER_EXIRE_TIME); !text.empty()) {
        if (auto end = fern::DateTime::ParseStampText(text); end.ok()) {
            expirationTime = *end;
            stored = true;
        } else {
            e.log.Warning(std::string(KEY_PROMO_OFFER_EXIRE_TIME) + ": " + end.error().message + "; the offer starts again");
        }
    }
    if (e.prefs.HasKey(KEY_PROMO_OFFER_CLAIMED)) expirationTime = now;
    // The end is kept from the first run on: a game that stops without quitting properly
    // must not start the offer's 48 hours again.
    if (!stored) {
        e.prefs.SetString(KEY_PROMO_OFFER_EXIRE_TIME, expirationTime.ToStampText());
        InitScript::SaveStore(e);
    }
    Check();
}

void PromoOffer::Start() {
    if (!engine().prefs.HasKey(KEY_PROMO_OFFER_FIRST_TIME)) StartRoutine(OpenOnFirstRun());
}

fern::Routine PromoOffer::OpenOnFirstRun() {
    co_await fern::WaitRealSeconds(firstOpenDelay);
    ShowPromoWindow();
    // Written now as well: a game that stops before it quits properly does not show it again.
    WriteState();
}

void PromoOffer::Update() {
    if (IsPromoOfferAvailable) Check();
}

void PromoOffer::Check() {
    expirationTimeSpan = expirationTime - engine().clock.UtcNow();
    if (expirationTimeSpan.TotalSeconds() <= 0) IsPromoOfferAvailable = false;
}

void PromoOffer::WriteState() {
    fern::PlayerPrefs& prefs = engine().prefs;
    prefs.SetString(KEY_PROMO_OFFER_EXIRE_TIME, expirationTime.ToStampText());
    prefs.SetInt(KEY_PROMO_OFFER_FIRST_TIME, 1);
    InitScript::SaveStore(engine());
}

void PromoOffer::OnDisable() {
    WriteState();
}

void PromoOffer::OnApplicationPause(bool paused) {
    if (paused) WriteState();
}

void PromoOffer::OnApplicationQuit() {
    WriteState();
}

void PromoOffer::OnPromoOfferClaimed() {
    if (!instance) return;
    instance->expirationTime = instance->engine().clock.UtcNow();
    // Stored at once, with the pack's grant: a game that stops before it quits properly does
    // not offer the pack again.
    instance->engine().prefs.SetInt(KEY_PROMO_OFFER_CLAIMED, 1);
    instance->WriteState();
}

void PromoOffer::ShowPromoWindow() {
    if (instance) Shop::Open(instance->engine(), true);
}

bool PromoOffer::Available() {
    return instance && IsPromoOfferAvailable;
}

std::string PromoOffer::GetExpirationLabel(bool isShort) {
    const fern::TimeSpan left = instance ? instance->expirationTimeSpan : fern::TimeSpan{};
    char buf[48];
    if (left.Days() > 0) {
        std::snprintf(buf, sizeof buf, "%dd %dh", left.Days(), left.Hours());
    } else if (left.TotalSeconds() <= 0) {
        buf[0] = '\0';
    } else if (left.Hours() > 0) {
        if (isShort)
            std::snprintf(buf, sizeof buf, "%dh %dm", left.Hours(), left.Minutes());
        else
            std::snprintf(buf, sizeof buf, "%dh %dm %ds", left.Hours(), left.Minutes(), left.Seconds());
    } else {
        std::snprintf(buf, sizeof buf, "%dm %ds", left.Minutes(), left.Seconds());
    }
    expirationText = buf;
    return expirationText;
}

void PromoOffer::Register(fern::TypeRegistry& types) {
    types.Register<PromoOffer>("PromoOffer")
        .Field("lengthHours", &PromoOffer::lengthHours)
        .Field("firstOpenDelay", &PromoOffer::firstOpenDelay);
}

}  // namespace fizz
