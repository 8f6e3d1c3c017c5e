#include "app/sim/Scenario.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "app/sim/Recording.h"
#include "app/sim/Steps.h"
#include "engine/services/HouseVideo.h"
#include "engine/io/DateTime.h"

namespace fizz::sim {

namespace {

using Json = nlohmann::json;

constexpr const char* kKeys[] = {"start", "store", "level", "levelText", "levelNumber", "seed",
                                 "pieces", "moves", "steps", "videos", "settingsUrl", "clock", "recorded"};

// One line of `fernfizz-sim play` output: it replays as its level, seed and chains.
bool IsPlayLine(const Json& doc) {
    return doc.is_object() && doc.contains("chains") && doc.contains("bot") && doc.contains("result");
}

Json FromPlayLine(const Json& play) {
    Json s = Json::object();
    for (const char* key : {"seed", "level", "levelNumber"})
        if (play.contains(key)) s[key] = play[key];
    s["moves"] = play["chains"];
    return s;
}

// Several lines of play output: the one to replay must be chosen.
std::size_t PlayLines(const std::string& text) {
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (!IsPlayLine(Json::parse(line, nullptr, false))) return 0;
        ++n;
    }
    return n;
}

fern::Result<std::string> ReadLevelFile(const std::string& path, const std::filesystem::path& baseDir) {
    std::filesystem::path file(path);
    std::error_code ec;
    if (file.is_relative() && !std::filesystem::is_regular_file(file, ec) && !baseDir.empty())
        file = baseDir / file;
    std::ifstream in(file, std::ios::binary);
    if (!in) return fern::Error{"\"level\": cannot read the level file '" + path + "'"};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number of a level file named by its number ("Levels/7.txt" is level 7), else 1.
int NumberOfFile(const std::string& path) {
    const std::string stem = std::filesystem::path(path).stem().string();
    const bool digits = !stem.empty() && stem.size() < 6 && std::all_of(stem.begin(), stem.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    return digits ? std::max(1, std::stoi(stem)) : 1;
}

fern::Result<std::vector<Cell>> ReadChain(const Json& chain, std::size_t index) {
    const std::string where = "\"moves\"[" + std::to_string(index) + "]";
    auto cells = ReadCells(chain);
    if (!cells.ok()) return fern::Error{where + cells.error().message};
    return cells;
}

fern::Result<void> ReadLevel(const Json& doc, const std::filesystem::path& baseDir, Scenario& s) {
    const bool hasFile = doc.contains("level"), hasText = doc.contains("levelText");
    if (hasFile && hasText)
        return fern::Error{"give exactly one of \"level\" and \"levelText\" (or neither, with \"start\": \"app\")"};
    if (!hasFile && !hasText) {
        if (s.start == Scenario::Start::Level) return fern::Error{"give exactly one of \"level\" and \"levelText\""};
        if (doc.contains("levelNumber")) return fern::Error{"\"levelNumber\" needs \"level\" or \"levelText\""};
        return fern::Ok();
    }
    if (hasFile) {
        if (!doc["level"].is_string()) return fern::Error{"\"level\": expected the path of a level file"};
        s.levelSource = doc["level"].get<std::string>();
        auto text = ReadLevelFile(s.levelSource, baseDir);
        if (!text.ok()) return text.error();
        s.levelText = *text;
        s.levelNumber = NumberOfFile(s.levelSource);
    } else {
        if (!doc["levelText"].is_string()) return fern::Error{"\"levelText\": expected the text of a level"};
        s.levelSource = "levelText";
        s.levelText = doc["levelText"].get<std::string>();
    }
    if (doc.contains("levelNumber")) {
        const Json& n = doc["levelNumber"];
        if (!n.is_number_integer() || n.get<long long>() < 1 || n.get<long long>() > 99999)
            return fern::Error{"\"levelNumber\": expected a whole number from 1 to 99999"};
        s.levelNumber = n.get<int>();
    }
    return fern::Ok();
}

fern::Result<void> ReadStore(const Json& store, Scenario& s) {
    if (!store.is_object()) return fern::Error{"\"store\": expected an object of preference keys and values"};
    for (const auto& [key, value] : store.items()) {
        const bool integer = value.is_number_integer() && value.get<long long>() >= INT32_MIN &&
                             value.get<long long>() <= INT32_MAX;
        if (!integer && !value.is_number_float() && !value.is_string())
            return fern::Error{"\"store\".\"" + key + "\": a value is a whole number, a number or a text"};
        s.store.emplace_back(key, value);
    }
    return fern::Ok();
}

fern::Result<void> ReadSteps(const Json& steps, Scenario& s) {
    if (!steps.is_array()) return fern::Error{"\"steps\": expected a list of steps"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string where = "\"steps\"[" + std::to_string(i) + "]";
        const Json& step = steps[i];
        if (!step.is_object() || step.size() != 1)
            return fern::Error{where + ": a step is an object with one key, the step's kind (" + StepKindNames() + ")"};
        const auto first = step.begin();
        const std::string kind = first.key();
        const Json& value = first.value();
        const StepKind* k = FindStepKind(kind);
        if (!k) return fern::Error{where + ": unknown step \"" + kind + "\" (the kinds: " + StepKindNames() + ")"};
        if (auto r = k->check(value); !r.ok()) return fern::Error{where + " \"" + kind + "\": " + r.error().message};
        s.steps.push_back({kind, value});
    }
    return fern::Ok();
}

// "finish", "skip", "fail" or "none" for every video, or an object of them by placement name.
fern::Result<void> ReadVideos(const Json& v, Scenario& s) {
    const std::string expected = "expected \"finish\", \"skip\", \"fail\" or \"none\"";
    auto one = [&](const Json& x, const std::string& where) -> fern::Result<fern::HouseVideoScript> {
        const auto script = x.is_string() ? fern::ReadHouseVideoScript(x.get<std::string>()) : std::nullopt;
        if (!script) return fern::Error{where + ": " + expected};
        return *script;
    };
    if (!v.is_object()) {
        auto all = one(v, "\"videos\"");
        if (!all.ok()) return fern::Error{all.error().message + ", or an object of them by placement"};
        s.videos = *all;
        return fern::Ok();
    }
    s.videos = fern::HouseVideoScript::None;
    for (const auto& [placement, value] : v.items()) {
        auto script = one(value, "\"videos\".\"" + placement + "\"");
        if (!script.ok()) return script.error();
        s.videoPlacements[placement] = *script;
    }
    return fern::Ok();
}

}  // namespace

fern::Result<std::vector<Cell>> ReadCells(const nlohmann::json& chain) {
    if (!chain.is_array()) return fern::Error{": a chain is a list of [col, row] cells"};
    std::vector<Cell> cells;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        auto cell = ReadCell(chain[k]);
        if (!cell.ok()) return fern::Error{"[" + std::to_string(k) + "]" + cell.error().message};
        cells.push_back(*cell);
    }
    return cells;
}

fern::Result<Cell> ReadCell(const nlohmann::json& c) {
    if (!c.is_array() || c.size() != 2 || !c[0].is_number_integer() || !c[1].is_number_integer())
        return fern::Error{": a cell is [col, row], two whole numbers"};
    return Cell{c[0].get<int>(), c[1].get<int>()};
}

fern::Result<Scenario> ParseScenario(const std::string& json, const std::filesystem::path& baseDir) {
    Json doc = Json::parse(json, nullptr, false);
    // A recording whose game was killed while it wrote a step ends with that step cut short.
    if (doc.is_discarded()) doc = Json::parse(RecoverRecording(json), nullptr, false);
    if (doc.is_discarded()) {
        if (const std::size_t plays = PlayLines(json); plays > 1)
            return fern::Error{"holds " + std::to_string(plays) + " plays of fernfizz-sim play; keep the one line to replay"};
        return fern::Error{"not valid JSON"};
    }
    if (!doc.is_object()) return fern::Error{"a scenario is a JSON object"};
    if (IsPlayLine(doc)) doc = FromPlayLine(doc);
    for (const auto& [key, value] : doc.items())
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
            return fern::Error{"unknown key \"" + key + "\""};

    Scenario s;
    if (doc.contains("start")) {
        const Json& start = doc["start"];
        if (start == "level")
            s.start = Scenario::Start::Level;
        else if (start == "app")
            s.start = Scenario::Start::App;
        else
            return fern::Error{"\"start\": expected \"level\" or \"app\""};
    }
    if (auto r = ReadLevel(doc, baseDir, s); !r.ok()) return r.error();

    if (!doc.contains("seed")) return fern::Error{"\"seed\" is missing"};
    if (!doc["seed"].is_number_unsigned())
        return fern::Error{"\"seed\": expected a whole number of 0 or more"};
    s.seed = doc["seed"].get<std::uint64_t>();

    if (doc.contains("store"))
        if (auto r = ReadStore(doc["store"], s); !r.ok()) return r.error();
    if (doc.contains("videos"))
        if (auto r = ReadVideos(doc["videos"], s); !r.ok()) return r.error();
    if (doc.contains("settingsUrl")) {
        if (!doc["settingsUrl"].is_string()) return fern::Error{"\"settingsUrl\": expected the address of the settings file"};
        s.settingsUrl = doc["settingsUrl"].get<std::string>();
    }
    if (doc.contains("clock")) {
        if (!doc["clock"].is_string() || !fern::DateTime::ParseLocalText(doc["clock"].get<std::string>()).ok())
            return fern::Error{"\"clock\": expected a date and time, \"YYYY-MM-DD HH:MM:SS\""};
        s.clock = doc["clock"].get<std::string>();
    }

    if (doc.contains("pieces")) {
        const Json& rows = doc["pieces"];
        if (!rows.is_array()) return fern::Error{"\"pieces\": expected a list of rows (strings)"};
        std::vector<std::string> out;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (!rows[r].is_string())
                return fern::Error{"\"pieces\"[" + std::to_string(r) + "]: a row is a string of tokens"};
            out.push_back(rows[r].get<std::string>());
        }
        s.pieces = std::move(out);
    }

