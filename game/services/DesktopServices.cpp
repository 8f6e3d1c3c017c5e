/*
 * Fills five of the engine's service slots with desktop implementations and works out the
 * machine's memory size. InstallDesktopServices builds one service per slot. DesktopDeviceInfo
 * reads /proc/meminfo once, in its constructor and through MemTotalMB, but takes the window's size
 * from the engine's screen at each call, so that follows a resize.
 */
#include "game/services/DesktopServices.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>
#include <sstream>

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
    engine.services.urlOpener = std::make_unique<fern::DesktopUrlOpener>();
    engine.services.deviceInfo = std::make_unique<DesktopDeviceInfo>(engine.graphics.screen);
}

std::optional<int> MemTotalMB(std::string_view meminfo) {
    constexpr std::string_view kKey = "MemTotal:";
    for (std::size_t at = 0; at < meminfo.size();) {
        // find gives npos when the last line has no newline; min turns that into the end of the
        // text, so that line is still read.
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        long long kb = 0;
        const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), kb);
        // The number must be above 0 and followed by exactly " kB": "MemTotal:   16384 kB" gives
        // 16, while "16384" alone or "16384 MB" gives nothing.
        if (ec != std::errc() || kb <= 0 || std::string_view(rest, line.data() + line.size()) != " kB")
            return std::nullopt;
        // The cap keeps the result inside an int.
        return static_cast<int>(std::min<long long>(kb / 1024, 1 << 30));
    }
    return std::nullopt;
}

DesktopDeviceInfo::DesktopDeviceInfo(const fern::Screen& screen) : screen_(screen) {
    std::ifstream in("/proc/meminfo");
    std::ostringstream text;
    text << in.rdbuf();
    if (auto mb = MemTotalMB(text.str())) memoryMB_ = *mb;
}

fern::Vector2 DesktopDeviceInfo::ScreenSize() {
    return {static_cast<float>(screen_.width), static_cast<float>(screen_.height)};
}

fern::Rect DesktopDeviceInfo::SafeArea() {
    return {0, 0, static_cast<float>(screen_.width), static_cast<float>(screen_.height)};
}

}  // namespace fizz
