/*
 * Keeps typed values (int, float or string) in a map in memory and stores them as one JSON file
 * with a backup beside it. Open clears the object, reads the main file and falls back to the
 * backup when the main one is absent or unreadable; an unreadable file is renamed aside so that a
 * later save cannot overwrite it. Getters and setters work on the map alone, and values reach the
 * disk when Save runs with dirty_ set. lastGood_ carries the bytes last loaded or saved, which
 * become the backup at the next save. Save needs Open or OpenInMemory to have succeeded first.
 */
#include "engine/io/Prefs.h"

#include <atomic>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/io/DateTime.h"
#include "engine/io/Files.h"

namespace fern {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Save writes this number and ParseStore demands it, so changing it makes existing stores
// unreadable and sends them to KeepAside. ParseStore's error text spells the number out too.
constexpr int kFormat = 1;

std::string Quote(const fs::path& path) {
    std::string quoted(1, '\'');
    quoted += Escaped(path.native());
    quoted += '\'';
    return quoted;
}

std::string SystemError(int code) {
    return std::generic_category().message(code);
}

// Appends to the file name, where operator/ would add a path component: prefs.json with .bak gives
// prefs.json.bak in the same folder.
fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

// True when files can be made in the folder: the store could not be saved otherwise.
bool FolderWritable(const fs::path& dir) {
    const fs::path probe = dir / "prefs.json.probe";
    // O_NOFOLLOW makes the open fail when the probe's name is a symbolic link, so O_TRUNC cannot
    // empty whatever the link points to.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Writes and fsyncs `bytes` into `path`; on failure the partial file is removed.
Result<void> WriteFileSynced(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Error{"prefs: cannot write " + Quote(path) + ": " + SystemError(errno)};
    // The error code comes in as an argument, read from errno before close and unlink can
    // overwrite it.
    const auto fail = [&](int code) -> Result<void> {
        ::close(fd);
        ::unlink(path.c_str());
        return Error{"prefs: cannot write " + Quote(path) + ": " + SystemError(code)};
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that arrives before any byte is written gives EINTR, which is no failure: the
        // same range is tried again. A short write is handled by advancing done, so 10 bytes of
        // which 4 were taken leaves 6 for the next turn.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        done += static_cast<std::size_t>(n);
    }
    // The bytes must be on the disk before the caller renames the file into place; otherwise a
    // crash could leave the final name on a file whose contents never arrived.
    if (::fsync(fd) != 0) return fail(errno);
    // A close can still report a write error. The lambda above is not used here because it would
    // close the descriptor a second time.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(path.c_str());
        return Error{"prefs: cannot write " + Quote(path) + ": " + SystemError(code)};
    }
    return Ok();
}

// On one file system rename replaces an existing target in a single step, so a reader finds the
// old file or the new one whole. Save relies on this, and its temporary files sit in the same
// folder for that reason.
Result<void> RenameFile(const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return Error{"prefs: cannot rename " + Quote(from) + " to " + Quote(to) + ": " + SystemError(errno)};
    return Ok();
}

// Makes renames inside the folder durable. Some file systems cannot sync a folder (EINVAL);
// there is nothing more to do on them.
Result<void> SyncFolder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Error{"prefs: cannot open the folder " + Quote(dir) + ": " + SystemError(errno)};
    const int rc = ::fsync(fd);
    // Taken before close, which may set errno itself; the value has meaning only when rc is not 0.
    const int code = errno;
    ::close(fd);
    if (rc != 0 && code != EINVAL)
        return Error{"prefs: cannot sync the folder " + Quote(dir) + ": " + SystemError(code)};
    return Ok();
}

std::string KindName(const json& value) {
    // Gives the JSON type's name for error messages, such as string, number or null.
    return value.type_name();
}

