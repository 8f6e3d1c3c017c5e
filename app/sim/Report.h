// Report: `fernfizz-sim report` — reads the lines of `fernfizz-sim play` runs (several runs
// merge by putting their lines together) and sums them up per bot and level: plays, win rate
// with its 95 % interval, median moves or seconds left on a win, star shares and score
// percentiles; as an aligned table, as CSV and as an SVG plot of the difficulty curve against
// the target band.
// Not here: playing (Play).
// Depends on: JSON.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Base.h"

namespace fizz::sim {

/// One bot's results on one level.
struct LevelSummary {
    std::string bot;
    int level = 0;
    int plays = 0;
    int wins = 0;
    double winRate = 0, low = 0, high = 0;  ///< win rate and its 95 % Wilson interval, 0 to 1
    int medianLeftOnWin = 0;                ///< moves or seconds left, over the wins (0 without any)
    double starShare[4] = {};               ///< share of plays ending with 0, 1, 2, 3 stars
    int scoreP10 = 0, scoreP50 = 0, scoreP90 = 0;
};

/// The win rate the level set aims at on `level`: a straight line from 95 % on level 1 to 40 %
/// on level 60, as a share from 0 to 1.
double TargetWinRate(int level);
/// How far a level may lie from the target line, as a share.
constexpr double kTargetBand = 0.15;

/// Sums up play lines, sorted by bot, then level. The error names the bad line as
/// "SOURCE:LINE: problem"; `sources` name the texts for it.
fern::Result<std::vector<LevelSummary>> Summarize(const std::vector<std::string>& texts,
                                                  const std::vector<std::string>& sources);

/// The aligned text table, one row per bot and level, then a line per bot on the target band.
std::string ReportTable(const std::vector<LevelSummary>& rows);
/// The same numbers as CSV with a header line.
std::string ReportCsv(const std::vector<LevelSummary>& rows);
/// The difficulty curve: win rate by level per bot with its interval as a band, the target
/// line and band drawn in.
std::string ReportSvg(const std::vector<LevelSummary>& rows);

/// `fernfizz-sim report ...` from the arguments after "report"; returns the exit status.
int ReportMain(const std::vector<std::string>& args);

}  // namespace fizz::sim
