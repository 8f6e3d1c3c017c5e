// DesktopServices: the platform services of the desktop program. Analytics events go as JSON
// lines to analytics.jsonl in the player's data folder; videos are the house videos played in the
// game window; purchases go through the desktop store and its dialog; the
// other slots keep what the engine holds (test fakes unless the program installs
// its own).
// Not here: the services' interfaces and implementations (the engine's services module).
// Depends on: the engine.
#pragma once

#include <filesystem>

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

}  // namespace fizz
