/*
 * Turns the catalogue's bytes into a linked set of games, or into an Error that says what was
 * wrong. The parse checks the nesting, reads the JSON over default values, finds this game by its
 * bundle and then resolves the names it advertises to entries of the same list. Helpers report bad
 * values by throwing, and ParseCatalogue turns those exceptions into Errors. The address functions
 * work on the parsed data afterwards. Nothing here keeps state between calls.
 */
#include "game/services/crosspromotion/Game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "game/services/AppIdentity.h"

namespace fizz {

namespace {

using Json = nlohmann::json;

// A catalogue is a few levels deep; anything deeper is refused before the JSON reader sees it.
constexpr int kMaxDepth = 32;

// Counts open brackets in one pass without recursion, so deep input costs no stack. With a limit
// of 32, the 32nd nested bracket passes and the 33rd is refused. Whether brackets match is left to
// the JSON reader.
bool TooDeep(std::string_view bytes) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : bytes) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets later in that string stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

template <typename T>
void Take(const Json& j, const char* key, T& into) {
    // A missing key and an explicit null both leave the default in place. A value that cannot be
    // read as T throws, which ParseCatalogue catches.
    if (auto it = j.find(key); it != j.end() && !it->is_null()) into = it->get<T>();
}

bool FitsInt(const Json& v) {
    constexpr auto kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // Unsigned values must be tested first, because the reader also reports them as integers. Read
    // as signed 64-bit, 18446744073709551615 would turn into -1 and pass; here it is compared as
    // it stands and refused, as is 3000000000.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax);
    if (v.is_number_integer()) return v.get<std::int64_t>() >= kMin && v.get<std::int64_t>() <= kMax;
    // Fractions inside the range pass and lose their decimals in the later cast: 2.9 is read as 2.
    return v.get<double>() >= kMin && v.get<double>() <= kMax;
}

// The JSON reader casts any number to an int unchecked; one an int cannot hold is refused.
template <>
void Take<int>(const Json& j, const char* key, int& into) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    if (it->is_number() && !FitsInt(*it)) throw std::out_of_range(std::string(key) + " is out of range");
    into = it->get<int>();
}

std::vector<Advertisement> ReadAdvertisements(const Json& j, const char* key) {
    std::vector<Advertisement> out;
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return out;
    // get_ref throws when the value is not an array, so a wrong kind fails the parse, while a
    // missing list is just empty.
    for (const Json& a : it->get_ref<const Json::array_t&>()) {
        if (!a.is_object()) throw std::invalid_argument("an advertisement is not an object");
        Advertisement ad;
        int format = 0;
        Take(a, "format", format);
        // Clamping before the cast keeps the enum within its four values: 7 becomes LargeBanner
        // and -2 becomes Icon.
        ad.format = static_cast<AdvertisementFormat>(std::clamp(format, 0, 3));
        Take(a, "gameName", ad.gameName);
        out.push_back(std::move(ad));
    }
    return out;
}

// The game is shared because the same object can sit in the full list, in thisGame and in
// gamesToAdvertise; an icon stored through one is seen through all. Icon and IconAsSprite stay
// null here.
std::shared_ptr<Game> ReadGame(const Json& j) {
    auto g = std::make_shared<Game>();
    Take(j, "AppIdInternal", g->AppIdInternal);
    Take(j, "Name", g->Name);
    Take(j, "Description", g->Description);
    Take(j, "PlayStoreBundle", g->PlayStoreBundle);
    Take(j, "AppStoreBundle", g->AppStoreBundle);
    Take(j, "AppStoreID", g->AppStoreID);
    Take(j, "IconAssetPath", g->IconAssetPath);
    Take(j, "IconName", g->IconName);
    Take(j, "AdvertiseOnlyFirstGameAndroid", g->AdvertiseOnlyFirstGameAndroid);
    Take(j, "AdvertiseOnlyFirstGameiOS", g->AdvertiseOnlyFirstGameiOS);
    Take(j, "ShowDirectlyFromWidgetAndroid", g->ShowDirectlyFromWidgetAndroid);
    Take(j, "ShowDirectlyFromWidgetiOS", g->ShowDirectlyFromWidgetiOS);
    Take(j, "WidgetRefreshRate", g->WidgetRefreshRate);
    g->AdvertisedGamesAndroid = ReadAdvertisements(j, "AdvertisedGamesAndroid");
    g->AdvertisedGamesiOS = ReadAdvertisements(j, "AdvertisedGamesiOS");
    return g;
}

// Accepts a single path part made of ASCII letters, digits, dot, underscore and hyphen. Slashes,
// percent signs and question marks fail, so a name cannot add a folder, an escape or a query.
// "a..b" passes, while ".." alone does not.
bool PlainName(std::string_view s) {
    return !s.empty() && s != "." && s != ".." && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

}  // namespace

