// Fuzz target: the cross-promotion catalogue as downloaded. Besides the sanitizers (and no
// exception escaping the reader) it checks what the widget and the opener rely on:
// - a catalogue read is about this game and advertises only games of the catalogue that have
//   a bundle, never more than this game lists, with a refresh interval above zero;
// - the default host stands in only for a missing one: it never decides whether a text is read;
// - an icon address is the host, then plain folder and file names, nothing that could climb
//   out of the icons folder or leave the host;
// - a store page address passes the opener's check exactly when the bundle is a plain
//   identifier, so nothing in a catalogue can add a parameter to it.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/services/Services.h"
#include "fuzz/FuzzInput.h"
#include "game/services/AppIdentity.h"
#include "game/services/crosspromotion/Game.h"

namespace {

using fizz::fuzz::Expect;

bool PlainPart(std::string_view s) {
    return !s.empty() && s != "." && s != ".." && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

bool PlainBundle(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    });
}

void CheckIconAddress(const fizz::GameCollectionFile& file, const fizz::Game& game) {
    const auto address = fizz::IconAddress(file, game);
    if (!address.ok()) {
        Expect(!address.error().message.empty(), "an icon address refused without a reason");
        return;
    }
    const std::string& host = file.HostingUrl;
    Expect(host.starts_with("http://") || host.starts_with("https://"), "an icon from a host that is not http(s)");
    Expect(host.ends_with("/") && address->starts_with(host), "an icon address that does not start with its host");
    // After the host: folder/.../file, every part plain.
    std::string_view rest = std::string_view(address.value()).substr(host.size());
    int parts = 0;
    for (;;) {
        const auto slash = rest.find('/');
        Expect(PlainPart(rest.substr(0, slash)), "an icon address with the part '" + std::string(rest.substr(0, slash)) + "'");
        ++parts;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    Expect(rest == game.IconName, "an icon address that does not end with the icon's name");
    Expect(parts >= 1, "an icon address without a file name");
}

void CheckStorePage(const fizz::Game& game) {
    const std::string url = game.GetDownloadUrl();
    const bool safe = fern::IUrlOpener::IsSafeUrl(url);
    const bool plain = PlainBundle(game.PlayStoreBundle) && url.size() <= fern::IUrlOpener::kMaxUrlLength;
    Expect(safe == plain, std::string("the store page of the bundle '") + game.PlayStoreBundle + "' " +
                              (safe ? "passes" : "is refused") + " by the opener's check");
    if (safe) {
        const std::string web = fern::IUrlOpener::StoreWebAddress(url);
        Expect(web.starts_with("https://") && fern::IUrlOpener::IsSafeUrl(web), "a store web page that is not safe");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kHost = "https://promo.example/fern/";
    const auto c = fizz::ParseCatalogue(bytes, fizz::kApplicationIdentifier, kHost);
    const auto other = fizz::ParseCatalogue(bytes, fizz::kApplicationIdentifier, "http://other.example/");
    Expect(c.ok() == other.ok(), "the default host decides whether a catalogue is read");
    if (!c.ok()) {
        Expect(!c.error().message.empty(), "a catalogue refused without a reason");
        return 0;
    }
    const auto& games = c->dataFile.Games;
    Expect(c->thisGame && c->thisGame->PlayStoreBundle == fizz::kApplicationIdentifier, "this game is not ours");
    Expect(std::find(games.begin(), games.end(), c->thisGame) != games.end(), "this game is not in the catalogue");
    Expect(c->gamesToAdvertise.size() <= c->thisGame->AdvertisedGamesAndroid.size(), "more games than advertised");
    for (const auto& g : c->gamesToAdvertise) {
        Expect(g != nullptr && std::find(games.begin(), games.end(), g) != games.end(), "an advertised game not in the catalogue");
        Expect(!g->PlayStoreBundle.empty(), "an advertised game without a bundle");
    }
    Expect(std::isfinite(c->WidgetRefreshRate) && c->WidgetRefreshRate > 0, "a refresh interval of " + std::to_string(c->WidgetRefreshRate));
    Expect(c->AdvertiseOnlyFirstGame == c->thisGame->AdvertiseOnlyFirstGameAndroid &&
               c->ShowDirectlyFromWidget == c->thisGame->ShowDirectlyFromWidgetAndroid,
           "the widget's flags are not this game's");
    Expect(other->dataFile.HostingUrl == c->dataFile.HostingUrl || c->dataFile.HostingUrl == kHost,
           "the default host replaced one the catalogue gave");
    for (const auto& g : games) {
        CheckIconAddress(c->dataFile, *g);
        CheckStorePage(*g);
    }
    return 0;
}
