// PurchaseRecord: the record of completed purchases, one JSON line each in purchases.jsonl in
// the player's data folder: {"purchase": 3, "product": "gems_250", "time": "2025-01-01T12:00:00Z"}.
// A purchase is written (and synced to the disk) before anything is granted for it; the grant
// then marks it granted in the preference store ("PurchasesGranted", the number of the last
// purchase granted), in the same save as the grant itself. So a game that stops between the two
// finds the purchase recorded and not granted at its next start and grants it then, once.
// Not here: the grants (Shop, ShopReward), the store (the purchase service).
// Depends on: the engine (its preference store and clock), nlohmann-json, POSIX file calls.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class PurchaseRecord final : public fern::ModuleBase {
public:
    static constexpr const char* kFileName = "purchases.jsonl";

    struct Entry {
        int number = 0;  ///< 1, 2, … in the order the purchases completed
        std::string product;
        std::string time;  ///< UTC, "2025-01-01T12:00:00Z"
    };

    /// Made by Engine::Module<PurchaseRecord>(); the file sits beside the preference store's
    /// file (in memory only for a store without a file).
    explicit PurchaseRecord(fern::Engine& engine) : engine_(engine) {}

    /// Appends a completed purchase and syncs it to the disk; returns its number. An Error
    /// (naming the file) when it could not be written, when the record cannot be read, or when
    /// its numbers are used up.
    fern::Result<int> Append(const std::string& productId);
    /// Every purchase recorded, oldest first. A last line cut short by a stop while it was
    /// written is left out (its purchase was never granted nor reported complete); a record
    /// that cannot be read (see ReadFile) gives none, with a warning.
    std::vector<Entry> Entries() const;
    /// The purchases recorded and not yet granted, oldest first.
    std::vector<Entry> Ungranted() const;
    /// Marks every purchase up to `number` granted, in the preference store; the caller saves
    /// it together with the grant.
    void MarkGranted(int number);
    /// The record's file; empty when it lives in memory.
    std::filesystem::path File() const;

    /// Test seam: asked with "recorded" once a purchase is written and before it is granted;
    /// returning false stops there, as if the program had died.
    std::function<bool(std::string_view step)> faultHook;
    /// True unless the fault hook stops at `step`.
    bool StepAllowed(std::string_view step) const { return !faultHook || faultHook(step); }

    /// A record larger than this is not read (nor added to): far more purchases than a player makes.
    static constexpr std::size_t kMaxBytes = 16u << 20;

private:
    // The file's bytes (none when it is missing), or an Error when it is there and cannot be
    // read: not a regular file, over kMaxBytes, a read error.
    fern::Result<std::string> ReadFile() const;
    std::vector<Entry> Parse(const std::string& bytes) const;
    fern::Engine& engine_;
    std::vector<Entry> memory_;
};

}  // namespace fizz
