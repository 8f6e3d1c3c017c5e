// Recordings: a game played through the session with the recorder watching replays to the same
// end state; a recording cut off while a step was written replays up to its last whole step;
// one line of `fernfizz-sim play` output replays as its level, seed and chains; the data
// folder keeps the last three recordings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "app/sim/Play.h"
#include "app/sim/Recording.h"
#include "app/sim/Replay.h"
#include "app/sim/Session.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

using namespace fizz;

namespace {

using Json = nlohmann::json;

std::filesystem::path TempDir(const std::string& name) {
    const char* env = std::getenv("FERN_TEST_TMP");
    auto dir = std::filesystem::path(env && *env ? env : "/tmp") / "recordings" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// The longest chain of one colour the board offers, up to eight pieces, as a player finds one.
std::vector<sim::Cell> FindChain(const LevelManager& lm) {
    auto colour = [&](int c, int r) -> int {
        const Square* s = lm.GetSquare(c, r);
        const Item* it = s ? s->item.get() : nullptr;
        return it && it->COLOR < 100 ? it->COLOR : -1;
    };
    std::vector<sim::Cell> best, path;
    std::function<void(int, int)> walk = [&](int c, int r) {
        path.emplace_back(c, r);
        if (path.size() > best.size()) best = path;
        if (path.size() < 8)
            for (int dc = -1; dc <= 1; ++dc)
                for (int dr = -1; dr <= 1; ++dr) {
                    const sim::Cell next{c + dc, r + dr};
                    if (colour(next.first, next.second) != colour(c, r) ||
                        std::find(path.begin(), path.end(), next) != path.end())
                        continue;
                    walk(next.first, next.second);
                }
        path.pop_back();
    };
    for (int c = 0; c < lm.maxCols; ++c)
        for (int r = 0; r < lm.maxRows; ++r)
            if (colour(c, r) >= 0 && best.size() < 8) walk(c, r);
    return best;
}

// A new player's first game, played with the recorder on: level 1 with pause and resume on the
// way, and, when it is won, on into level 2. Returns the end state the session reached.
Json PlayRecorded(const std::filesystem::path& file, std::uint64_t seed) {
    sim::Session live(seed);
    // The promo offer's shop, which opens by itself on a first start, is not what this game is about.
    live.WriteStore({{"PromoOfferFirstTime", 1}});
    auto created = sim::RecordingFile::Create(file, sim::Recorder::StartOf(live.engine(), seed));
    EXPECT_TRUE(created.ok());
    sim::Recorder recorder(live.engine(), std::move(*created));
    live.runner().afterFrame = [&recorder] { recorder.AfterFrame(); };
    EXPECT_TRUE(live.StartApp().ok());
    auto button = [&](const std::string& under, const std::string& op) {
        EXPECT_TRUE(live.Settle());
        auto r = live.PressButton(under, op);
        EXPECT_TRUE(r.ok()) << r.error().message;
    };
    for (int move = 0; move < 30 && !live.LevelEnded(); ++move) {
        EXPECT_TRUE(live.WaitForChain());
        if (live.LevelEnded()) break;
        live.DrawChain(FindChain(live.lm()));
        if (move == 2) {
            button({}, "Pause");
            live.Wait(1.5);
            button("MenuPause", "Play");
            live.Wait(2.5);  // the player looks at the board a while: the hint shows meanwhile
        }
    }
    EXPECT_TRUE(live.Settle());
    if (live.lm().gameStatus() == GameState::Win) {
        button("MenuComplete", "Next");
        button("MenuPlay", "Play");
        for (int move = 0; move < 2; ++move) {
            EXPECT_TRUE(live.WaitForChain());
            live.DrawChain(FindChain(live.lm()));
        }
    }
    EXPECT_TRUE(live.Settle());
    EXPECT_TRUE(live.WaitForRest());
    live.runner().afterFrame = nullptr;
    return Json::parse(live.Describe().dump());
}

Json Replayed(const std::filesystem::path& file) {
    const sim::ReplayOutcome out = sim::ReplayFile(file);
    EXPECT_EQ(out.exitCode, 0) << out.error;
    return out.exitCode == 0 ? Json::parse(out.output) : Json();
}

TEST(Recording, AGameRecordedReplaysToTheSameEndState) {
    const auto file = TempDir("same") / "game.json";
    const Json live = PlayRecorded(file, 11);
    const Json recording = Json::parse(Read(file));
    EXPECT_EQ(recording["start"], "app");
    EXPECT_EQ(recording["seed"], 11);
    std::set<std::string> kinds;
    for (const Json& step : recording["steps"]) kinds.insert(step.begin().key());
    EXPECT_TRUE(kinds.count("chain") && kinds.count("button") && kinds.count("wait")) << recording["steps"].dump();
    EXPECT_EQ(Replayed(file), live);
    EXPECT_GT(live["moveID"].get<int>(), 0);
}

// A brand-new player meets the promo offer's shop 3 s into the first level and closes it: the
// close unloads the shop with the button that was pressed, and the step must still be written.
TEST(Recording, ButtonsThatCloseTheShopAreRecorded) {
    const auto file = TempDir("shop") / "game.json";
    sim::Session live(13);
    auto created = sim::RecordingFile::Create(file, sim::Recorder::StartOf(live.engine(), 13));
    ASSERT_TRUE(created.ok());
    sim::Recorder recorder(live.engine(), std::move(*created));
    live.runner().afterFrame = [&recorder] { recorder.AfterFrame(); };
    ASSERT_TRUE(live.StartApp().ok());
    live.Wait(3.5);
    for (const auto& [under, op] : {std::pair<std::string, std::string>{"", "HideWindow"}, {"Shop", "Close"}}) {
        ASSERT_TRUE(live.Settle());
        auto pressed = live.PressButton(under, op);
        ASSERT_TRUE(pressed.ok()) << op << ": " << pressed.error().message;
    }
    ASSERT_TRUE(live.WaitForChain());
    live.DrawChain(FindChain(live.lm()));
    ASSERT_TRUE(live.Settle());
    ASSERT_TRUE(live.WaitForRest());
    live.runner().afterFrame = nullptr;
    const Json end = Json::parse(live.Describe().dump());
    EXPECT_EQ(end["shop"]["open"], false);
    EXPECT_EQ(end["moveID"], 1);

    std::vector<std::string> buttons;
    const Json recording = Json::parse(Read(file));
    for (const Json& step : recording["steps"])
        if (step.contains("button")) buttons.push_back(step["button"]);
    EXPECT_EQ(buttons, (std::vector<std::string>{"HideWindow", "Close"}));
    EXPECT_EQ(Replayed(file), end);
}

TEST(Recording, ARecordingCutOffWhileAStepWasWrittenReplaysUpToItsLastWholeStep) {
    const auto dir = TempDir("cut");
    const auto file = dir / "game.json";
    PlayRecorded(file, 12);
    const std::string text = Read(file);
    // Killed halfway through writing the last step: no closing line, half a step.
    const std::size_t lastStep = text.rfind("\n,");
    ASSERT_NE(lastStep, std::string::npos);
    const std::size_t end = text.find('\n', lastStep + 1);
    const std::string cut = text.substr(0, lastStep + 1 + (end - lastStep) / 2);
    Write(dir / "cut.json", cut);

    Json whole = Json::parse(text);
    whole["steps"].erase(whole["steps"].size() - 1);
    Write(dir / "expected.json", whole.dump());
    EXPECT_EQ(Replayed(dir / "cut.json"), Replayed(dir / "expected.json"));

    // Killed between two steps: every step is whole, only the closing line is missing.
    Write(dir / "between.json", text.substr(0, lastStep + 1));
    EXPECT_EQ(Replayed(dir / "between.json"), Replayed(dir / "expected.json"));
}

TEST(Recording, OneLineOfPlayOutputReplaysAsItsLevelSeedAndChains) {
    const auto dir = TempDir("play");
    const std::string level = std::string(FIZZ_ASSET_DIR) + "/Levels/2.txt";
    auto line = sim::PlayOnce(Read(level), level, 2, "greedy", 5);
    ASSERT_TRUE(line.ok()) << line.error().message;
    Write(dir / "play.json", line->dump() + "\n");
    const Json replayed = Replayed(dir / "play.json");
    Write(dir / "moves.json", Json{{"seed", 5}, {"level", level}, {"moves", (*line)["chains"]}}.dump());
    EXPECT_EQ(replayed, Replayed(dir / "moves.json"));
    if ((*line)["result"] != "Stuck") {
        EXPECT_EQ(replayed["state"], (*line)["result"]);
    }
    EXPECT_EQ(replayed["Score"], (*line)["score"]);

    Write(dir / "two.json", line->dump() + "\n" + line->dump() + "\n");
    const sim::ReplayOutcome two = sim::ReplayFile(dir / "two.json");
    EXPECT_EQ(two.exitCode, 2);
    EXPECT_NE(two.error.find("holds 2 plays"), std::string::npos) << two.error;
}

TEST(Recording, TheFolderKeepsTheLastThree) {
    const auto dir = TempDir("keep");
    for (const char* name : {"2026-01-01_10-00-00", "2026-01-02_10-00-00", "2026-01-03_10-00-00"}) {
        const auto next = sim::NextRecordingPath(dir, name);
        EXPECT_EQ(next.filename(), std::string(name) + ".json");
        Write(next, "{}");
    }
    const auto fourth = sim::NextRecordingPath(dir, "2026-01-04_10-00-00");
    Write(fourth, "{}");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"2026-01-02_10-00-00.json", "2026-01-03_10-00-00.json",
                                              "2026-01-04_10-00-00.json"}));
    EXPECT_EQ(sim::NextRecordingPath(dir, "2026-01-04_10-00-00").filename(), "2026-01-04_10-00-00-2.json")
        << "two games started in the same second keep both";
}

}  // namespace
