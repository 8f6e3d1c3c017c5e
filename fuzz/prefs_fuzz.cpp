// Fuzz target: the player store. The input is the bytes of prefs.json and, after a line
// "=====", of prefs.json.bak (no such line: no backup file). Besides the sanitizers it checks:
// - no file ever vanishes: each one is still there, or kept aside whole under a new name;
// - the values are those of an independent read of the first good copy (main, else backup);
// - a save then a fresh open give the same values back, plus the one set before the save.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Base.h"
#include "engine/io/Prefs.h"
#include "fuzz/FuzzInput.h"

namespace {

namespace fs = std::filesystem;
using fizz::fuzz::Expect;
using Value = std::variant<int, float, std::string>;
using Values = std::map<std::string, Value>;

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The store's format read on its own terms: {"format": 1, "values": {key: {"int"|"float"|
// "string": value}}}, ints within 32 bits, floats within float or "nan"/"inf"/"-inf".
std::optional<Values> ReadIndependently(const std::string& bytes) {
    const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    if (!root.contains("format") || !root["format"].is_number_integer() || root["format"].get<std::int64_t>() != 1)
        return std::nullopt;
    if (!root.contains("values") || !root["values"].is_object()) return std::nullopt;
    Values out;
    for (const auto& [key, entry] : root["values"].items()) {
        if (!entry.is_object() || entry.size() != 1) return std::nullopt;
        const std::string& type = entry.begin().key();
        const nlohmann::json& v = entry.begin().value();
        if (type == "int") {
            if (v.is_number_unsigned()) {
                if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                    return std::nullopt;
                out[key] = static_cast<int>(v.get<std::uint64_t>());
            } else if (v.is_number_integer()) {
                const std::int64_t i = v.get<std::int64_t>();
                if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
                out[key] = static_cast<int>(i);
            } else {
                return std::nullopt;
            }
        } else if (type == "float") {
            if (v.is_string()) {
                const std::string& w = v.get_ref<const std::string&>();
                if (w == "nan") out[key] = std::numeric_limits<float>::quiet_NaN();
                else if (w == "inf") out[key] = std::numeric_limits<float>::infinity();
                else if (w == "-inf") out[key] = -std::numeric_limits<float>::infinity();
                else return std::nullopt;
            } else if (v.is_number()) {
                const double d = v.get<double>();
                if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return std::nullopt;
                out[key] = static_cast<float>(d);
            } else {
                return std::nullopt;
            }
        } else if (type == "string") {
            if (!v.is_string()) return std::nullopt;
            out[key] = v.get<std::string>();
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool SameFloat(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectValues(const fern::PlayerPrefs& prefs, const Values& want, const std::string& when) {
    for (const auto& [key, value] : want) {
        Expect(prefs.HasKey(key), when + ": the key \"" + fern::Escaped(key) + "\" is missing");
        if (const int* i = std::get_if<int>(&value)) {
            Expect(prefs.GetInt(key, ~*i) == *i, when + ": the int \"" + fern::Escaped(key) + "\" differs");
        } else if (const float* f = std::get_if<float>(&value)) {
            // A default unlike the value, so that a missing or mistyped key cannot pass.
            const float unlike = std::isnan(*f) || *f != 0.5f ? 0.5f : 1.5f;
            Expect(SameFloat(prefs.GetFloat(key, unlike), *f), when + ": the float \"" + fern::Escaped(key) + "\" differs");
        } else {
            const std::string& s = std::get<std::string>(value);
            Expect(prefs.GetString(key, s + "?") == s, when + ": the string \"" + fern::Escaped(key) + "\" differs");
        }
    }
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Folder(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = Bytes(e.path());
    return files;
}

// `bytes`, written as `name`, is still in the folder: under its name or kept aside.
void ExpectKept(const std::map<std::string, std::string>& files, const std::string& name, const std::string& bytes) {
    for (const auto& [file, content] : files)
        if ((file == name || file.rfind(name + ".corrupt-", 0) == 0) && content == bytes) return;
    Expect(false, name + " vanished");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = [] {
        // In memory where the system has it: every save syncs its files, which on a disk costs
        // most of the run.
        std::error_code ec;
        const fs::path top = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        static const fs::path folder = top / ("fernfizz-fuzz-prefs-" + std::to_string(::getpid()));
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
        return folder;
    }();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<std::string> parts = fizz::fuzz::Parts(data, size, 2);
    const std::string& mainBytes = parts[0];
    const std::optional<std::string> backupBytes = parts.size() > 1 ? std::optional(parts[1]) : std::nullopt;
    std::ofstream(dir / "prefs.json", std::ios::binary) << mainBytes;
    if (backupBytes) std::ofstream(dir / "prefs.json.bak", std::ios::binary) << *backupBytes;

    fern::Log log;
    fern::PlayerPrefs prefs;
    Expect(prefs.Open(dir, &log).ok(), "a usable folder refused");
    for (const fern::Log::Line& line : log.Lines())
        Expect(fizz::fuzz::Printable(line.text), "a log line with a control character");

    const auto files = Folder(dir);
    ExpectKept(files, "prefs.json", mainBytes);
    if (backupBytes) ExpectKept(files, "prefs.json.bak", *backupBytes);

    std::optional<Values> want = ReadIndependently(mainBytes);
    if (!want && backupBytes) want = ReadIndependently(*backupBytes);
    const Values values = want.value_or(Values{});
    ExpectValues(prefs, values, "after the open");
    Expect(prefs.Notice().empty() == (ReadIndependently(mainBytes).has_value()), "a notice that does not match the store");

    prefs.SetInt("fuzz.saved", 7);
    Expect(prefs.Save().ok(), "a save into a usable folder failed");
    fern::PlayerPrefs again;
    Expect(again.Open(dir, &log).ok(), "the saved store could not be opened");
    Expect(again.Notice().empty(), "the saved store opens with a notice");
    Values saved = values;
    saved["fuzz.saved"] = 7;
    ExpectValues(again, saved, "after save and open");
    return 0;
}
