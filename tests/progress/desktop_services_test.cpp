/*
 * Sends two events through the desktop analytics service and parses the file it writes, one JSON
 * object a line.
 */
#include <fstream>
#include <nlohmann/json.hpp>

#include "ProgressFixture.h"
#include "game/services/DesktopServices.h"

namespace fizz::testing {
namespace {

TEST_F(ProgressTest, DesktopAnalyticsAppendJsonLinesInTheDataFolder) {
    TempDir dir;
    InstallDesktopServices(engine(), dir.path / "data");
    engine().services.analytics->CustomEvent("OnWin", fern::AnalyticsParams({{"OnWin", 12}}));
    engine().services.analytics->CustomEvent("OnLose", fern::AnalyticsParams({{"OnLose", 13}}));

    // Read while the service is still installed, so both events must have reached the file by the
    // time CustomEvent returns.
    std::ifstream in(dir.path / "data" / "analytics.jsonl");
    std::string line;
    std::vector<nlohmann::json> events;
    while (std::getline(in, line))
        events.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "OnWin");
    // The number 12 comes back as text.
    EXPECT_EQ(events[0]["params"]["OnWin"], "12");
    EXPECT_EQ(events[1]["event"], "OnLose");
}

}  // namespace
}  // namespace fizz::testing
