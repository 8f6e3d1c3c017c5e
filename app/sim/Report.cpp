/*
 * Turns lines of JSON, one per played game, into win-rate statistics and writes them as a text
 * table, CSV or an SVG chart. ReportMain gathers the texts, Summarize checks and groups them into
 * one row per bot and level, and the three Report functions each render those same rows without
 * changing them. The rows come sorted by bot and then level, and the chart relies on the levels of
 * a bot ascending. The table and the chart both measure against TargetWinRate and kTargetBand.
 */
#include "app/sim/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace fizz::sim {

namespace {

// Running totals for one bot on one level. Each play adds a score, so the size of scores is the
// number of plays, while leftOnWin grows with wins alone.
struct Plays {
    int wins = 0;
    std::vector<int> leftOnWin, scores;
    int stars[4] = {};
};

// Nearest rank: the smallest value with at least p % of the values at or below it.
int Percentile(std::vector<int> values, double p) {
    // A bot that never won a level has no leftOnWin values, so its median is reported as 0.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // With four values, p = 50 gives rank 2, p = 10 gives ceil(0.4) = 1 and p = 90 gives ceil(3.6)
    // = 4. Ranks count from 1, hence the clamp to at least 1 and the - 1 for the index.
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// The Wilson score interval at 95 %, which keeps a sensible width even when all or none of the
// plays are won. 5 wins of 10 give about 0.237 to 0.763, and 10 of 10 about 0.722 to 1. n must not
// be 0; Summarize only passes groups that hold a play.
void Wilson(int wins, int n, double& low, double& high) {
    const double z = 1.959964, p = static_cast<double>(wins) / n, z2n = z * z / n;
    const double centre = (p + z2n / 2) / (1 + z2n);
    const double half = z * std::sqrt(p * (1 - p) / n + z2n / (4.0 * n)) / (1 + z2n);
    low = std::max(0.0, centre - half);
    high = std::min(1.0, centre + half);
}

// The result is cut at 255 characters. Text that grows with the data, such as the chart's point
// lists, is therefore joined on outside this function. Strings must be passed as C strings, as
// snprintf takes no std::string.
std::string Format(const char* format, auto... values) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, values...);
    return buf;
}

// Names each bot once, in order of first appearance. This order decides the summary lines of the
// table and the colours and legend of the chart.
std::vector<std::string> Bots(const std::vector<LevelSummary>& rows) {
    std::vector<std::string> bots;
    for (const LevelSummary& r : rows)
        if (std::find(bots.begin(), bots.end(), r.bot) == bots.end()) bots.push_back(r.bot);
    return bots;
}

