#include "game/services/DesktopServices.h"

#include <memory>

#include "game/services/DesktopPurchases.h"

namespace fizz {

fern::HouseVideoSettings GameHouseVideo() {
    return {.prefab = kHouseVideoPrefab};
}

void InstallDesktopServices(fern::Engine& engine, const std::filesystem::path& dataDir,
                            fern::HouseVideoSettings videos, bool storeFails) {
    engine.services.analytics =
        std::make_unique<fern::JsonLinesAnalytics>(dataDir / kAnalyticsFileName, &engine.log);
    engine.services.videoAds = std::make_unique<fern::HouseVideoAds>(engine, std::move(videos));
    engine.services.purchases = std::make_unique<DesktopPurchases>(engine, storeFails);
}

}  // namespace fizz
