#include "game/services/DesktopServices.h"

#include <memory>

namespace fizz {

void InstallDesktopServices(fern::Engine& engine, const std::filesystem::path& dataDir) {
    engine.services.analytics =
        std::make_unique<fern::JsonLinesAnalytics>(dataDir / kAnalyticsFileName, &engine.log);
}

}  // namespace fizz
