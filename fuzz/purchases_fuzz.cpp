// Fuzz target: the shop's purchase record, purchases.jsonl as found in the data folder. The
// input is the file's bytes and, after a line "=====", the store's "PurchasesGranted" as text
// (no such line: the key is missing). Besides the sanitizers (and no exception escaping the
// reader) it checks:
// - the purchases read are those of an independent read of the lines, numbered from 1;
// - the ungranted ones are those after "PurchasesGranted", oldest first;
// - the next purchase is appended after whatever the file held (a line cut short included) and
//   read back as the one after every number used, with every earlier purchase unchanged; one
//   that cannot be numbered is refused and leaves the file as it was.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine/Engine.h"
#include "fuzz/FuzzInput.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/shop/PurchaseRecord.h"

namespace {

namespace fs = std::filesystem;
using fizz::fuzz::Expect;
using Entry = fizz::PurchaseRecord::Entry;

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A line is a purchase when it is a JSON object with a whole "purchase" number from 1 up and a
// text "product"; anything else (a line cut short by a stop, damage) counts for nothing.
std::vector<Entry> ReadIndependently(const std::string& bytes) {
    std::vector<Entry> out;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        const auto number = j.find("purchase");
        const auto product = j.find("product");
        if (number == j.end() || product == j.end() || !product->is_string()) continue;
        if (number->is_number_unsigned()) {
            if (number->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) continue;
        } else if (!number->is_number_integer()) {
            continue;
        }
        const std::int64_t n = number->get<std::int64_t>();
        if (n < 1) continue;
        out.push_back({static_cast<int>(n), product->get<std::string>(), {}});
    }
    return out;
}

bool Same(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].number != b[i].number || a[i].product != b[i].product) return false;
    return true;
}

fern::Engine& TheEngine(const fs::path& dir) {
    static fern::Engine engine;
    static const bool opened = [&] {
        Expect(engine.prefs.Open(dir, &engine.log).ok(), "a usable folder refused");
        return true;
    }();
    (void)opened;
    return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path dir = [] {
        // In memory where the system has it: every purchase is synced to the disk.
        std::error_code ec;
        const fs::path top = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        static const fs::path folder = top / ("fernfizz-fuzz-purchases-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
        return folder;
    }();
    fern::Engine& engine = TheEngine(dir);
    engine.log.Clear();
    const std::vector<std::string> parts = fizz::fuzz::Parts(data, size, 2);
    const fs::path file = dir / fizz::PurchaseRecord::kFileName;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << parts[0];
    int granted = 0;
    if (parts.size() > 1) {
        const long long n = std::strtoll(parts[1].c_str(), nullptr, 10);
        granted = static_cast<int>(std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        engine.prefs.SetInt(fizz::PrefKeys::kPurchasesGranted, granted);
    } else {
        engine.prefs.DeleteKey(fizz::PrefKeys::kPurchasesGranted);
    }

    fizz::PurchaseRecord& record = engine.Module<fizz::PurchaseRecord>();
    Expect(record.File() == file, "the record is not beside the store");
    const std::vector<Entry> before = record.Entries();
    const std::vector<Entry> want = ReadIndependently(parts[0]);
    Expect(Same(before, want), "the purchases read differ from the lines (" + std::to_string(before.size()) + " read, " +
                                   std::to_string(want.size()) + " found)");

    int last = std::max(0, granted);
    for (const Entry& e : before)
        last = std::max(last, e.number);
    std::vector<Entry> ungranted;
    for (const Entry& e : before)
        if (e.number > granted) ungranted.push_back(e);
    std::stable_sort(ungranted.begin(), ungranted.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    Expect(Same(record.Ungranted(), ungranted), "the ungranted purchases are not those after PurchasesGranted");

    const auto appended = record.Append("gems_100");
    const std::vector<Entry> after = record.Entries();
    if (!appended.ok()) {
        Expect(!appended.error().message.empty(), "a purchase refused without a reason");
        Expect(Bytes(file) == parts[0], "a refused purchase changed the record");
        Expect(last == std::numeric_limits<int>::max(), "a purchase refused with numbers left: " + appended.error().message);
        return 0;
    }
    Expect(appended.value() == last + 1 && last < std::numeric_limits<int>::max(),
           "purchase " + std::to_string(appended.value()) + " after " + std::to_string(last));
    std::vector<Entry> expected = before;
    expected.push_back({appended.value(), "gems_100", {}});
    Expect(Same(after, expected), "the record after a purchase is not the one before plus that purchase");
    Expect(after.back().time.size() == 20 && after.back().time.back() == 'Z', "a purchase without its time");
    return 0;
}
