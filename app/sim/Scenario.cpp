#include "app/sim/Scenario.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace fizz::sim {

namespace {

using Json = nlohmann::json;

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

fern::Result<std::vector<Cell>> ReadChain(const Json& chain, std::size_t index) {
    const std::string where = "\"moves\"[" + std::to_string(index) + "]";
    if (!chain.is_array()) return fern::Error{where + ": a chain is a list of [col, row] cells"};
    std::vector<Cell> cells;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const Json& c = chain[k];
        if (!c.is_array() || c.size() != 2 || !c[0].is_number_integer() || !c[1].is_number_integer())
            return fern::Error{where + "[" + std::to_string(k) +
                               "]: a cell is [col, row], two whole numbers"};
        cells.emplace_back(c[0].get<int>(), c[1].get<int>());
    }
    return cells;
}

}  // namespace

fern::Result<Scenario> ParseScenario(const std::string& json, const std::filesystem::path& baseDir) {
    const Json doc = Json::parse(json, nullptr, false);
    if (doc.is_discarded()) return fern::Error{"not valid JSON"};
    if (!doc.is_object()) return fern::Error{"a scenario is a JSON object"};
    for (const auto& [key, value] : doc.items())
        if (key != "level" && key != "levelText" && key != "seed" && key != "pieces" && key != "moves")
            return fern::Error{"unknown key \"" + key + "\""};

    Scenario s;
    const bool hasFile = doc.contains("level"), hasText = doc.contains("levelText");
    if (hasFile == hasText) return fern::Error{"give exactly one of \"level\" and \"levelText\""};
    if (hasFile) {
        if (!doc["level"].is_string()) return fern::Error{"\"level\": expected the path of a level file"};
        s.levelSource = doc["level"].get<std::string>();
        auto text = ReadLevelFile(s.levelSource, baseDir);
        if (!text.ok()) return text.error();
        s.levelText = *text;
    } else {
        if (!doc["levelText"].is_string()) return fern::Error{"\"levelText\": expected the text of a level"};
        s.levelSource = "levelText";
        s.levelText = doc["levelText"].get<std::string>();
    }

    if (!doc.contains("seed")) return fern::Error{"\"seed\" is missing"};
    if (!doc["seed"].is_number_unsigned())
        return fern::Error{"\"seed\": expected a whole number of 0 or more"};
    s.seed = doc["seed"].get<std::uint64_t>();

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

    if (!doc.contains("moves")) return fern::Error{"\"moves\" is missing"};
    if (!doc["moves"].is_array()) return fern::Error{"\"moves\": expected a list of chains"};
    for (std::size_t i = 0; i < doc["moves"].size(); ++i) {
        auto chain = ReadChain(doc["moves"][i], i);
        if (!chain.ok()) return chain.error();
        s.moves.push_back(std::move(*chain));
    }
    return s;
}

}  // namespace fizz::sim
