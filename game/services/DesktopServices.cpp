#include "game/services/DesktopServices.h"

#include <memory>

namespace fizz {

fern::HouseVideoSettings GameHouseVideo() {
    return {.prefab = kHouseVideoPrefab};
}

void InstallDesktopServices(fern::Engine& engine, const std::filesystem::path& dataDir,
                            fern::HouseVideoSettings videos) {
    engine.services.analytics =
        std::make_unique<fern::JsonLinesAnalytics>(dataDir / kAnalyticsFileName, &engine.log);
    engine.services.videoAds = std::make_unique<fern::HouseVideoAds>(engine, std::move(videos));
}

}  // namespace fizz
