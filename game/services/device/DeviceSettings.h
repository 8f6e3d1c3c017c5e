// DeviceSettings: small start-up and screen adaptations — the frame rate, a lower rendering
// resolution on large phone screens, a quality level chosen by the device's memory, a top
// panel moved below a screen notch, and the prompt on the map that asks for a rating.
// Not here: the device facts themselves (the engine's device-info service).
// Depends on: the engine, game/board (the map-state event).
#pragma once

#include <optional>
#include <string>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"

namespace fizz {

/// A size to draw at, in pixels.
struct RenderingResolution {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const RenderingResolution&) const = default;
};

/// The rendering resolution of the screen, chosen once per run from the screen's size.
class ScreenResolution {
public:
    static thread_local bool isDeviceSupported;  ///< true at start; false once no size fits
    static thread_local std::optional<RenderingResolution> resolutionToSet;

    /// The table: a 16:9 screen above 1080x1920 draws at 1080x1920, 1080x1920 at 720x1280,
    /// 720x1280 at 540x960; 1080x2220 and 1440x2960 (ratio 2.06) at 720x1480; others: none.
    static std::optional<RenderingResolution> Choose(int width, int height);
    /// Applies resolutionToSet, or the one chosen from the device's screen size; with none
    /// the screen keeps its size and is never looked at again in the run.
    static void SetScreenResolution(fern::Engine& engine);
    /// A new run (tests and the playtester run several on one thread).
    static void Reset();
};

/// Start-up of the screen: the frame rate and vertical sync, then the resolution.
struct ScreenSettings {
    static void SetFrameRateAndSleep(fern::Engine& engine);
};

/// The quality level by the device's memory; with setResolution, a lower resolution for some
/// landscape screens.
class MobileQualitySettings : public fern::Cloneable<MobileQualitySettings> {
public:
    static thread_local bool isHighQuality;
    int minAndroidMemorySize = 1536;  ///< MB
    bool setResolution = false;
    std::string lowAndroid = "LowAndroid";
    std::string highAndroid = "HighAndroid";
    std::string lowIos = "LowIos";
    std::string highIos = "HighIos";

    /// The landscape table: 16:9 and 4:3 screens by memory; none for other sizes.
    static std::optional<RenderingResolution> QualityResolution(int width, int height, int memoryMB,
                                                                int minMemoryMB);
    /// The quality level's name for this much memory.
    std::string QualityName(int memoryMB) const;

    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;
};

/// Moves its object below a notch: with a safe area shorter than the screen, its local y
/// (the anchored y of an interface object) becomes posIfNotchDetected.
class Notch : public fern::Cloneable<Notch> {
public:
    float posIfNotchDetected = 0;
    fern::Ref<fern::RectTransform> rectTransform;  ///< its own when not set

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
};

/// The rating prompt: shown on entering the map after minimumTimeFromStart seconds of the run,
/// once per run, at most maxShowCount times in all, and never after the player went to rate.
class Rate : public fern::Cloneable<Rate> {
public:
    static thread_local bool showedAtThisRun;
    static constexpr const char* kShowCountKey = "rate_ShowCount";
    static constexpr const char* kRatedKey = "Rated";

    Rate() = default;
    Rate(const Rate& o) : Cloneable(o), rateWindow(o.rateWindow), androidPackage(o.androidPackage),
        minimumTimeFromStart(o.minimumTimeFromStart), maxShowCount(o.maxShowCount) {}
    ~Rate() override;

    fern::Ref<fern::GameObject> rateWindow;
    std::string androidPackage;  ///< this app's identifier, read on creation
    float minimumTimeFromStart = 300;
    int maxShowCount = 6;

    /// The map-state handler: shows the prompt when every condition holds.
    void OnMapState();
    /// The rate button: "Rated" = 1, the prompt closes and the store page opens.
    void RateGame();
    /// The cancel button: the prompt closes.
    void Cancel();

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Hide();
    void Send(const char* what);
    fern::SignalToken mapState_ = 0;
};

}  // namespace fizz
