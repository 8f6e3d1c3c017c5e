// Advertising: interstitial videos between levels and the remote settings that set how often.
// One object for the whole run: it starts the video-ads service, counts the ends of levels and
// shows a video at every showEvery-th one, and downloads the settings file in the background.
// Not here: rewarded videos (InitScript, AdRewardedVideoButton), reading the settings file
// (RemoteSettings), the video service itself (the engine's services).
// Depends on: the engine (services, HTTP client), RemoteSettings.
#pragma once

#include <memory>
#include <string>

#include "engine/engine/Engine.h"

namespace fizz {

class Advertising : public fern::Cloneable<Advertising> {
public:
    int showInterstitialEvery = 3;  ///< the cadence set with the scene, replaced by the remote one
    std::string androidId = "3091524";
    std::string iosId = "3091525";

    // Shared by the whole run.
    static thread_local std::string videoZone;          ///< placement of interstitials
    static thread_local std::string rewardedVideoZone;  ///< placement of rewarded videos
    static thread_local int interShowCounter;           ///< ends of level counted, plus one
    static thread_local int showEvery;                  ///< the cadence in force
    static thread_local int adsShown;                   ///< interstitials shown in this run
    static thread_local Advertising* Instance;
    /// Where the settings file is downloaded from (a full address, or one ending in "/" to which
    /// the file name is added); empty: nothing is downloaded. The programs set it before the game
    /// scene loads (--settings-url, FERNFIZZ_SETTINGS_URL, a session's settingsUrl).
    static thread_local std::string settingsAddress;

    float settingsTimeoutSeconds = 5;  ///< the download gives up after this long
    static constexpr std::size_t kSettingsMaxBytes = 1024;

    /// Counts one end of a level; at every showEvery-th one an interstitial is shown when ready.
    static void ShowInterstitial();
    /// The address the settings file is fetched from, or empty when none is set.
    static std::string SettingsUrl(const std::string& address);
    /// The download of the settings file, while it runs or once done; null when none started.
    const std::shared_ptr<fern::HttpRequest>& settingsRequest() const { return settingsRequest_; }

    Advertising() = default;
    Advertising(const Advertising&) = default;
    ~Advertising() override;

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void Start() override;

private:
    void OnSettings(const fern::HttpRequest& request);
    std::shared_ptr<fern::HttpRequest> settingsRequest_;
};

}  // namespace fizz
