// DesktopServices: the platform services of the desktop program. Analytics events go as JSON
// lines to analytics.jsonl in the player's data folder; videos are the house videos played in the
// game window; purchases go through the desktop store and its dialog; store pages and web pages
// open through the system's opener (never a shell), and the device facts are the window's and the
// machine's; the other slots keep what the engine holds (test fakes unless the program installs
// its own).
// Not here: the services' interfaces and implementations (the engine's services module).
// Depends on: the engine.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/engine/Engine.h"
#include "engine/services/HouseVideo.h"

namespace fizz {

/// File name of the desktop analytics log inside the data folder.
inline constexpr const char* kAnalyticsFileName = "analytics.jsonl";
/// The house video's look.
inline constexpr const char* kHouseVideoPrefab = "Prefabs/Services/HouseVideo";

/// The house-video settings of the game: its prefab, ready a second after start.
fern::HouseVideoSettings GameHouseVideo();

/// Puts the desktop implementations into `engine`'s service slots. Call once at start-up,
/// before the game scene loads; `dataDir` is the folder of the preference store. With
/// `storeFails` every purchase is declined.
void InstallDesktopServices(fern::Engine& engine, const std::filesystem::path& dataDir,
                            fern::HouseVideoSettings videos = GameHouseVideo(), bool storeFails = false);

/// The installed memory in megabytes from the text of /proc/meminfo (its MemTotal line);
/// nothing when the line is missing or malformed.
std::optional<int> MemTotalMB(std::string_view meminfo);

/// Device facts of a desktop: the window's drawable size, no notch (the safe area is the whole
/// window), the machine's memory from /proc/meminfo (4096 MB when it cannot be read).
class DesktopDeviceInfo final : public fern::IDeviceInfo {
public:
    /// `screen` is the engine's, kept up to date by the window backend; it must outlive this object.
    explicit DesktopDeviceInfo(const fern::Screen& screen);
    fern::Vector2 ScreenSize() override;
    fern::Rect SafeArea() override;
    int SystemMemoryMB() override { return memoryMB_; }
    float Dpi() override { return 96 * screen_.dpiScale; }

private:
    const fern::Screen& screen_;
    int memoryMB_ = 4096;
};

}  // namespace fizz