// Leaves text untouched when the file cannot be opened.
bool ReadFile(const std::string& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool WriteFile(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

// A straight line from 0.95 at level 1 to 0.40 at level 60; level 30 gives 0.95 - 0.55 * 29 / 59,
// about 0.68. It is not clamped, so it goes on falling at the same slope after level 60.
double TargetWinRate(int level) {
    return 0.95 - 0.55 * (level - 1) / 59.0;
}

// All or nothing: the first bad line ends the run with an error naming its source and line number,
// and no rows are returned.
fern::Result<std::vector<LevelSummary>> Summarize(const std::vector<std::string>& texts,
                                                  const std::vector<std::string>& sources) {
    std::map<std::pair<std::string, int>, Plays> groups;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        std::istringstream in(texts[t]);
        std::string line;
        // The number goes up for blank lines too, so it matches what an editor shows.
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            const std::string at = (t < sources.size() ? sources[t] : "input") + ":" + std::to_string(number) + ": ";
            // With exceptions turned off, a line that does not parse comes back as a discarded
            // value.
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.is_object()) return fern::Error{at + "not a line of JSON"};
            // The keys must be checked before the lookups below: on a const JSON object,
            // operator[] with a missing key is undefined behaviour.
            for (const char* key : {"bot", "levelNumber", "result", "left", "score", "stars"})
                if (!j.contains(key)) return fern::Error{at + "no \"" + std::string(key) + "\" in the line"};
            if (!j["bot"].is_string() || !j["levelNumber"].is_number_integer() || !j["result"].is_string() ||
                !j["left"].is_number_integer() || !j["score"].is_number_integer() || !j["stars"].is_number_integer())
                return fern::Error{at + "a value of the wrong kind"};
            // The first line for a pair creates its empty group. The map's key order is what sorts
            // the rows by bot and then level.
            Plays& g = groups[{j["bot"].get<std::string>(), j["levelNumber"].get<int>()}];
            // Any result other than "Win" counts as a play that was not won; its score and stars
            // are still recorded.
            if (j["result"] == "Win") {
                ++g.wins;
                g.leftOnWin.push_back(j["left"].get<int>());
            }
            g.scores.push_back(j["score"].get<int>());
            // The clamp keeps the index inside the four counters, so a value of 5 is counted as 3
            // stars.
            ++g.stars[std::clamp(j["stars"].get<int>(), 0, 3)];
        }
    }
    std::vector<LevelSummary> rows;
    for (const auto& [key, g] : groups) {
        LevelSummary r;
        r.bot = key.first;
        r.level = key.second;
        r.plays = static_cast<int>(g.scores.size());
        r.wins = g.wins;
        // No division by zero here, as a group exists only once a line has been added to it.
        r.winRate = static_cast<double>(g.wins) / r.plays;
        Wilson(g.wins, r.plays, r.low, r.high);
        r.medianLeftOnWin = Percentile(g.leftOnWin, 50);
        for (int s = 0; s < 4; ++s)
            r.starShare[s] = static_cast<double>(g.stars[s]) / r.plays;
        r.scoreP10 = Percentile(g.scores, 10);
        r.scoreP50 = Percentile(g.scores, 50);
        r.scoreP90 = Percentile(g.scores, 90);
        rows.push_back(r);
    }
    return rows;
}

std::string ReportTable(const std::vector<LevelSummary>& rows) {
    std::string out = Format("%-10s %5s %6s %6s %13s %5s %5s %5s %5s %5s %8s %8s %8s %7s %6s\n", "bot", "level",
                             "plays", "win%", "95% interval", "left", "0*", "1*", "2*", "3*", "score10", "score50",
                             "score90", "target", "off");
    // The last column is the distance from the target in points: a 60 % win rate at level 60,
    // where the target is 40 %, shows +20.0.
    for (const LevelSummary& r : rows)
        out += Format("%-10s %5d %6d %6.1f %5.1f - %5.1f %5d %5.0f %5.0f %5.0f %5.0f %8d %8d %8d %7.1f %+6.1f\n",
                      r.bot.c_str(), r.level, r.plays, 100 * r.winRate, 100 * r.low, 100 * r.high,
                      r.medianLeftOnWin, 100 * r.starShare[0], 100 * r.starShare[1], 100 * r.starShare[2],
                      100 * r.starShare[3], r.scoreP10, r.scoreP50, r.scoreP90, 100 * TargetWinRate(r.level),
                      100 * (r.winRate - TargetWinRate(r.level)));
    for (const std::string& bot : Bots(rows)) {
        int levels = 0, inBand = 0;
        std::string outside;
        for (const LevelSummary& r : rows) {
            if (r.bot != bot) continue;
            ++levels;
            // The small tolerance keeps a rate lying exactly on the edge of the band inside it
            // despite floating-point rounding.
            if (std::abs(r.winRate - TargetWinRate(r.level)) <= kTargetBand + 1e-9)
                ++inBand;
            else
                outside.append(" ").append(std::to_string(r.level));
        }
        out += Format("%s: %d of %d levels within %.0f points of the target line", bot.c_str(), inBand, levels,
                      100 * kTargetBand);
        out += outside.empty() ? "\n" : "; outside:" + outside + "\n";
    }
    return out;
}

