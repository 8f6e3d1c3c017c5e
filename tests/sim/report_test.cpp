// fernfizz-sim report: the per-level table of a small fixed set of plays, several inputs merged,
// and lines that are not plays refused with their place.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/Report.h"

using namespace fizz;

namespace {

// Level 2: wins with 3, 5 and 1 moves left (scores 1000, 2000, 3000) and a loss (500); level 1:
// one loss.
const std::string kPlays =
    R"({"bot":"greedy","levelNumber":2,"result":"Win","left":3,"score":1000,"stars":1}
{"bot":"random","levelNumber":1,"result":"GameOver","left":0,"score":200,"stars":0}
{"bot":"greedy","levelNumber":2,"result":"Win","left":5,"score":2000,"stars":2}
)";
// The blank line in the middle is deliberate input: it must be skipped, neither refused nor
// counted as a play.
const std::string kMorePlays =
    R"({"bot":"greedy","levelNumber":2,"result":"GameOver","left":0,"score":500,"stars":0}

{"bot":"greedy","levelNumber":2,"result":"Win","left":1,"score":3000,"stars":3}
)";

}  // namespace

// Greedy's win rate of 75.0 less the target of 94.1 gives -19.1, which is beyond 15 points and so
// lists level 2 as outside. With four scores the 10th, 50th and 90th percentiles take ranks 1, 2
// and 4: 500, 1000 and 3000. Random has no win to take a median from, and its "left" column shows
// 0.
TEST(Report, SmallFixedInputGivesTheExpectedTable) {
    auto rows = sim::Summarize({kPlays, kMorePlays}, {"a.jsonl", "b.jsonl"});
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    // 3 of 4: Wilson's interval 30.1 to 95.4; median of 1, 3, 5 left; nearest-rank percentiles
    // of 500, 1000, 2000, 3000. The target line is at 94.1 on level 2.
    EXPECT_EQ(sim::ReportTable(*rows),
              "bot        level  plays   win%  95% interval  left    0*    1*    2*    3*  score10  score50  "
              "score90  target    off\n"
              "greedy         2      4   75.0  30.1 -  95.4     3    25    25    25    25      500     1000     "
              "3000    94.1  -19.1\n"
              "random         1      1    0.0   0.0 -  79.3     0   100     0     0     0      200      200      "
              "200    95.0  -95.0\n"
              "greedy: 0 of 1 levels within 15 points of the target line; outside: 2\n"
              "random: 0 of 1 levels within 15 points of the target line; outside: 1\n");
    // Cuts off the header line and compares the rows alone. The CSV gives rates as fractions with
    // four decimals, so 75.0 in the table is 0.7500 here.
    EXPECT_EQ(sim::ReportCsv(*rows).substr(sim::ReportCsv(*rows).find('\n') + 1),
              "greedy,2,4,3,0.7500,0.3006,0.9544,3,0.2500,0.2500,0.2500,0.2500,500,1000,3000,0.9407\n"
              "random,1,1,0,0.0000,0.0000,0.7935,0,1.0000,0.0000,0.0000,0.0000,200,200,200,0.9500\n");
}

TEST(Report, InputsMergeAsIfTheirLinesWereOne) {
    auto split = sim::Summarize({kPlays, kMorePlays}, {"a", "b"});
    // Joined in the opposite order, so greedy's scores arrive as 500, 3000, 1000, 2000 instead of
    // 1000, 2000, 500, 3000; medians and percentiles must not depend on arrival order. Both texts
    // end in a newline, which keeps their lines apart.
    auto joined = sim::Summarize({kMorePlays + kPlays}, {"ab"});
    ASSERT_TRUE(split.ok() && joined.ok());
    EXPECT_EQ(sim::ReportTable(*split), sim::ReportTable(*joined));
    EXPECT_EQ(sim::ReportSvg(*split), sim::ReportSvg(*joined));
}

TEST(Report, PlotDrawsTheBandAndOneLinePerBot) {
    auto rows = sim::Summarize({kPlays + kMorePlays}, {"a"});
    ASSERT_TRUE(rows.ok());
    const std::string svg = sim::ReportSvg(*rows);
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    auto count = [&svg](const std::string& what) {
        std::size_t n = 0;
        for (auto at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1))
            ++n;
        return n;
    };
    // Each bot has plays on a single level here, and a polyline is still expected for it.
    EXPECT_EQ(count("<polyline"), 2u) << "a line for each bot";
    EXPECT_EQ(count("<polygon"), 3u) << "the target band and each bot's interval";
    EXPECT_EQ(count("<circle"), 2u) << "a mark per bot and level";
    EXPECT_NE(svg.find(">greedy</text>"), std::string::npos);
    EXPECT_NE(svg.find(">random</text>"), std::string::npos);
}

TEST(Report, LinesThatAreNotPlaysAreRefusedWithTheirPlace) {
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"{\"bot\":\"greedy\"\n", "x.jsonl:1: not a line of JSON"},
        {kPlays + "[1, 2]\n", "x.jsonl:4: not a line of JSON"},
        {R"({"bot":"greedy","levelNumber":2,"result":"Win","left":3,"score":1000})", "x.jsonl:1: no \"stars\" in the line"},
        {R"({"bot":"greedy","levelNumber":"2","result":"Win","left":3,"score":1,"stars":1})",
         "x.jsonl:1: a value of the wrong kind"},
    };
    for (const Case& c : cases) {
        // The name is only a label for messages; the text itself is passed in.
        auto rows = sim::Summarize({c.text}, {"x.jsonl"});
        ASSERT_FALSE(rows.ok()) << c.text;
        // The whole message is compared, so a change of wording or of the "name:line:" prefix
        // fails here.
        EXPECT_EQ(rows.error().message, c.error);
    }
}
