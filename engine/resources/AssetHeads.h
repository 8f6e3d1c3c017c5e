// AssetHeads: what the game reads from the start of its picture and sound files (a sprite's size
// in pixels, a sound's length), and the index of them that the build writes, so that a run need
// not open every file to learn them: each lookup in it is checked against the file's change time
// and size, and a file that changed since (or one the index does not know) is read as before.
// What it does not do: no decoding of pictures or sounds.
// Depends on: engine/base (Vector2), POSIX stat.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Math.h"

namespace fern {

/// Bytes read from the start of an SVG for its root element, and of a WAV for its header.
inline constexpr std::size_t kSvgHeadBytes = 4096;
inline constexpr std::size_t kWavHeadBytes = 512;
/// The index's name in an asset folder (the build writes it into the generated assets).
inline constexpr const char* kAssetHeadsFile = "asset_heads.txt";

/// Whether `text` holds an SVG root element's whole opening tag.
bool HasSvgHead(std::string_view text);
/// Width and height of an SVG in px, from its root element's attributes (or viewBox); 100 x 100
/// when it says none.
Vector2 SvgSize(std::string_view text);
/// Seconds of audio in a PCM WAV file from its first bytes; 0 when the header cannot be read,
/// nothing when the header runs past the bytes given.
std::optional<float> WavLength(std::string_view bytes);

/// One file of the index: its change time and size when the index was written, and its SVG
/// size (a, b in px) or WAV length (a, in seconds).
struct AssetHead {
    std::int64_t changedNs = 0;
    std::uint64_t bytes = 0;
    float a = 0;
    float b = 0;
};
/// A file's change time in nanoseconds.
std::int64_t ChangeTimeNs(const struct stat& st);
/// The head of one .svg or .wav file, read whole; nothing for another file or one not read.
std::optional<AssetHead> HeadOfFile(const std::string& file);
/// The index of every .svg and .wav under the folders, one line per file named by its path as
/// the folder's name, a slash and its path under it.
std::string WriteAssetHeads(const std::vector<std::string>& roots);
/// Adds the files of an index's text; lines it cannot read are passed over.
void ReadAssetHeads(std::string_view text, std::unordered_map<std::string, AssetHead>& into);

}  // namespace fern