// Rates are written as fractions from 0 to 1 here, where the table shows percentages.
std::string ReportCsv(const std::vector<LevelSummary>& rows) {
    std::string out =
        "bot,level,plays,wins,win_rate,win_low,win_high,median_left_on_win,stars0,stars1,stars2,stars3,"
        "score_p10,score_p50,score_p90,target\n";
    for (const LevelSummary& r : rows)
        out += Format("%s,%d,%d,%d,%.4f,%.4f,%.4f,%d,%.4f,%.4f,%.4f,%.4f,%d,%d,%d,%.4f\n", r.bot.c_str(), r.level,
                      r.plays, r.wins, r.winRate, r.low, r.high, r.medianLeftOnWin, r.starShare[0], r.starShare[1],
                      r.starShare[2], r.starShare[3], r.scoreP10, r.scoreP50, r.scoreP90, TargetWinRate(r.level));
    return out;
}

std::string ReportSvg(const std::vector<LevelSummary>& rows) {
    constexpr double W = 960, H = 540, left = 70, right = 170, top = 50, bottom = 60;
    // The axis reaches at least level 60, so charts of shorter runs share one scale; a higher
    // level stretches it.
    int last = 60;
    for (const LevelSummary& r : rows)
        last = std::max(last, r.level);
    // With last = 60, level 1 lands at x = 70 and level 60 at 790, leaving the right margin for
    // the legend.
    const auto X = [&](double level) { return left + (level - 1) / std::max(1, last - 1) * (W - left - right); };
    // SVG's y axis points down, so the rate is flipped: 1 lands at y = 50, 0.5 at 265 and 0 at
    // 480.
    const auto Y = [&](double rate) { return top + (1 - rate) * (H - top - bottom); };
    std::string s = Format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "font-family=\"sans-serif\" font-size=\"13\">\n",
        W, H, W, H);
    s += Format("<rect width=\"%.0f\" height=\"%.0f\" fill=\"#fffdf6\"/>\n", W, H);
    s += Format("<text x=\"%.0f\" y=\"28\" font-size=\"18\" font-weight=\"bold\">Win rate by level</text>\n", left);
    for (int p = 0; p <= 100; p += 20) {
        s += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", left, Y(p / 100.0),
                    W - right, Y(p / 100.0));
        s += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d %%</text>\n", left - 8, Y(p / 100.0) + 4, p);
    }
    // The first stride of 4 puts the grid lines at 1, 5, 10, 15 and so on.
    for (int l = 1; l <= last; l += (l == 1 ? 4 : 5)) {
        s += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#eee\"/>\n", X(l), top, X(l), H - bottom);
        s += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%d</text>\n", X(l), H - bottom + 18, l);
    }
    s += Format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">level</text>\n", (left + W - right) / 2, H - 18);
    // The target band and its line.
    s += Format("<polygon fill=\"#7bbf6a\" fill-opacity=\"0.18\" points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f %.1f,%.1f\"/>\n",
                X(1), Y(std::min(1.0, TargetWinRate(1) + kTargetBand)), X(last),
                Y(TargetWinRate(last) + kTargetBand), X(last), Y(TargetWinRate(last) - kTargetBand), X(1),
                Y(TargetWinRate(1) - kTargetBand));
    // The target is linear in the level, so two end points describe the line, just as four corners
    // describe the band.
    s += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#4d8a3e\" stroke-dasharray=\"6 4\"/>\n",
                X(1), Y(TargetWinRate(1)), X(last), Y(TargetWinRate(last)));
    const char* colours[] = {"#d9534f", "#3a6fb0", "#e08e0b", "#7a4fa0", "#2a9d8f"};
    const std::vector<std::string> bots = Bots(rows);
    for (std::size_t b = 0; b < bots.size(); ++b) {
        // Colours repeat from the sixth bot on.
        const char* colour = colours[b % std::size(colours)];
        std::string upper, lower, line, dots;
        for (const LevelSummary& r : rows) {
            if (r.bot != bots[b]) continue;
            upper += Format("%.1f,%.1f ", X(r.level), Y(r.high));
            // Prepending reverses the lower edge, so the polygon runs out along the top and back
            // along the bottom: for levels 1 to 3 the points are high 1, 2, 3, then low 3, 2, 1.
            // Appending instead would make the outline cross itself.
            lower = Format("%.1f,%.1f ", X(r.level), Y(r.low)) + lower;
            line += Format("%.1f,%.1f ", X(r.level), Y(r.winRate));
            dots += Format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\"/>\n", X(r.level), Y(r.winRate), colour);
        }
        s += Format("<polygon fill=\"%s\" fill-opacity=\"0.15\" points=\"", colour) + upper + lower + "\"/>\n";
        s += Format("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\" points=\"", colour) + line + "\"/>\n";
        s += dots;
        // Legend entries are 22 apart: the first bot is at y = 70, the second at 92, and the
        // target band's entry follows the last bot.
        const double ly = top + 20 + 22 * static_cast<double>(b);
        s += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"3\"/>\n",
                    W - right + 15, ly, W - right + 40, ly, colour);
        s += Format("<text x=\"%.1f\" y=\"%.1f\">", W - right + 46, ly + 4) + bots[b] + "</text>\n";
    }
    const double ly = top + 20 + 22 * static_cast<double>(bots.size());
    s += Format("<rect x=\"%.1f\" y=\"%.1f\" width=\"25\" height=\"12\" fill=\"#7bbf6a\" fill-opacity=\"0.35\"/>\n",
                W - right + 15, ly - 6);
    s += Format("<text x=\"%.1f\" y=\"%.1f\">target &#177;%.0f</text>\n", W - right + 46, ly + 4, 100 * kTargetBand);
    s += "</svg>\n";
    return s;
}

