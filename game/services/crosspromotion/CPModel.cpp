/*
 * Downloads a catalogue of games and offers them in turn, each with its icon. Start launches
 * LoadCatalogue, which fetches and parses the text and gives it to ApplyCatalogue; that fills the
 * queue and calls PrepareNextAdvertisement. A game without a sprite gets its icon through
 * DownloadIcon and MakeIcon. AdvertiseLoaded is sent when an icon becomes ready, or at once if the
 * game already has one. A failed download or parse logs a warning and ends that routine.
 */
#include "game/services/crosspromotion/CPModel.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "game/services/AppIdentity.h"
#include "game/services/crosspromotion/CPNotification.h"

namespace fizz {

thread_local std::string CPModel::DefaultConfigFileUrl;

namespace {

// The saved catalogue, at most `cap` bytes of it (the download was capped already).
std::optional<std::string> ReadCapped(const std::filesystem::path& file, std::size_t cap) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(cap, '\0');
    in.read(text.data(), static_cast<std::streamsize>(cap));
    // A file shorter than `cap` ends the read early, but gcount still tells how much arrived: a
    // 300-byte file leaves 300 bytes, a longer one is cut at `cap`.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

fern::HttpOptions CPModel::Options(std::size_t maxBytes) const {
    // A reqTimeout of 0 or less selects the default time.
    return {.timeoutSeconds = reqTimeout > 0 ? static_cast<double>(reqTimeout) : kDefaultTimeoutSeconds,
            .maxBytes = maxBytes};
}

void CPModel::Start() {
    // The component's own address goes before the shared default.
    const std::string url = ConfigFileUrl.empty() ? DefaultConfigFileUrl : ConfigFileUrl;
    if (!fern::HttpClient::IsConfigured(url)) return;
    StartRoutine(LoadCatalogue(url));
}

// The address is taken by value because the routine goes on after Start has returned and its local
// string is gone.
fern::Routine CPModel::LoadCatalogue(std::string url) {
    auto& engine = this->engine();
    // Saved in the player's data folder; a store kept in memory has none, so the text stays in memory.
    const std::filesystem::path store = engine.prefs.FilePath();
    const std::filesystem::path saved = store.empty() ? std::filesystem::path() : store.parent_path() / kDataFileName;
    ++downloads_;
    auto request = saved.empty() ? engine.http.GetText(url, Options(kMaxCatalogueBytes))
                                 : engine.http.GetFile(url, saved, Options(kMaxCatalogueBytes));
    // The local keeps the request alive; the wait sees it through a plain pointer (a capture
    // that owns something would be destroyed twice by the compiler's coroutine temporaries).
    const fern::HttpRequest* pending = request.get();
    co_await fern::WaitUntil([pending] { return pending->isDone(); });
    // Counted down before the result is looked at, so the early exits below leave the count
    // balanced.
    --downloads_;
    if (!request->ok()) {
        engine.log.Warning("Datafile download error: " + request->error());
        co_return;
    }
    // A download to a file is read back from there; only that path can end up without a text.
    std::optional<std::string> text =
        saved.empty() ? std::optional<std::string>(request->text()) : ReadCapped(saved, kMaxCatalogueBytes);
    if (!text) {
        engine.log.Warning("Datafile parse error: " + saved.string() + " cannot be read");
        co_return;
    }
    auto parsed = ParseCatalogue(*text, kApplicationIdentifier, FolderOf(url));
    if (!parsed.ok()) {
        engine.log.Warning("Datafile parse error: " + parsed.error().message);
        co_return;
    }
    ApplyCatalogue(std::move(*parsed));
}

void CPModel::ApplyCatalogue(Catalogue catalogue) {
    dataFile = std::move(catalogue.dataFile);
    thisGame = std::move(catalogue.thisGame);
    gamesToAdvertise = std::move(catalogue.gamesToAdvertise);
    AdvertiseOnlyFirstGame = catalogue.AdvertiseOnlyFirstGame;
    ShowDirectlyFromWidget = catalogue.ShowDirectlyFromWidget;
    WidgetRefreshRate = catalogue.WidgetRefreshRate;
    // FillQueue appends, so games left from an earlier catalogue must be removed first.
    gameAdvertisingQueue.clear();
    FillQueue();
    if (!gamesToAdvertise.empty()) PrepareNextAdvertisement();
}

void CPModel::FillQueue() {
    if (gamesToAdvertise.empty()) return;
    // With only the first game queued, each refill brings the same one back.
    if (AdvertiseOnlyFirstGame)
        gameAdvertisingQueue.push_back(gamesToAdvertise.front());
    else
        gameAdvertisingQueue.insert(gameAdvertisingQueue.end(), gamesToAdvertise.begin(), gamesToAdvertise.end());
}

void CPModel::PrepareNextAdvertisement() {
    // The queue is refilled only when it runs out: with games A, B and C the turns are A, B, C,
    // and the fourth call refills it and gives A again.
    if (gameAdvertisingQueue.empty()) FillQueue();
    if (gameAdvertisingQueue.empty()) {
        currentGame = nullptr;
        return;
    }
    currentGame = gameAdvertisingQueue.front();
    gameAdvertisingQueue.pop_front();
    if (!currentGame->IconAsSprite) {
        // A game can come round again while its icon is still loading; the running download will
        // send AdvertiseLoaded, so no second one starts. After a failure the game is no longer in
        // the list, and its next turn tries again.
        if (std::find(iconsLoading_.begin(), iconsLoading_.end(), currentGame.get()) == iconsLoading_.end())
            StartRoutine(DownloadIcon(currentGame));
    } else {
        Notify(CPNotification::AdvertiseLoaded);
    }
}

// The shared pointer keeps the game alive during the wait, even if a new catalogue replaces the
// lists, so the plain pointer in iconsLoading_ stays valid until it is erased.
fern::Routine CPModel::DownloadIcon(std::shared_ptr<Game> game) {
    auto& engine = this->engine();
    auto address = dataFile ? IconAddress(*dataFile, *game) : fern::Result<std::string>(fern::Error{"no catalogue"});
    if (!address.ok()) {
        engine.log.Warning("Assets download error: " + address.error().message);
        co_return;
    }
    // Marked only after the address check, because that exit would not remove the mark.
    iconsLoading_.push_back(game.get());
    ++downloads_;
    auto request = engine.http.GetBytes(*address, Options(kIconLimits.maxBytes));
    const fern::HttpRequest* pending = request.get();
    co_await fern::WaitUntil([pending] { return pending->isDone(); });
    --downloads_;
    // Erased before the error check; a mark left behind would block later downloads of this icon.
    std::erase(iconsLoading_, game.get());
    if (!request->ok()) {
        engine.log.Warning("Assets download error: " + request->error());
        co_return;
    }
    MakeIcon(*game, request->bytes());
    // MakeIcon reports failure only in the log, so the sprite itself shows whether there is
    // something to display.
    if (game->IconAsSprite) Notify(CPNotification::AdvertiseLoaded);
}

void CPModel::MakeIcon(Game& game, const std::vector<std::uint8_t>& bytes) {
    auto& engine = this->engine();
    // The raw bytes are checked against kIconLimits first, so an image that fails never reaches
    // the decoder.
    auto checked = fern::CheckImage(bytes, kIconLimits);
    if (!checked.ok()) {
        engine.log.Warning("DownloadGraphicalAsset error: " + game.IconName + ": " + checked.error().message);
        return;
    }
    auto texture = engine.graphics.imageDecoder->Decode(bytes, *checked);
    if (!texture.ok()) {
        engine.log.Warning("DownloadGraphicalAsset error: " + game.IconName + ": " + texture.error().message);
        return;
    }
    game.Icon = std::make_shared<const fern::Texture2D>(std::move(*texture));
    // PrepareNextAdvertisement tests the sprite, not the texture: if no sprite is made, Icon is
    // set but the download is repeated at the game's next turn.
    game.IconAsSprite = engine.resources.CreateSprite("crosspromotion/" + game.IconName, game.Icon, {0.5f, 0.5f}, 100);
    if (!game.IconAsSprite) engine.log.Warning("parse to sprite error: " + game.IconName);
}

void CPModel::Register(fern::TypeRegistry& types) {
    types.Register<CPModel>("CPModel")
        .Field("ConfigFileUrl", &CPModel::ConfigFileUrl)
        .Field("reqTimeout", &CPModel::reqTimeout);
}

}  // namespace fizz
