/*
 * Counts ends of level and shows an interstitial video at a set cadence, which a downloaded
 * settings file may change. Awake picks the object in charge and resets the shared counters, and
 * Start then requests the file, whose answer reaches OnSettings. ShowInterstitial is static and
 * works from the shared counters, needing the object just to reach the video service. The shared
 * state is thread_local, so each thread has its own.
 */
#include "game/services/Advertising.h"

#include "game/services/RemoteSettings.h"

namespace fizz {

thread_local std::string Advertising::videoZone = "video";
thread_local std::string Advertising::rewardedVideoZone = "rewardedVideo";
// Starting at 1 makes the first video fall on the third call when the cadence is 3.
thread_local int Advertising::interShowCounter = 1;
thread_local int Advertising::showEvery = 3;
thread_local int Advertising::adsShown = 0;
thread_local Advertising* Advertising::Instance = nullptr;
thread_local std::string Advertising::settingsAddress;

Advertising::~Advertising() {
    // The engine may tear objects down without OnDestroy; never leave the handle dangling.
    if (Instance == this) Instance = nullptr;
}

void Advertising::Awake() {
    // A second copy (the game scene loaded again) leaves the run's object in charge.
    if (Instance && Instance != this && &Instance->engine() == &engine()) {
        engine().Destroy(gameObject());
        return;
    }
    Instance = this;
    // The count starts again with every run.
    interShowCounter = 1;
    adsShown = 0;
    // The scene's cadence applies until OnSettings brings another one.
    showEvery = showInterstitialEvery;
    engine().services.videoAds->Initialize(androidId);
    if (!gameObject()->transform()->parent()) engine().DontDestroyOnLoad(gameObject());
}

std::string Advertising::SettingsUrl(const std::string& address) {
    if (!fern::HttpClient::IsConfigured(address)) return {};
    if (address.ends_with('/')) return address + kRemoteSettingsFile;
    return address;
}

void Advertising::Start() {
    // A copy that is not in charge must not start a second download.
    if (Instance != this) return;
    const std::string url = SettingsUrl(settingsAddress);
    if (url.empty()) return;
    // The answer may arrive after this object is gone, so the callback holds a Ref and checks it
    // instead of capturing this.
    fern::Ref<Advertising> self(this);
    settingsRequest_ = engine().http.GetText(
        url, {.timeoutSeconds = settingsTimeoutSeconds,
              .maxBytes = kSettingsMaxBytes,
              .onDone = [self](const fern::HttpRequest& r) {
                  if (Advertising* a = self.get()) a->OnSettings(r);
              }});
}

void Advertising::OnSettings(const fern::HttpRequest& request) {
    if (!request.ok()) {
        engine().log.Warning("settings: " + request.error());
        return;
    }
    if (request.text().empty()) return;
    // The current cadence goes in as the default, so a file that does not set one changes nothing.
    const RemoteSettings read = ReadRemoteSettings(request.text(), {.showAdEvery = showEvery});
    if (read.showAdEvery == showEvery) {
        engine().log.Info("settings: " + request.url() + " leaves the cadence at " + std::to_string(showEvery));
        return;
    }
    showEvery = read.showAdEvery;
    // The field follows the shared value because Awake copies it back into showEvery.
    showInterstitialEvery = read.showAdEvery;
    engine().log.Info("settings: an interstitial every " + std::to_string(showEvery) + " ends of level");
}

void Advertising::ShowInterstitial() {
    // The count goes up before the checks, so a turn missed because no video was ready is not made
    // up. With a cadence of 3 the next chance after call 3 is call 6.
    const int n = interShowCounter++;
    // A cadence below 1 turns the videos off and also keeps zero out of the remainder.
    if (showEvery < 1 || n % showEvery != 0) return;
    Advertising* a = Instance;
    if (!a) return;
    fern::IVideoAds& ads = *a->engine().services.videoAds;
    if (!ads.IsReady(videoZone)) return;
    ++adsShown;
    ads.Show(videoZone, {});
}

void Advertising::Register(fern::TypeRegistry& types) {
    types.Register<Advertising>("Advertising")
        .Field("showInterstitialEvery", &Advertising::showInterstitialEvery)
        .Field("androidId", &Advertising::androidId)
        .Field("iosId", &Advertising::iosId)
        .Field("settingsTimeoutSeconds", &Advertising::settingsTimeoutSeconds);
}

}  // namespace fizz