    const bool hasMoves = doc.contains("moves"), hasSteps = doc.contains("steps");
    if (hasMoves && hasSteps) return fern::Error{"give \"moves\" or \"steps\", not both"};
    if (!hasMoves && !hasSteps) return fern::Error{"\"moves\" is missing (or give \"steps\")"};
    if (hasSteps) {
        s.scripted = true;
        if (auto r = ReadSteps(doc["steps"], s); !r.ok()) return r.error();
        return s;
    }
    if (!doc["moves"].is_array()) return fern::Error{"\"moves\": expected a list of chains"};
    for (std::size_t i = 0; i < doc["moves"].size(); ++i) {
        auto chain = ReadChain(doc["moves"][i], i);
        if (!chain.ok()) return chain.error();
        s.moves.push_back(std::move(*chain));
    }
    return s;
}

std::string CellText(Cell cell) {
    std::string out = "[";  // appended: GCC 12 misreads "[" + std::to_string(...) as an overflow
    out += std::to_string(cell.first);
    out += ", ";
    out += std::to_string(cell.second);
    out += "]";
    return out;
}

std::string DescribeStep(std::size_t index, const Step& step) {
    nlohmann::json shown = nlohmann::json::object();
    shown[step.kind] = step.value;
    return "step " + std::to_string(index) + " " + shown.dump();
}

}  // namespace fizz::sim