// Returns 2 for bad arguments or input, 1 when an output file cannot be written and 0 otherwise.
int ReportMain(const std::vector<std::string>& args) {
    std::vector<std::string> files, texts;
    std::string csv, plot;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option given last, without its value, falls through to the usage message. A lone "-"
        // is accepted as a file and means standard input.
        if (args[i] == "--csv" && i + 1 < args.size())
            csv = args[++i];
        else if (args[i] == "--plot" && i + 1 < args.size())
            plot = args[++i];
        else if (!args[i].empty() && (args[i][0] != '-' || args[i] == "-"))
            files.push_back(args[i]);
        else {
            std::fputs("usage: fernfizz-sim report PLAYS.jsonl... [--csv FILE] [--plot FILE.svg]\n", stderr);
            return 2;
        }
    }
    if (files.empty()) files.push_back("-");
    for (const std::string& f : files) {
        std::string text;
        if (f == "-") {
            std::ostringstream s;
            s << std::cin.rdbuf();
            text = s.str();
        } else if (!ReadFile(f, text)) {
            std::fprintf(stderr, "fernfizz-sim report: %s: cannot be read\n", f.c_str());
            return 2;
        }
        texts.push_back(std::move(text));
    }
    // texts and files have the same order and length, which lets Summarize name the right file in
    // an error; standard input appears as "-".
    auto rows = Summarize(texts, files);
    if (!rows.ok()) {
        std::fprintf(stderr, "fernfizz-sim report: %s\n", rows.error().message.c_str());
        return 2;
    }
    // The table is printed first, so it is out even when a file cannot be written. A failed CSV
    // ends the run before the plot is tried.
    std::fputs(ReportTable(*rows).c_str(), stdout);
    if (!csv.empty() && !WriteFile(csv, ReportCsv(*rows))) {
        std::fprintf(stderr, "fernfizz-sim report: %s: cannot be written\n", csv.c_str());
        return 1;
    }
    if (!plot.empty() && !WriteFile(plot, ReportSvg(*rows))) {
        std::fprintf(stderr, "fernfizz-sim report: %s: cannot be written\n", plot.c_str());
        return 1;
    }
    return 0;
}

}  // namespace fizz::sim
