#include "game/progress/shop/PurchaseRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "engine/io/Files.h"
#include "game/progress/PrefKeys.h"

namespace fizz {

namespace {

std::string ErrnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

std::string IsoText(const fern::DateTime& utc) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.Year(), utc.Month(), utc.Day(), utc.Hour(),
                  utc.Minute(), utc.Second());
    return buf;
}

// Writes all of `text` at the end of the file and syncs it; a new file's folder entry is synced too.
fern::Result<void> AppendSynced(const std::filesystem::path& file, const std::string& text) {
    const bool existed = std::filesystem::exists(file);
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return fern::Error{"cannot open " + file.string() + ": " + ErrnoText(errno)};
    std::size_t done = 0;
    int err = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) return fern::Error{"cannot write " + file.string() + ": " + ErrnoText(err)};
    if (!existed) {
        const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return fern::Ok();
}

// One purchase line, or nothing when the line is not one: a number outside 1 to the largest int
// would wrap into one already used, and the next purchase's number could not be counted on.
std::optional<PurchaseRecord::Entry> ReadLine(const std::string& line) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    const auto number = j.find("purchase");
    const auto product = j.find("product");
    if (number == j.end() || !number->is_number_integer() || product == j.end() || !product->is_string())
        return std::nullopt;
    // Unsigned first: the reader keeps every number from 0 up unsigned, beyond what int64 holds.
    constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (number->is_number_unsigned() ? (number->get<std::uint64_t>() < 1 || number->get<std::uint64_t>() > kMost)
                                     : number->get<std::int64_t>() < 1)
        return std::nullopt;
    PurchaseRecord::Entry entry{number->get<int>(), product->get<std::string>(), {}};
    if (const auto time = j.find("time"); time != j.end() && time->is_string()) entry.time = time->get<std::string>();
    return entry;
}

}  // namespace

std::filesystem::path PurchaseRecord::File() const {
    const std::filesystem::path& store = engine_.prefs.FilePath();
    return store.empty() ? std::filesystem::path() : store.parent_path() / kFileName;
}

fern::Result<std::string> PurchaseRecord::ReadFile() const {
    const std::filesystem::path file = File();
    // Opened like the store: a FIFO or a device there must not hold the start (or a purchase) up.
    fern::FileBytes read = fern::ReadRegularFile(file, kMaxBytes);
    if (read.status == fern::FileBytes::Status::Refused)
        return fern::Error{file.string() + " cannot be read: " + read.why};
    return std::move(read.bytes);
}

std::vector<PurchaseRecord::Entry> PurchaseRecord::Parse(const std::string& bytes) const {
    std::vector<Entry> out;
    std::istringstream in(bytes);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty()) continue;
        if (std::optional<Entry> entry = ReadLine(line)) {
            out.push_back(std::move(*entry));
            continue;
        }
        // Only the last line can be cut short by a stop; anything else is damage worth a line.
        if (in.peek() != std::char_traits<char>::eof())
            engine_.log.Warning(File().string() + ":" + std::to_string(lineNumber) + ": not a purchase; skipped");
    }
    return out;
}

std::vector<PurchaseRecord::Entry> PurchaseRecord::Entries() const {
    if (File().empty()) return memory_;
    auto bytes = ReadFile();
    if (!bytes.ok()) {
        engine_.log.Warning(bytes.error().message + "; no purchase read from it");
        return {};
    }
    return Parse(bytes.value());
}

fern::Result<int> PurchaseRecord::Append(const std::string& productId) {
    const std::filesystem::path file = File();
    std::string bytes;
    if (!file.empty()) {
        // Numbered after a record that could not be read, a purchase could take a used number.
        auto read = ReadFile();
        if (!read.ok()) return fern::Error{"cannot record a purchase: " + read.error().message};
        bytes = std::move(read.value());
    }
    int last = std::max(0, engine_.prefs.GetInt(PrefKeys::kPurchasesGranted));
    for (const Entry& e : file.empty() ? memory_ : Parse(bytes))
        last = std::max(last, e.number);
    if (last == std::numeric_limits<int>::max())
        return fern::Error{"cannot record a purchase: the record's purchase numbers are used up"};
    const Entry entry{last + 1, productId, IsoText(engine_.clock.UtcNow())};
    if (file.empty()) {
        memory_.push_back(entry);
        return entry.number;
    }
    nlohmann::json line = {{"purchase", entry.number}, {"product", entry.product}, {"time", entry.time}};
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // A line cut short by an earlier stop must not swallow this one.
    if (!bytes.empty() && bytes.back() != '\n') text.insert(text.begin(), '\n');
    if (auto r = AppendSynced(file, text); !r.ok()) return r.error();
    return entry.number;
}

std::vector<PurchaseRecord::Entry> PurchaseRecord::Ungranted() const {
    const int granted = engine_.prefs.GetInt(PrefKeys::kPurchasesGranted);
    std::vector<Entry> out;
    for (Entry& e : Entries())
        if (e.number > granted) out.push_back(std::move(e));
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    return out;
}

void PurchaseRecord::MarkGranted(int number) {
    if (number > engine_.prefs.GetInt(PrefKeys::kPurchasesGranted))
        engine_.prefs.SetInt(PrefKeys::kPurchasesGranted, number);
}

}  // namespace fizz
