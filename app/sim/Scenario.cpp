/*
 * Turns the text of a scenario into a Scenario and stops at the first thing that is wrong.
 * ParseScenario parses the JSON, rewrites a line of play output into scenario form, refuses
 * unknown keys and then hands each group of keys to a helper that checks and stores it. Helpers
 * for nested parts return messages that begin where the caller's prefix ends, so a finished error
 * reads as a path from the key down to the bad part. Order matters in two places: the play line is
 * rewritten before the keys are checked, and "start" is read before the level, since it decides
 * whether a level may be left out.
 */
#include "app/sim/Scenario.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/sim/JsonNumbers.h"
#include "app/sim/Recording.h"
#include "app/sim/Steps.h"
#include "engine/io/Files.h"
#include "engine/services/HouseVideo.h"
#include "engine/io/DateTime.h"

namespace fizz::sim {

namespace {

using Json = nlohmann::json;

// The closed list of top-level keys. A key that ParseScenario reads must also stand here, or a
// document using it is refused as unknown before it is read. "recorded" is let through, but
// ParseScenario stores nothing from it.
constexpr const char* kKeys[] = {"start",       "store",  "level",    "levelText", "levelNumber",
                                 "seed",        "pieces", "moves",    "steps",     "videos",
                                 "settingsUrl", "device", "promoUrl", "clock",     "purchases", "recorded"};

// Whole numbers of pixels or megabytes, above 0 unless `zeroOk`, within what a screen can be.
bool Sizes(const Json& j, std::size_t n, bool zeroOk) {
    // The exact length is settled here, so ReadDevice may index v[0] up to v[n - 1] without a
    // further check.
    if (!j.is_array() || j.size() != n) return false;
    return std::all_of(j.begin(), j.end(), [zeroOk](const Json& v) {
        // The type test comes first, so 1.5 or "100" is refused before a number is taken from it.
        // 0 passes only with `zeroOk`, as the corner of a safe area may be 0 while a screen side
        // may not.
        return v.is_number_integer() && v.get<long long>() >= (zeroOk ? 0 : 1) &&
               v.get<long long>() <= 100000;
    });
}

// Each key is optional: one that is left out stays unset in the result, and Session::SetDevice
// then leaves that fact as it was. An empty object is therefore valid and changes nothing.
fern::Result<DeviceFacts> ReadDevice(const Json& d) {
    if (!d.is_object())
        return fern::Error{"\"device\": expected an object with \"screen\", \"memoryMB\", \"safeArea\""};
    DeviceFacts f;
    for (const auto& [key, v] : d.items()) {
        if (key == "screen") {
            if (!Sizes(v, 2, false))
                return fern::Error{"\"device\".\"screen\": expected [width, height] in pixels"};
            f.screen = fern::Vector2{v[0].get<float>(), v[1].get<float>()};
        } else if (key == "memoryMB") {
            // The upper bound, 1 << 24 = 16777216, lies well within an int, so the get<int> below
            // loses nothing.
            if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 1 << 24)
                return fern::Error{"\"device\".\"memoryMB\": expected a whole number of megabytes"};
            f.memoryMB = v.get<int>();
        } else if (key == "safeArea") {
            if (!Sizes(v, 4, true))
                return fern::Error{"\"device\".\"safeArea\": expected [x, y, width, height] in pixels"};
            f.safeArea =
                fern::Rect{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
        } else {
            return fern::Error{"\"device\": unknown key \"" + key + "\" (screen, memoryMB, safeArea)"};
        }
    }
    return f;
}

// One line of `fernfizz-sim play` output: it replays as its level, seed and chains.
bool IsPlayLine(const Json& doc) {
    // The three keys together tell play output from a scenario. A discarded parse result is not an
    // object and gives false, which PlayLines relies on for lines that are not JSON.
    return doc.is_object() && doc.contains("chains") && doc.contains("bot") && doc.contains("result");
}

// Copies just the keys a replay needs. The rest, such as "bot" and "result", must be dropped,
// because ParseScenario would refuse them as unknown keys. The chains are not checked here; they
// go through ReadChain later like those of a written scenario. Call it only after IsPlayLine,
// which makes sure that "chains" is there.
Json FromPlayLine(const Json& play) {
    Json s = Json::object();
    for (const char* key : {"seed", "level", "levelNumber"})
        if (play.contains(key)) s[key] = play[key];
    s["moves"] = play["chains"];
    return s;
}

// Several lines of play output: the one to replay must be chosen.
std::size_t PlayLines(const std::string& text) {
    // Three plays with blank lines between them give 3. One other line among them, such as a play
    // cut short, makes the whole count 0, and the caller then falls back to its plain message
    // about invalid JSON.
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
    // The working directory wins. Only a relative path without a regular file there is tried under
    // `baseDir`: "Levels/7.txt" with the base "runs" becomes "runs/Levels/7.txt". An absolute path
    // is taken as it stands. Passing `ec` keeps a failing file query from throwing.
    if (file.is_relative() && !std::filesystem::is_regular_file(file, ec) && !baseDir.empty())
        file = baseDir / file;
    fern::FileBytes read = fern::ReadRegularFile(file, fern::kMaxInputFileBytes);
    if (read.status == fern::FileBytes::Status::Read) return std::move(read.bytes);
    std::string message = "\"level\": cannot read the level file '" + fern::Escaped(path) + "'";
    // A refusal carries its own reason, which is added to the message. The message names the path
    // as the scenario wrote it, not the one joined with `baseDir`.
    if (read.status == fern::FileBytes::Status::Refused) message += ": " + fern::Escaped(read.why);
    return fern::Error{std::move(message)};
}

// The number of a level file named by its number ("Levels/7.txt" is level 7), else 1.
int NumberOfFile(const std::string& path) {
    const std::string stem = std::filesystem::path(path).stem().string();
    // Fewer than six digits keeps std::stoi from overflowing and caps the result at 99999, the
    // same limit as "levelNumber". "007.txt" gives 7, "level7.txt" gives 1, and "0.txt" is lifted
    // from 0 to 1.
    const bool digits = !stem.empty() && stem.size() < 6 && std::all_of(stem.begin(), stem.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    return digits ? std::max(1, std::stoi(stem)) : 1;
}

// Puts the chain's place in front of the message from ReadCells, which begins with the cell's
// place: a bad third cell in the fourth chain reads "moves"[3][2]: followed by the problem.
fern::Result<std::vector<Cell>> ReadChain(const Json& chain, std::size_t index) {
    const std::string where = "\"moves\"[" + std::to_string(index) + "]";
    auto cells = ReadCells(chain);
    if (!cells.ok()) return fern::Error{where + cells.error().message};
    return cells;
}

// Needs s.start to be set already. Without a level, Start::Level is an error, while Start::App
// returns with levelSource empty, so that hasLevel() is false. A "levelNumber" on its own is
// refused, as there would be no level for it to number.
fern::Result<void> ReadLevel(const Json& doc, const std::filesystem::path& baseDir, Scenario& s) {
    const bool hasFile = doc.contains("level"), hasText = doc.contains("levelText");
    if (hasFile && hasText)
        return fern::Error{
            "give exactly one of \"level\" and \"levelText\" (or neither, with \"start\": \"app\")"};
    if (!hasFile && !hasText) {
        if (s.start == Scenario::Start::Level)
            return fern::Error{"give exactly one of \"level\" and \"levelText\""};
        if (doc.contains("levelNumber"))
            return fern::Error{"\"levelNumber\" needs \"level\" or \"levelText\""};
        return fern::Ok();
    }
    if (hasFile) {
        if (!doc["level"].is_string()) return fern::Error{"\"level\": expected the path of a level file"};
        s.levelSource = doc["level"].get<std::string>();
        auto text = ReadLevelFile(s.levelSource, baseDir);
        if (!text.ok()) return text.error();
        s.levelText = *text;
        // A first value taken from the file's name. An explicit "levelNumber" further down
        // replaces it, so "Levels/7.txt" with "levelNumber": 12 plays as level 12.
        s.levelNumber = NumberOfFile(s.levelSource);
    } else {
        if (!doc["levelText"].is_string()) return fern::Error{"\"levelText\": expected the text of a level"};
        // A fixed word instead of a path. It must not be empty, because hasLevel() goes by this
        // field.
        s.levelSource = "levelText";
        s.levelText = doc["levelText"].get<std::string>();
    }
    if (doc.contains("levelNumber")) {
        const Json& n = doc["levelNumber"];
        auto number = WholeIn(n, 1, 99999);
        if (!number.ok()) return fern::Error{"\"levelNumber\": " + number.error().message};
        s.levelNumber = static_cast<int>(*number);
    }
    return fern::Ok();
}

fern::Result<void> ReadStore(const Json& store, Scenario& s) {
    if (!store.is_object()) return fern::Error{"\"store\": expected an object of preference keys and values"};
    for (const auto& [key, value] : store.items()) {
        const std::string where = "\"store\".\"" + key + "\": ";
        // Whole numbers must fit an int, since Session::WriteStore takes them out as int.
        // Fractions and texts pass as they are; true, false, null, lists and objects are refused.
        if (value.is_number_integer()) {
            auto whole = WholeIn(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            if (!whole.ok()) return fern::Error{where + whole.error().message};
        } else if (!value.is_number_float() && !value.is_string()) {
            return fern::Error{where + "a value is a whole number, a number or a text"};
        }
        s.store.emplace_back(key, value);
    }
    return fern::Ok();
}

// Every step is checked against its kind before the scenario is returned, so a bad step late in
// the list is reported before the first one has been played. The error names the step by its
// index, counted from 0.
fern::Result<void> ReadSteps(const Json& steps, Scenario& s) {
    if (!steps.is_array()) return fern::Error{"\"steps\": expected a list of steps"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string where = "\"steps\"[" + std::to_string(i) + "]";
        const Json& step = steps[i];
        // Exactly one key is what makes `first` below the step's kind. An empty object would have
        // no first entry, and with two keys the kind would be unclear.
        if (!step.is_object() || step.size() != 1)
            return fern::Error{where + ": a step is an object with one key, the step's kind (" +
                               StepKindNames() + ")"};
        const auto first = step.begin();
        const std::string kind = first.key();
        const Json& value = first.value();
        const StepKind* k = FindStepKind(kind);
        if (!k)
            return fern::Error{where + ": unknown step \"" + kind + "\" (the kinds: " + StepKindNames() +
                               ")"};
        if (auto r = k->check(value); !r.ok())
            return fern::Error{where + " \"" + kind + "\": " + r.error().message};
        s.steps.push_back({kind, value});
    }
    return fern::Ok();
}

// "finish", "skip", "fail" or "none" for every video, or an object of them by placement name.
fern::Result<void> ReadVideos(const Json& v, Scenario& s) {
    const std::string expected = "expected \"finish\", \"skip\", \"fail\" or \"none\"";
    // Shared by the single word and the per-placement form, so both take the same four words.
    // Anything that is not a string becomes nullopt and gets the same error as an unknown word.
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
    // This is the answer for placements the object does not name. It also leaves `videos` set when
    // the object is empty, which differs from a scenario without "videos", where it stays unset.
    s.videos = fern::HouseVideoScript::None;
    for (const auto& [placement, value] : v.items()) {
        auto script = one(value, "\"videos\".\"" + placement + "\"");
        if (!script.ok()) return script.error();
        s.videoPlacements[placement] = *script;
    }
    return fern::Ok();
}

fern::Result<void> ReadPurchases(const Json& value, Scenario& s) {
    // A JSON value compared with a text is equal only if it is that very string, so numbers, null
    // and lists need no type test and end in the error.
    if (value == "complete")
        s.purchases = PurchaseAnswer::Complete;
    else if (value == "cancel")
        s.purchases = PurchaseAnswer::Cancel;
    else if (value == "fail")
        s.purchases = PurchaseAnswer::Fail;
    else
        return fern::Error{"\"purchases\": expected \"complete\", \"cancel\" or \"fail\""};
    return fern::Ok();
}

}  // namespace

fern::Result<fern::DateTime> ReadClock(const nlohmann::json& value) {
    const char* form =
        "expected a UTC date-time such as \"2025-01-01T12:00:00Z\", or a local \"YYYY-MM-DD HH:MM:SS\"";
    if (!value.is_string()) return fern::Error{form};
    const std::string text = value.get<std::string>();
    // A recording's clock: the player's local wall time as fernfizz writes it.
    if (text.size() == 19 && text[10] == ' ') {
        // A text of this length with a blank at index 10 is settled here as the local form. It
        // does not go on to the UTC pattern, which wants a 'T' in that place.
        auto local = fern::DateTime::ParseLocalText(text);
        if (!local.ok()) return fern::Error{form};
        return *local;
    }
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
    // 19 characters, or 20 with a closing Z. The loop below depends on this, as it reads the first
    // 19 characters of the text unchecked.
    if (text.size() != kShape.size() && !(text.size() == kShape.size() + 1 && text.back() == 'Z'))
        return fern::Error{form};
    // Matches each character with the pattern: 'd' stands for a digit, anything else for itself.
    // After this the parts cut out by `number` hold digits only, so std::stoi cannot throw on
    // them.
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return fern::Error{form};
    }
    auto number = [&text](std::size_t at, std::size_t length) { return std::stoi(text.substr(at, length)); };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The pattern checks the form alone, so month 13 gets this far. Ranges are left to FromParts,
    // whose message is passed on behind the text. The time counts as UTC with or without the Z.
    auto when = fern::DateTime::FromParts(year, month, day, hour, minute, second, fern::DateTimeKind::Utc);
    if (!when.ok()) return fern::Error{"\"" + text + "\": " + when.error().message};
    return *when;
}

// The first bad cell ends the reading, and its index goes in front of ReadCell's message. An empty
// list is accepted and gives an empty chain.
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
    // The bounds are those of int, so that the casts below are exact. Whether a cell lies on the
    // board is not decided here: [-1, 3] passes.
    constexpr std::int64_t kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    auto col = WholeIn(c[0], kMin, kMax);
    if (!col.ok()) return fern::Error{": " + col.error().message};
    auto row = WholeIn(c[1], kMin, kMax);
    if (!row.ok()) return fern::Error{": " + row.error().message};
    return Cell{static_cast<int>(*col), static_cast<int>(*row)};
}

fern::Result<Scenario> ParseScenario(const std::string& json, const std::filesystem::path& baseDir) {
    // The last argument turns exceptions off, so broken text gives a discarded value, which the
    // next steps test for.
    Json doc = Json::parse(json, nullptr, false);
    // A recording whose game was killed while it wrote a step ends with that step cut short.
    if (doc.is_discarded()) doc = Json::parse(RecoverRecording(json), nullptr, false);
    if (doc.is_discarded()) {
        // Play output with several lines is not one JSON document and ends up here, where it gets
        // a more helpful message. A single play line parses as a whole and does not come this way.
        if (const std::size_t plays = PlayLines(json); plays > 1)
            return fern::Error{"holds " + std::to_string(plays) +
                               " plays of fernfizz-sim play; keep the one line to replay"};
        return fern::Error{"not valid JSON"};
    }
    // Works on the text, not on `doc`: nlohmann-json turns a whole number beyond 64 bits into a
    // float, after which the digits as written are gone.
    if (auto r = RefuseLongWholeNumbers(json); !r.ok()) return r.error();
    if (!doc.is_object()) return fern::Error{"a scenario is a JSON object"};
    // Must come before the check of the keys, because a play line carries keys that kKeys does not
    // hold. From here on, both kinds of document take the same path.
    if (IsPlayLine(doc)) doc = FromPlayLine(doc);
    // Checked before any value is read, so a misspelt optional key is reported and not silently
    // left out.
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
    // A negative whole number is an integer but not unsigned and gets the range message with its
    // value: -5 "is outside 0 to 18446744073709551615". A fraction or a text gets the other
    // message. The full 64-bit range is allowed.
    if (!doc["seed"].is_number_unsigned()) {
        if (doc["seed"].is_number_integer())
            return fern::Error{"\"seed\": " + doc["seed"].dump() + " is outside 0 to " +
                               std::to_string(std::numeric_limits<std::uint64_t>::max())};
        return fern::Error{"\"seed\": expected a whole number of 0 or more"};
    }
    s.seed = doc["seed"].get<std::uint64_t>();

    if (doc.contains("store"))
        if (auto r = ReadStore(doc["store"], s); !r.ok()) return r.error();
    if (doc.contains("videos"))
        if (auto r = ReadVideos(doc["videos"], s); !r.ok()) return r.error();
    if (doc.contains("settingsUrl")) {
        if (!doc["settingsUrl"].is_string())
            return fern::Error{"\"settingsUrl\": expected the address of the settings file"};
        s.settingsUrl = doc["settingsUrl"].get<std::string>();
    }
    if (doc.contains("clock")) {
        auto clock = ReadClock(doc["clock"]);
        if (!clock.ok()) return fern::Error{"\"clock\": " + clock.error().message};
        s.clock = *clock;
    }
    if (doc.contains("purchases"))
        if (auto r = ReadPurchases(doc["purchases"], s); !r.ok()) return r.error();

    if (doc.contains("device")) {
        auto d = ReadDevice(doc["device"]);
        if (!d.ok()) return d.error();
        s.device = *d;
    }
    if (doc.contains("promoUrl")) {
        // An empty address is refused here, while "settingsUrl" may be empty.
        if (!doc["promoUrl"].is_string() || doc["promoUrl"].get<std::string>().empty())
            return fern::Error{"\"promoUrl\": expected the address of a catalogue (games.json)"};
        s.promoUrl = doc["promoUrl"].get<std::string>();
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
        // Set even for an empty list, which thus differs from leaving the key out. Only the row
        // type is checked here; whether the pieces fit can be told once a board is loaded, as
        // Session::StartLevel does.
        s.pieces = std::move(out);
    }

    const bool hasMoves = doc.contains("moves"), hasSteps = doc.contains("steps");
    if (hasMoves && hasSteps) return fern::Error{"give \"moves\" or \"steps\", not both"};
    if (!hasMoves && !hasSteps) return fern::Error{"\"moves\" is missing (or give \"steps\")"};
    if (hasSteps) {
        // Kept apart from `steps`, because an empty list of steps is valid and could not be told
        // from a scenario with chains by the list alone.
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

// Rebuilds the one-key object so that the message shows the step as a scenario writes it: index 2
// with the kind "button" gives step 2 {"button":"MenuPlay.Play"}.
std::string DescribeStep(std::size_t index, const Step& step) {
    nlohmann::json shown = nlohmann::json::object();
    shown[step.kind] = step.value;
    return "step " + std::to_string(index) + " " + shown.dump();
}

}  // namespace fizz::sim
