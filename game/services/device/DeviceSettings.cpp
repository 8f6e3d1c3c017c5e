/*
 * Fits the game to the device and asks the player for a rating. Two separate choosers map the
 * screen size to a rendering resolution, where no value means the current one stays; both go
 * through Apply(), so the later call wins. The notch element shifts one interface object when the
 * safe area is shorter than the screen. The rating prompt listens for the map state and keeps its
 * limits partly in memory for this run and partly in the saved preferences.
 */
#include "game/services/device/DeviceSettings.h"

#include <cmath>

#include "game/board/LevelManager.h"
#include "game/services/AppIdentity.h"
#include "game/ui/menus/AnimationManager.h"

namespace fizz {

// ---- screen resolution ----

thread_local bool ScreenResolution::isDeviceSupported = true;
// The choice is made once and reused by later calls until Reset().
thread_local std::optional<RenderingResolution> ScreenResolution::resolutionToSet;

std::optional<RenderingResolution> ScreenResolution::Choose(int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    // Rounding to two decimals makes the exact comparisons below work: 1920 / 1080 is 1.777...,
    // which becomes 1.78, and 2220 / 1080 is 2.055..., which becomes 2.06. Height is divided by
    // width, so these are portrait screens.
    const double ratio = std::round(static_cast<double>(height) / width * 100) / 100;
    if (ratio == 1.78) {
        // Larger screens come down to 1080x1920, for example 1440x2560. The two sizes below need
        // an exact match, so 900x1600 has the right ratio but gets no value.
        if (width > 1080 && height > 1920) return RenderingResolution{1080, 1920};
        if (width == 1080 && height == 1920) return RenderingResolution{720, 1280};
        if (width == 720 && height == 1280) return RenderingResolution{540, 960};
    } else if (ratio == 2.06) {
        if ((width == 1080 && height == 2220) || (width == 1440 && height == 2960)) return RenderingResolution{720, 1480};
    }
    return std::nullopt;
}

namespace {

void Apply(fern::Engine& engine, RenderingResolution r) {
    engine.graphics.renderingResolution = {r.width, r.height};
    engine.log.Info("rendering at " + std::to_string(r.width) + "x" + std::to_string(r.height));
}

}  // namespace

void ScreenResolution::SetScreenResolution(fern::Engine& engine) {
    if (!isDeviceSupported) return;
    if (!resolutionToSet) {
        const fern::Vector2 screen = engine.services.deviceInfo->ScreenSize();
        resolutionToSet = Choose(static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    if (!resolutionToSet) {
        // Remembers that this screen has no entry, so later calls return at the top without
        // measuring it again.
        isDeviceSupported = false;
        return;
    }
    Apply(engine, *resolutionToSet);
}

void ScreenResolution::Reset() {
    isDeviceSupported = true;
    resolutionToSet.reset();
}

void ScreenSettings::SetFrameRateAndSleep(fern::Engine& engine) {
    // Screen sleep follows the device's own setting: nothing to change for it.
    engine.graphics.targetFrameRate = 60;
    engine.graphics.vSyncCount = 1;
    ScreenResolution::SetScreenResolution(engine);
}

// ---- quality ----

thread_local bool MobileQualitySettings::isHighQuality = false;

std::optional<RenderingResolution> MobileQualitySettings::QualityResolution(int w, int h, int memoryMB,
                                                                            int minMemoryMB) {
    // These are landscape sizes, unlike those in Choose(). Memory decides between a larger and a
    // smaller result; this size and 2048x1536 use the caller's limit, the two in between have
    // fixed ones. With a limit of 3000, a 1920x1080 device with 2000 MB renders at 960x540.
    if (w == 1920 && h == 1080) return memoryMB < minMemoryMB ? RenderingResolution{960, 540} : RenderingResolution{1440, 810};
    if (w == 1280 && h == 720) return memoryMB >= 2500 ? RenderingResolution{960, 540} : RenderingResolution{640, 360};
    if (w == 960 && h == 540) return memoryMB >= 1500 ? RenderingResolution{720, 405} : RenderingResolution{640, 360};
    if (w == 2048 && h == 1536)
        return memoryMB < minMemoryMB ? RenderingResolution{1024, 768} : RenderingResolution{1536, 1152};
    // Multiplying avoids a rounded ratio: 1024x768 gives 3072 on both sides. 2048x1536 is 4:3 too,
    // so its own rule has to come first. The test on h keeps 0x0 out.
    if (h > 0 && w * 3 == h * 4) return RenderingResolution{w, h};  // other 4:3 sizes are set again as they are
    return std::nullopt;
}

std::string MobileQualitySettings::QualityName(int memoryMB) const {
    return memoryMB > minAndroidMemorySize ? highAndroid : lowAndroid;
}

void MobileQualitySettings::Start() {
    fern::IDeviceInfo& device = *engine().services.deviceInfo;
    const int memory = device.SystemMemoryMB();
    // Set before the early return below, so the flag holds even when setResolution is off.
    isHighQuality = memory > minAndroidMemorySize;
    // The engine has no quality levels of these names: the choice is only told.
    engine().log.Info("quality " + QualityName(memory) + " (" + std::to_string(memory) + " MB)");
    if (!setResolution) return;
    const fern::Vector2 screen = device.ScreenSize();
    const int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);
    if (h > 0 && w * 3 == h * 4) engine().log.Info("w: " + std::to_string(w) + ", h: " + std::to_string(h));
    if (auto r = QualityResolution(w, h, memory, minAndroidMemorySize)) Apply(engine(), *r);
}

void MobileQualitySettings::Register(fern::TypeRegistry& types) {
    types.Register<MobileQualitySettings>("MobileQualitySettings")
        .Field("minAndroidMemorySize", &MobileQualitySettings::minAndroidMemorySize)
        .Field("setResolution", &MobileQualitySettings::setResolution);
}

// ---- notch ----

void Notch::OnEnable() {
    fern::IDeviceInfo& device = *engine().services.deviceInfo;
    // A safe area as tall as the screen means there is nothing to avoid. With a screen height of
    // 2400 and a safe height of 2300, the code goes on and moves the object.
    if (device.SafeArea().height >= device.ScreenSize().y) return;
    fern::RectTransform* rt = rectTransform ? rectTransform.get() : GetComponent<fern::RectTransform>();
    if (rt) {
        // The position is assigned, not added, so enabling the object again does not shift it
        // further.
        rt->anchoredPosition.y = posIfNotchDetected;
    } else {
        transform()->localPosition.Set(&fern::Vector3::y, posIfNotchDetected);
    }
}

void Notch::Register(fern::TypeRegistry& types) {
    types.Register<Notch>("Notch")
        .Field("posIfNotchDetected", &Notch::posIfNotchDetected)
        .Field("rectTransform", &Notch::rectTransform);
}

// ---- the rating prompt ----

thread_local bool Rate::showedAtThisRun = false;

Rate::~Rate() {
    // The connected callback captures this, so it must be gone before the object is. Zero means
    // OnDisable has already disconnected it.
    if (mapState_ != 0) LevelManager::OnMapState.Disconnect(mapState_);
}

void Rate::Awake() {
    androidPackage = std::string(kApplicationIdentifier);
}

void Rate::OnEnable() {
    mapState_ = LevelManager::OnMapState.Connect([this] { OnMapState(); });
}

void Rate::OnDisable() {
    LevelManager::OnMapState.Disconnect(mapState_);
    mapState_ = 0;
}

void Rate::Send(const char* what) {
    engine().services.analytics->CustomEvent("Rate", fern::AnalyticsParams({{"rateWindow", what}}));
}

void Rate::OnMapState() {
    fern::PlayerPrefs& prefs = engine().prefs;
    // The prompt needs all of these: enough time since start, not yet shown in this run, fewer
    // than maxShowCount showings over all runs, no rating recorded, and a window to show. For the
    // rating, the key's presence counts, not its value.
    if (engine().time.realtimeSinceStartup < minimumTimeFromStart || showedAtThisRun ||
        prefs.GetInt(kShowCountKey) >= maxShowCount || prefs.HasKey(kRatedKey) || !rateWindow)
        return;
    rateWindow->SetActive(true);
    Send("showRate");
    showedAtThisRun = true;
    prefs.SetInt(kShowCountKey, prefs.GetInt(kShowCountKey) + 1);
    // Saved at once, so the count survives if the game is closed while the prompt is open. A
    // failed save is only logged.
    if (auto saved = prefs.Save(); !saved.ok()) engine().log.Error(saved.error().message);
}

void Rate::Hide() {
    if (!rateWindow) return;
    // The popup closes with its own animation when it has one.
    if (auto* menu = rateWindow->GetComponent<AnimationManager>(); menu && rateWindow->activeInHierarchy())
        menu->CloseMenu();
    else
        rateWindow->SetActive(false);
}

void Rate::RateGame() {
    // Recorded and saved before the store opens, because the player leaves the game there and may
    // not come back to it. The prompt therefore stays away even if the page fails to open.
    engine().prefs.SetInt(kRatedKey, 1);
    if (auto saved = engine().prefs.Save(); !saved.ok()) engine().log.Error(saved.error().message);
    Hide();
    if (auto opened = engine().services.urlOpener->Open(std::string(kStorePagePrefix) + androidPackage); !opened.ok())
        engine().log.Warning("store page not opened: " + opened.error().message);
    Send("confirmRate");
}

// Records no rating, so the prompt may return in a later run until maxShowCount is reached.
void Rate::Cancel() {
    Hide();
    Send("cancelRate");
}

void Rate::Register(fern::TypeRegistry& types) {
    types.Register<Rate>("Rate")
        .Field("rateWindow", &Rate::rateWindow)
        .Field("minimumTimeFromStart", &Rate::minimumTimeFromStart)
        .Field("maxShowCount", &Rate::maxShowCount)
        .Method("RateGame", &Rate::RateGame)
        .Method("Cancel", &Rate::Cancel);
}

void RegisterDeviceTypes(fern::TypeRegistry& types) {
    MobileQualitySettings::Register(types);
    Notch::Register(types);
    Rate::Register(types);
}

}  // namespace fizz