std::string Game::GetDownloadUrl() const {
    // %3D and %26 are an encoded "=" and "&". They keep utm_source and utm_medium inside the one
    // referrer parameter; a plain "&" would end it early.
    return std::string(kStorePagePrefix) + PlayStoreBundle + "&referrer=utm_source%3D" +
           std::string(kApplicationIdentifier) + "%26utm_medium%3Dcrosspromotion";
}

fern::Result<Catalogue> ParseCatalogue(std::string_view bytes, std::string_view appIdentifier,
                                       std::string_view defaultHostingUrl) {
    if (TooDeep(bytes)) return fern::Error{"nested more than " + std::to_string(kMaxDepth) + " levels deep"};
    // The last argument turns exceptions off: bad text gives a discarded value, tested on the next
    // line.
    Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (root.is_discarded()) return fern::Error{"not JSON"};
    if (!root.is_object()) return fern::Error{"the catalogue is not a JSON object"};
    Catalogue c;
    // Set before the keys are read, so a HostingUrl in the catalogue replaces it and a missing or
    // null one does not.
    c.dataFile.HostingUrl = std::string(defaultHostingUrl);
    try {
        Take(root, "HostingUrl", c.dataFile.HostingUrl);
        Take(root, "IconsPath", c.dataFile.IconsPath);
        if (auto games = root.find("Games"); games != root.end() && !games->is_null())
            for (const Json& g : games->get_ref<const Json::array_t&>()) {
                if (!g.is_object()) return fern::Error{"a game is not an object"};
                c.dataFile.Games.push_back(ReadGame(g));
            }
    } catch (const std::exception& e) {  // the JSON reader's type errors and our own
        return fern::Error{e.what()};
    }
    const auto& games = c.dataFile.Games;
    // If two games carry the same bundle, the first one in the file is taken.
    auto self = std::find_if(games.begin(), games.end(),
                             [&](const auto& g) { return g->PlayStoreBundle == appIdentifier; });
    if (self == games.end()) return fern::Error{"no game with the bundle '" + std::string(appIdentifier) + "'"};
    c.thisGame = *self;
    for (const Advertisement& ad : c.thisGame->AdvertisedGamesAndroid) {
        auto named = std::find_if(games.begin(), games.end(), [&](const auto& g) { return g->Name == ad.gameName; });
        if (named == games.end()) return fern::Error{"no game named '" + ad.gameName + "'"};
        // A known game without an Android bundle is skipped, whereas an unknown name fails the
        // whole catalogue. The order of the advertisements is kept, and a name listed twice is
        // queued twice.
        if (!(*named)->PlayStoreBundle.empty()) c.gamesToAdvertise.push_back(*named);
    }
    c.AdvertiseOnlyFirstGame = c.thisGame->AdvertiseOnlyFirstGameAndroid;
    c.ShowDirectlyFromWidget = c.thisGame->ShowDirectlyFromWidgetAndroid;
    // A rate of 0 or below would rotate the widget every frame.
    if (const float rate = c.thisGame->WidgetRefreshRate; std::isfinite(rate) && rate > 0) c.WidgetRefreshRate = rate;
    return c;
}

std::string FolderOf(std::string_view url) {
    const auto scheme = url.find("://");
    const auto slash = url.rfind('/');
    if (scheme == std::string_view::npos || slash == std::string_view::npos || slash < scheme + 3) return {};
    return std::string(url.substr(0, slash + 1));
}

fern::Result<std::string> IconAddress(const GameCollectionFile& file, const Game& game) {
    const std::string& host = file.HostingUrl;
    // The parts are joined by plain concatenation, so the host has to bring its own closing slash.
    if (!(host.starts_with("http://") || host.starts_with("https://")) || !host.ends_with("/"))
        return fern::Error{"the icon host '" + host + "' is not an http or https folder"};
    if (!PlainName(game.IconName)) return fern::Error{"the icon name '" + game.IconName + "' is not a plain file name"};
    std::string_view path = file.IconsPath;
    // Each round checks one folder and cuts it off with its slash: "icons/v2/" gives "icons", then
    // "v2", then ends. A leading or double slash gives an empty part and is refused. An empty path
    // passes, which puts the icon directly under the host.
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!PlainName(part)) return fern::Error{"the icons folder '" + file.IconsPath + "' is not a plain folder"};
        if (slash == std::string_view::npos)
            return fern::Error{"the icons folder '" + file.IconsPath + "' does not end with '/'"};
        path.remove_prefix(slash + 1);
    }
    return host + file.IconsPath + game.IconName;
}

}  // namespace fizz
