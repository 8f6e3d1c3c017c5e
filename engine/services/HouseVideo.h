// HouseVideo: the desktop video-ads service. With no ad network on a desktop, a show plays a
// "house video" inside the game window: a full-screen card about the game with a countdown, a
// skip button after a while and a close button once the countdown ends.
// What it does not do: no network and no real video; the card's look is a prefab the game
// provides (see HouseVideoSettings::prefab), and nothing here knows the game.
// Depends on: Engine (objects, resources, real time, audio) and the interface module.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine/Engine.h"

namespace fern {

/// How a show ends: the player decides (the window), or as a scripted session says.
enum class HouseVideoScript { Player, Finish, Skip, Fail, None };

/// "finish", "skip", "fail" or "none"; nothing for any other text.
std::optional<HouseVideoScript> ReadHouseVideoScript(std::string_view text);

struct HouseVideoSettings {
    /// The overlay, instantiated as a root for each show. Children used: "Card/Countdown" (a
    /// Text), "Card/Progress" (a filled Image), "Skip" and "Close" (Buttons), "Card/Pages/*"
    /// (one page shown per show, in turn; each page's children swing in one after another).
    std::string prefab;
    double readySeconds = 1;      ///< real seconds after Initialize before placements are ready
    double lengthSeconds = 5;     ///< the countdown
    double skipAfterSeconds = 2;  ///< when the skip button appears
    bool noAds = false;           ///< no placement is ever ready
    HouseVideoScript script = HouseVideoScript::Player;
    /// Per placement name; a placement not named here follows `script`.
    std::map<std::string, HouseVideoScript> placements;
};

class HouseVideoAds : public IVideoAds {
public:
    /// `engine` must outlive the service (the engine that holds it does).
    HouseVideoAds(Engine& engine, HouseVideoSettings settings);
    /// Starts the clock after which placements are ready.
    void Initialize(std::string gameId) override;
    /// Ready once readySeconds have passed since Initialize, unless ads are off or the placement's
    /// script is None.
    bool IsReady(std::string placement) override;
    /// Plays the overlay (the game's sound paused meanwhile) and reports Finished when it is
    /// closed after the countdown, Skipped when skipped. A placement that is not ready or scripted
    /// to fail, or a show while another plays, reports Failed at once and shows nothing.
    void Show(std::string placement, std::function<void(AdResult)> done) override;

    /// True while an overlay is up.
    bool Playing() const {
        const GameObject* o = overlay_.get();
        return o && !o->destroying();
    }
    /// Videos shown so far, by placement name.
    const std::map<std::string, int>& Shown() const { return shown_; }
    HouseVideoScript ScriptOf(const std::string& placement) const;

    HouseVideoSettings settings;

private:
    Engine& engine_;
    std::optional<double> initializedAt_;
    Ref<GameObject> overlay_;
    std::map<std::string, int> shown_;
    int shows_ = 0;
};

/// The overlay's clock: counts down in real time, shows the skip and close buttons in time,
/// swings the page in, and for a scripted show takes the scripted way out by itself.
class HouseVideoPlayer : public Cloneable<HouseVideoPlayer> {
public:
    double lengthSeconds = 5;
    double skipAfterSeconds = 2;
    HouseVideoScript script = HouseVideoScript::Player;
    /// Runs once with the outcome, after the overlay is gone.
    std::function<void(AdResult)> done;

    /// The skip button's click.
    void Skip() { End(AdResult::Skipped); }
    /// The close button's click.
    void Close() { End(AdResult::Finished); }
    /// Real seconds since the show began.
    double elapsed() const { return elapsed_; }

protected:
    void Start() override;
    void Update() override;

private:
    void End(AdResult result);
    void Layout();
    GameObject* Child(std::string_view path) const;
    double elapsed_ = 0;
    bool ended_ = false;
};

}  // namespace fern
