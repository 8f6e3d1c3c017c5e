// Game: the cross-promotion catalogue ("games.json") as data, and its parse.
// The parse is a plain function from the file's bytes to the catalogue, with no engine behind
// it, so it can be tested and fuzzed alone; what a catalogue says is never trusted beyond it.
// Not here: the download and the queue (CPModel), the widget and the window.
// Depends on: engine/base (Result), engine/render (sprites), the standard library.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Base.h"
#include "engine/image/Image.h"
#include "engine/render/Render.h"

namespace fizz {

/// How an advertised game is shown; only icons are used.
enum class AdvertisementFormat { Icon = 0, Interstitial = 1, Banner = 2, LargeBanner = 3 };

struct Advertisement {
    AdvertisementFormat format = AdvertisementFormat::Icon;
    std::string gameName;  ///< the Name of the advertised game
};

class Game {
public:
    int AppIdInternal = 0;
    std::string Name;
    std::string Description;
    std::string PlayStoreBundle;  ///< the game's "bundle": its Android identifier
    std::string AppStoreBundle;
    std::string AppStoreID;
    std::string IconAssetPath;
    std::string IconName;
    bool AdvertiseOnlyFirstGameAndroid = false;
    bool AdvertiseOnlyFirstGameiOS = false;
    bool ShowDirectlyFromWidgetAndroid = false;
    bool ShowDirectlyFromWidgetiOS = false;
    float WidgetRefreshRate = 180;
    std::vector<Advertisement> AdvertisedGamesAndroid;
    std::vector<Advertisement> AdvertisedGamesiOS;

    // ---- at run time ----
    std::shared_ptr<const fern::Texture2D> Icon;  ///< the downloaded icon
    fern::SpriteRef IconAsSprite = nullptr;       ///< a sprite of the whole icon

    /// The store page of this game, with this app as the referrer.
    std::string GetDownloadUrl() const;
};

/// The catalogue's root object.
struct GameCollectionFile {
    std::string HostingUrl;  ///< base of icon addresses, ending with "/"
    std::string IconsPath = "icons/";
    std::vector<std::shared_ptr<Game>> Games;
};

/// What the model takes from a parsed catalogue.
struct Catalogue {
    GameCollectionFile dataFile;
    std::shared_ptr<Game> thisGame;
    std::vector<std::shared_ptr<Game>> gamesToAdvertise;
    bool AdvertiseOnlyFirstGame = false;
    bool ShowDirectlyFromWidget = false;
    float WidgetRefreshRate = 180;
};

/// Reads a catalogue: missing keys keep their defaults; a value of the wrong kind, no game
/// with the bundle `appIdentifier`, or an advertised name that matches no game is an Error.
/// `defaultHostingUrl` stands for a missing HostingUrl.
fern::Result<Catalogue> ParseCatalogue(std::string_view bytes, std::string_view appIdentifier,
                                       std::string_view defaultHostingUrl = {});

/// The address of a game's icon: HostingUrl + IconsPath + IconName, or an Error when a part
/// could leave the icons folder or the host (IconName must be a plain file name; IconsPath
/// plain folder names; HostingUrl http or https).
fern::Result<std::string> IconAddress(const GameCollectionFile& file, const Game& game);

/// The folder part of an address ("http://h/p/games.json" -> "http://h/p/"); empty when none.
std::string FolderOf(std::string_view url);

}  // namespace fizz
