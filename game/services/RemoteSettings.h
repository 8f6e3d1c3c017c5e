// RemoteSettings: what the settings file downloaded at start may change, and its reader. The
// file's whole content is the word "ShowAdEvery" and the cadence of interstitials as a decimal
// integer, for example "ShowAdEvery 3".
// Not here: the download (Advertising) or what the cadence does.
// Depends on: the standard library only, so that anything (a fuzzer included) can feed it bytes.
#pragma once

#include <string_view>

namespace fizz {

/// The name of the settings file on the settings host.
inline constexpr const char* kRemoteSettingsFile = "fernfizz_settings.txt";

struct RemoteSettings {
    int showAdEvery = 3;  ///< an interstitial at every n-th end of a level
};

/// Reads a downloaded settings file over `current`: every "ShowAdEvery" is removed and the rest,
/// blanks around it allowed, must be a decimal integer. A value that does not read, does not fit an
/// int or is below 1 keeps the current cadence; so does an empty text (a failed download).
RemoteSettings ReadRemoteSettings(std::string_view bytes, RemoteSettings current = {});

}  // namespace fizz
