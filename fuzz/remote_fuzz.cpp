// Fuzz target: the remote settings file as downloaded. Besides the sanitizers it checks that the
// cadence is always at least 1, and that a cadence read from the text does not depend on the
// one held before (only a text the reader refuses keeps that).
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "game/services/RemoteSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fizz::fuzz::Expect;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fizz::RemoteSettings a = fizz::ReadRemoteSettings(text, {.showAdEvery = 7});
    const fizz::RemoteSettings b = fizz::ReadRemoteSettings(text, {.showAdEvery = 5});
    Expect(a.showAdEvery >= 1 && b.showAdEvery >= 1, "a cadence below 1");
    const bool refused = a.showAdEvery == 7 && b.showAdEvery == 5;
    Expect(refused || a.showAdEvery == b.showAdEvery,
           "a cadence mixed from the text and the one held: " + std::to_string(a.showAdEvery) + " and " +
               std::to_string(b.showAdEvery));
    return 0;
}
