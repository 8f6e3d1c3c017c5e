// Files: reading a file that outside input names (a level, a scenario, the player's store)
// without ever blocking or flooding memory.
// What it does not do: no writing (the store writes its own files atomically), no decoding.
// Depends on: engine/base (Result, Escaped) and POSIX file calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/base/Base.h"

namespace fern {

/// What ReadRegularFile found.
struct FileBytes {
    enum class Status { Absent, Read, Refused };
    Status status = Status::Absent;
    std::string bytes;  ///< the whole file when Read
    std::string why;    ///< why it was Refused: not a regular file, over the cap, a read error
};

/// Reads the whole file when it is a regular file (after following links) of at most
/// `maxBytes`. A FIFO, a device (a link to /dev/zero), a folder or a larger file is refused
/// before a byte is read; the file is opened without blocking and checked again once open.
FileBytes ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

/// ReadRegularFile as a Result: the bytes, or "'<path>' cannot be read: <why>" (a missing
/// file's why is "no such file").
Result<std::string> ReadInputFile(const std::filesystem::path& path, std::size_t maxBytes);

/// What ReadAssetFile found at a path.
enum class AssetFile { Absent, Read, Unreadable };

/// Reads up to `limit` bytes of a file the game ships (a scene, a prefab, the head of a sprite
/// or a sound) into `out` in the fewest system calls: open, its size, one read, close. Absent
/// when no regular file is there (a folder or a device counts as none, as a missing folder on
/// the way does); Unreadable when one is there that cannot be read.
AssetFile ReadAssetFile(const std::string& path, std::string& out, std::size_t limit = SIZE_MAX);

/// The size cap for level files, scenarios and starting pieces.
inline constexpr std::size_t kMaxInputFileBytes = 16u << 20;

}  // namespace fern
