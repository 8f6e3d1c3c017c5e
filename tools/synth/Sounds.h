// Sounds: the recipes for every Fern Fizz sound clip and the two music loops.
// What it is for: naming and rendering each clip the game loads from assets/sounds/<name>.wav,
// finished and ready to write (faded edges and -3 dBFS peaks for effects, seamless quiet loops).
// What it does not do: no playback and no choice of when a clip plays; that is the game's part.
// Depends on: tools/synth/Synth.h.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/synth/Synth.h"

namespace fizz::synth {

enum class ClipKind { Effect, Music };

/// One entry of the catalogue: `name` is the file name without ".wav".
struct ClipInfo {
    std::string name;
    ClipKind kind;
};

/// Where effect peaks are normalised to, in dBFS.
inline constexpr double kEffectPeakDb = -3.0;
/// Where music peaks are normalised to, in dBFS: the loops sit well under the effects.
inline constexpr double kMusicPeakDb = -12.0;

/// Every clip the game loads, in a fixed order.
std::vector<ClipInfo> Catalogue();
/// Renders one clip, finished. Effects start and end on silence; music loops end exactly where
/// they start (play them looped). Fails only for a name outside the catalogue.
fern::Result<Buffer> RenderClip(std::string_view name);
/// Renders every clip as a mono 16-bit WAV into `directory` (created when missing).
/// The same program always writes byte-identical files.
fern::Result<void> WriteAllClips(const std::filesystem::path& directory);

}  // namespace fizz::synth
