// Prefs: the player's preference store, a typed key-value map (int, float, string) kept in a file.
// What it is for: progress, currencies, timers and settings that survive between runs.
// What it does not do: no nesting, no arrays, no sharing between processes (one writer per folder);
// dates go in as strings (DateTime stamps). Writes only happen in Save.
// Depends on: engine/base (Result, Log), engine/io/DateTime (names of kept-aside files),
// nlohmann-json (the file format) and POSIX file calls (fsync, rename).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/base/Base.h"

namespace fern {

/// One per Engine object. File layout in the data folder: prefs.json (the store), prefs.json.bak
/// (the previous good store), prefs.json.tmp and prefs.json.bak.tmp (only during Save), and
/// prefs.json.corrupt-<UTC time> / prefs.json.bak.corrupt-<UTC time> (unreadable stores kept aside),
/// and prefs.json.probe (for a moment during Open, to learn whether the folder can be written).
/// Only regular files of at most kMaxFileBytes are read, without ever blocking: anything else
/// (a FIFO, a device, a huge file) counts as unreadable. Main thread only.
class PlayerPrefs {
public:
    /// The steps of Save in order, as passed to faultHook.
    static constexpr std::array<std::string_view, 4> kSaveSteps = {"write-temp", "backup", "rename",
                                                                   "sync-folder"};
    /// The largest store file that is read; a larger one is kept aside unread.
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    /// Loads the store from `dataDir`/prefs.json, creating the folder when missing; any values held
    /// before are dropped. An unreadable store is renamed aside, logged with its file name, and the
    /// backup is loaded instead; with no readable copy the store starts empty. Only a folder that
    /// cannot be created or used is an Error; the store is then left closed (OpenInMemory runs
    /// without a file). `log` may be null; it must outlive this store. Notice() says afterwards
    /// what the player should be told.
    Result<void> Open(const std::filesystem::path& dataDir, Log* log);
    /// One short sentence for the player about the last Open, empty when all is well: the store
    /// was damaged and its backup used, no readable copy was left, or the data folder cannot be
    /// written. The log has the details (file names, reasons).
    const std::string& Notice() const { return notice_; }
    /// An empty store with no file: Save succeeds and writes nothing. Drops any values held.
    void OpenInMemory();

    /// The stored value, or `def` when the key is missing or holds another type.
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0) const;
    std::string GetString(const std::string& key, std::string def = "") const;
    /// Stores a value in memory (written by the next Save); replaces a value of another type.
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, std::string value);
    /// True when the key holds a value of any type.
    bool HasKey(const std::string& key) const;
    /// A value as stored: int, float or text.
    using Value = std::variant<int, float, std::string>;
    /// Every key with its value, in key order (for tools that report the whole store).
    const std::map<std::string, Value, std::less<>>& Entries() const { return values_; }
    void DeleteKey(const std::string& key);
    void DeleteAll();
    /// Changes whenever a value is added, changed or removed, to a number no other store of the
    /// process has had: what was read from a store is still its value while this stays the same.
    std::uint64_t version() const { return version_; }

    /// Writes the store atomically: a temporary file is written and fsynced, the previous good
    /// store is kept as prefs.json.bak, the temporary file is renamed over prefs.json and the
    /// folder is fsynced. Skips the write when nothing changed. Errors name the file.
    /// Strings are written as UTF-8; invalid byte sequences are replaced by U+FFFD.
    /// Requires Open or OpenInMemory first (checked).
    Result<void> Save();

    /// `$XDG_DATA_HOME/fernfizz` when XDG_DATA_HOME is an absolute path, else
    /// `$HOME/.local/share/fernfizz` (the account's home folder when HOME is unset).
    static std::filesystem::path DefaultDataDir();
    /// The store's file; empty for an in-memory store.
    const std::filesystem::path& FilePath() const { return mainPath_; }

    /// Test seam: called before each step of Save with its name (see kSaveSteps). Returning false
    /// stops Save right there, as if the program had died: nothing is undone, Save returns an Error.
    std::function<bool(std::string_view step)> faultHook;

private:
    using Values = std::map<std::string, Value, std::less<>>;
    enum class LoadOutcome { Absent, Loaded, Unreadable };

    void Reset();
    LoadOutcome Load(const std::filesystem::path& path);
    void KeepAside(const std::filesystem::path& path, const std::string& why);
    bool StepAllowed(std::string_view step) const { return !faultHook || faultHook(step); }
    template <typename T>
    void Set(const std::string& key, T value);

    Values values_;
    std::filesystem::path dir_;
    std::filesystem::path mainPath_;
    Log* log_ = nullptr;
    std::string notice_;
    bool opened_ = false;
    bool dirty_ = false;
    std::uint64_t version_ = 0;
    void Changed();
    // The bytes of the last store read or written as good: what Save keeps as the backup.
    std::string lastGood_;
};

}  // namespace fern