// Reads one entry of "values"; returns an empty string on success, else what is wrong.
std::string ReadEntry(const json& entry, int& asInt, float& asFloat, std::string& asString, int& which) {
    // An entry looks like {"int": 5}: the member's name says which type to read. On success the
    // matching output is filled and which becomes 0 for int, 1 for float or 2 for string;
    // ParseStore picks the output by that number.
    if (!entry.is_object() || entry.size() != 1) return "is not an object with one typed member";
    const std::string& type = entry.begin().key();
    const json& value = entry.begin().value();
    if (type == "int") {
        if (!value.is_number_integer()) return "has an \"int\" that is a " + KindName(value);
        // The parser holds non-negative integers as unsigned and negative ones as signed, so each
        // form is compared in its own type. 2147483648 is refused by the first test, while
        // -2147483648 passes the second.
        if (value.is_number_unsigned() ? value.get<uint64_t>() > uint64_t{std::numeric_limits<int>::max()}
                                       : (value.get<int64_t>() < std::numeric_limits<int>::min() ||
                                          value.get<int64_t>() > std::numeric_limits<int>::max()))
            return "has an \"int\" outside the 32-bit range";
        asInt = static_cast<int>(value.get<int64_t>());
        which = 0;
        return {};
    }
    if (type == "float") {
        // JSON has no literal for these three values, so FloatJson writes them as words and they
        // are turned back here.
        if (value.is_string()) {
            const std::string& word = value.get_ref<const std::string&>();
            if (word == "nan")
                asFloat = std::numeric_limits<float>::quiet_NaN();
            else if (word == "inf")
                asFloat = std::numeric_limits<float>::infinity();
            else if (word == "-inf")
                asFloat = -std::numeric_limits<float>::infinity();
            else
                return "has a \"float\" that is the string '" + word + "'";
        } else if (value.is_number()) {
            const double d = value.get<double>();
            // Tested before narrowing, because converting a double beyond the float range is
            // undefined. 1e39 is refused here; a whole number such as 3 is accepted as a float.
            if (std::fabs(d) > std::numeric_limits<float>::max())
                return "has a \"float\" outside the float range";
            asFloat = static_cast<float>(d);
        } else {
            return "has a \"float\" that is a " + KindName(value);
        }
        which = 1;
        return {};
    }
    if (type == "string") {
        if (!value.is_string()) return "has a \"string\" that is a " + KindName(value);
        asString = value.get<std::string>();
        which = 2;
        return {};
    }
    return "has the unknown type \"" + type + "\"";
}

// One bad entry refuses the whole store, and the error names its key. The result is built in a
// local, so a caller's values stay untouched on failure.
template <typename Values>
Result<Values> ParseStore(const std::string& bytes) {
    json root;
    try {
        root = json::parse(bytes);
    } catch (const json::exception& e) {
        return Error{std::string("not valid JSON (") + e.what() + ")"};
    }
    if (!root.is_object()) return Error{"the top level is not an object"};
    const auto format = root.find("format");
    if (format == root.end() || !format->is_number_integer() || format->get<int64_t>() != kFormat)
        return Error{"\"format\" is missing or not 1"};
    const auto values = root.find("values");
    if (values == root.end() || !values->is_object()) return Error{"\"values\" is missing or not an object"};
    Values result;
    for (const auto& [key, entry] : values->items()) {
        int asInt = 0, which = -1;
        float asFloat = 0;
        std::string asString;
        if (std::string problem = ReadEntry(entry, asInt, asFloat, asString, which); !problem.empty())
            return Error{"the value \"" + key + "\" " + problem};
        if (which == 0) result.emplace(key, asInt);
        if (which == 1) result.emplace(key, asFloat);
        if (which == 2) result.emplace(key, std::move(asString));
    }
    return result;
}

json FloatJson(float value) {
    // The JSON writer would print a NaN or an infinity as null, which ReadEntry refuses, and with
    // it the whole store.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // float -> double is exact and the JSON writer prints the shortest text that reads back as the
    // same double, so the float survives the trip bit for bit.
    return static_cast<double>(value);
}

// The UTC time as a file-name-safe word, e.g. 20240131T120501Z.
std::string FileStamp(DateTime utc) {
    char text[24];
    // With a four-digit year the word takes 16 characters and a terminator, which fits the 24
    // bytes; snprintf cuts off anything longer.
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.Year(), utc.Month(), utc.Day(),
                  utc.Hour(), utc.Minute(), utc.Second());
    return text;
}

}  // namespace

// Gives version_ a number drawn from a counter shared by all instances, so two stores, or one
// store before and after a change, do not carry the same version. The counter is atomic, so
// instances on different threads draw different numbers.
void PlayerPrefs::Changed() {
    static std::atomic<std::uint64_t> versions{0};
    version_ = ++versions;
}

// Drops the log pointer and the paths as well as the values, so an Open that fails early leaves a
// closed store rather than a mix of old and new state.
void PlayerPrefs::Reset() {
    notice_.clear();
    values_.clear();
    Changed();
    lastGood_.clear();
    dirty_ = false;
    dir_.clear();
    mainPath_.clear();
    log_ = nullptr;
    opened_ = false;
}

// Leaves mainPath_ empty, which Save takes as the sign to return Ok without touching the disk.
void PlayerPrefs::OpenInMemory() {
    Reset();
    opened_ = true;
}

