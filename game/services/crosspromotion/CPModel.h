// CPModel: the cross-promotion's state. It downloads the catalogue when it starts, keeps the
// games this game advertises and the queue of those still to show, and downloads the icon of
// the game it shows next.
// Not here: the parse (Game.h), what is shown (CPView), what the player does (CPController).
// Depends on: the engine (HTTP client, image decoder, resources), game/services/crosspromotion.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/services/crosspromotion/BaseApplication.h"
#include "game/services/crosspromotion/Game.h"

namespace fizz {

class CPModel : public fern::Cloneable<CPModel, BaseElement> {
public:
    /// The catalogue address the program was given (--promo-url, FERNFIZZ_PROMO_URL); used when
    /// the scene sets none. Empty: no download at all.
    static thread_local std::string DefaultConfigFileUrl;
    /// Name of the saved catalogue in the player's data folder.
    static constexpr const char* kDataFileName = "result.txt";
    static constexpr std::size_t kMaxCatalogueBytes = 1u << 20;
    /// What an icon may be.
    static constexpr fern::ImageLimits kIconLimits{.maxBytes = 2u << 20, .maxWidth = 1024, .maxHeight = 1024};
    /// Stands for a reqTimeout of 0: every download has a time-out.
    static constexpr double kDefaultTimeoutSeconds = 10;

    // ---- set with the scene ----
    std::string ConfigFileUrl;  ///< the catalogue's address; empty: DefaultConfigFileUrl
    int reqTimeout = 10;        ///< seconds per request; 0: kDefaultTimeoutSeconds

    // ---- state ----
    std::optional<GameCollectionFile> dataFile;
    std::shared_ptr<Game> thisGame;
    std::vector<std::shared_ptr<Game>> gamesToAdvertise;
    std::deque<std::shared_ptr<Game>> gameAdvertisingQueue;
    std::shared_ptr<Game> currentGame;
    bool AdvertiseOnlyFirstGame = false;
    bool ShowDirectlyFromWidget = false;
    float WidgetRefreshRate = 180;

    /// Takes the next game from the queue (filling it when empty) and shows it once its icon is in.
    void PrepareNextAdvertisement();
    /// Appends the games to advertise (only the first with AdvertiseOnlyFirstGame).
    void FillQueue();
    /// Takes over a parsed catalogue and shows its first game (what the download ends with).
    void ApplyCatalogue(Catalogue catalogue);
    /// True while the catalogue or an icon is being downloaded.
    bool busy() const { return downloads_ > 0; }

    static void Register(fern::TypeRegistry& types);

protected:
    void Start() override;

private:
    fern::Routine LoadCatalogue(std::string url);
    fern::Routine DownloadIcon(std::shared_ptr<Game> game);
    void MakeIcon(Game& game, const std::vector<std::uint8_t>& bytes);
    fern::HttpOptions Options(std::size_t maxBytes) const;
    int downloads_ = 0;
    std::vector<const Game*> iconsLoading_;  // one download per game at a time
};

}  // namespace fizz