// Fails only when the folder is not given, cannot be created or is not a folder. An unwritable
// folder or a damaged store still opens, with the reason left in notice_. log may be null.
Result<void> PlayerPrefs::Open(const fs::path& dataDir, Log* log) {
    Reset();
    if (dataDir.empty()) return Error{"prefs: no data folder given"};
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return Error{"prefs: cannot create the data folder " + Quote(dataDir) + ": " + ec.message()};
    if (!fs::is_directory(dataDir, ec))
        return Error{"prefs: the data folder " + Quote(dataDir) + " is not a folder"};
    // These are set before Load, since KeepAside syncs dir_ and reports through log_.
    dir_ = dataDir;
    mainPath_ = dataDir / "prefs.json";
    log_ = log;
    opened_ = true;

    if (!FolderWritable(dir_)) {
        notice_ = "Progress cannot be saved: the game's data folder cannot be written.";
        if (log_) log_->Error("prefs: the data folder " + Quote(dir_) + " cannot be written; progress will not be saved");
    }
    const LoadOutcome main = Load(mainPath_);
    if (main == LoadOutcome::Loaded) return Ok();
    const fs::path backupPath = WithSuffix(mainPath_, ".bak");
    const LoadOutcome backup = Load(backupPath);
    if (backup == LoadOutcome::Loaded) {
        if (log_)
            log_->Warning("prefs: " + Quote(mainPath_) +
                          (main == LoadOutcome::Absent ? " is missing" : " was bad") + "; using the backup " +
                          Quote(backupPath));
        // An earlier notice that the folder cannot be written is kept, as it matters more to the
        // player.
        if (notice_.empty())
            notice_ = main == LoadOutcome::Absent ? "Saved progress was missing: the last good copy is used."
                                                  : "Saved progress was damaged: the last good copy is used.";
        dirty_ = true;  // the next Save puts a good main file back
        return Ok();
    }
    // When both files are absent this is a first start: the store is empty and no notice is given.
    if (main == LoadOutcome::Unreadable || backup == LoadOutcome::Unreadable) {
        if (log_) log_->Error("prefs: no readable store in " + Quote(dir_) + "; starting with an empty store");
        if (notice_.empty()) notice_ = "Saved progress could not be read: the game starts afresh.";
    }
    return Ok();
}

// Replaces values_ and lastGood_ only after the whole text has parsed. An absent file is left
// alone, while a refused or malformed one is moved aside.
PlayerPrefs::LoadOutcome PlayerPrefs::Load(const fs::path& path) {
    // A FIFO would block the start for good and a link to /dev/zero never ends: only a regular
    // file within the cap is read.
    FileBytes file = ReadRegularFile(path, kMaxFileBytes);
    if (file.status == FileBytes::Status::Absent) return LoadOutcome::Absent;
    if (file.status == FileBytes::Status::Refused) {
        KeepAside(path, file.why);
        return LoadOutcome::Unreadable;
    }
    Result<Values> parsed = ParseStore<Values>(file.bytes);
    if (!parsed.ok()) {
        KeepAside(path, parsed.error().message);
        return LoadOutcome::Unreadable;
    }
    values_ = std::move(parsed.value());
    Changed();
    lastGood_ = std::move(file.bytes);
    return LoadOutcome::Loaded;
}

void PlayerPrefs::KeepAside(const fs::path& path, const std::string& why) {
    const fs::path base = WithSuffix(path, ".corrupt-" + FileStamp(Clock{}.UtcNow()));
    fs::path aside = base;
    std::error_code ec;
    // Looks at the link itself, so a dangling link also counts as a taken name. Rename would
    // replace an existing file, hence the counter: a second bad file in the same second gets -1 at
    // the end, the next -2.
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n)
        aside = WithSuffix(base, "-" + std::to_string(n));
    const Result<void> moved = RenameFile(path, aside);
    if (moved.ok()) (void)SyncFolder(dir_);  // best effort: a lost rename only repeats this next time
    if (!log_) return;
    if (moved.ok()) {
        log_->Error("prefs: cannot read " + Quote(path) + " (" + Escaped(why) + "); kept it as " + Quote(aside));
    } else {
        log_->Error("prefs: cannot read " + Quote(path) + " (" + Escaped(why) + "); " + moved.error().message);
    }
}

// A value stored under another type is not converted: after SetFloat on a key, GetInt on it
// returns def.
int PlayerPrefs::GetInt(const std::string& key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : def;
}

float PlayerPrefs::GetFloat(const std::string& key, float def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : def;
}

std::string PlayerPrefs::GetString(const std::string& key, std::string def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : def;
}

// Marks the store changed only when the value differs, so setting the same value again causes no
// new save and no new version.
template <typename T>
void PlayerPrefs::Set(const std::string& key, T value) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(key, std::move(value));
        dirty_ = true;
        Changed();
        return;
    }
    // A null result means the key holds another type. That counts as a change even when the
    // numbers agree, as with int 1 replaced by float 1.
    if (const T* old = std::get_if<T>(&it->second)) {
        bool same = false;
        // Floats are compared by their bits: a NaN never equals itself and would mark the store
        // dirty at every call, while 0 and -0 compare equal and the change of sign would be lost.
        if constexpr (std::is_same_v<T, float>)
            same = std::bit_cast<uint32_t>(*old) == std::bit_cast<uint32_t>(value);
        else
            same = *old == value;
        if (same) return;
    }
    it->second = std::move(value);
    dirty_ = true;
    Changed();
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Set(key, value);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Set(key, value);
}
void PlayerPrefs::SetString(const std::string& key, std::string value) {
    Set(key, std::move(value));
}

bool PlayerPrefs::HasKey(const std::string& key) const {
    return values_.contains(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    // Deleting an absent key changes nothing, so it leaves dirty_ and the version alone.
    if (values_.erase(key) > 0) {
        dirty_ = true;
        Changed();
    }
}

void PlayerPrefs::DeleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
    Changed();
}

// Writes the new store to a temporary file, saves the previous good bytes as the backup, renames
// the temporary file over the main one and syncs the folder. After loading A, saving B leaves A in
// the backup and B in the main file; saving C then leaves B and C. An early return keeps dirty_
// set, so the next Save starts again from the first step.
Result<void> PlayerPrefs::Save() {
    Check(opened_, "PlayerPrefs::Save before Open");
    if (mainPath_.empty() || !dirty_) return Ok();

    json values = json::object();
    for (const auto& [key, value] : values_) {
        // The nested braces build an object with one member: an int of 5 becomes {"int": 5}, the
        // form ReadEntry expects.
        if (const int* i = std::get_if<int>(&value)) values[key] = {{"int", *i}};
        if (const float* f = std::get_if<float>(&value)) values[key] = {{"float", FloatJson(*f)}};
        if (const std::string* s = std::get_if<std::string>(&value)) values[key] = {{"string", *s}};
    }
    const json root = {{"format", kFormat}, {"values", std::move(values)}};
    // With the replace handler, bytes in a string that are not valid UTF-8 are written as the
    // replacement character; the default handler would throw and end the save.
    const std::string bytes = root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

    const auto stopped = [&](std::string_view step) {
        return Error{"prefs: save of " + Quote(mainPath_) + " stopped before the step '" + std::string(step) +
                     "'"};
    };
    const fs::path tempPath = WithSuffix(mainPath_, ".tmp");
    const fs::path backupPath = WithSuffix(mainPath_, ".bak");

    if (!StepAllowed(kSaveSteps[0])) return stopped(kSaveSteps[0]);
    if (Result<void> r = WriteFileSynced(tempPath, bytes); !r) return r;

    if (!StepAllowed(kSaveSteps[1])) return stopped(kSaveSteps[1]);
    // The backup comes from memory, not from a copy of the main file, so damage to that file since
    // it was loaded does not spread to it. With nothing loaded or saved yet, lastGood_ is empty
    // and the step writes no backup.
    if (!lastGood_.empty()) {
        // The backup goes through its own temporary file so that it, too, is always whole.
        const fs::path backupTemp = WithSuffix(backupPath, ".tmp");
        if (Result<void> r = WriteFileSynced(backupTemp, lastGood_); !r) return r;
        if (Result<void> r = RenameFile(backupTemp, backupPath); !r) return r;
    }

    if (!StepAllowed(kSaveSteps[2])) return stopped(kSaveSteps[2]);
    if (Result<void> r = RenameFile(tempPath, mainPath_); !r) return r;
    // Set once the rename has put these bytes in the main file; any earlier, a failed save could
    // make an unsaved text the next backup.
    lastGood_ = bytes;

    if (!StepAllowed(kSaveSteps[3])) return stopped(kSaveSteps[3]);
    if (Result<void> r = SyncFolder(dir_); !r) return r;
    // Cleared last, so a failed folder sync is tried again by the next Save.
    dirty_ = false;
    return Ok();
}

fs::path PlayerPrefs::DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules ask for an absolute path, so a relative or empty value is passed over and HOME
    // is tried next.
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "fernfizz";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return fs::path(home) / ".local" / "share" / "fernfizz";
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // The user database serves when HOME is unset or empty. pw_dir points into buffer, and the
    // returned path copies it before buffer goes out of scope.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return fs::path(found->pw_dir) / ".local" / "share" / "fernfizz";
    // The last resort is relative to the working directory, so the store's place then depends on
    // where the game is started.
    return fs::path(".local") / "share" / "fernfizz";
}

}  // namespace fern
