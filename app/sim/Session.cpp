/*
 * Runs the game frame by frame for a scripted session: it starts a level or the whole app, feeds
 * in presses, drags and purchases, waits until the game has come to rest and describes the result
 * as JSON. Input goes through the runner's pointer and keys followed by a few frames, and the
 * waiting methods tell when the next input makes sense. Much of the state sits in statics of the
 * game, such as LevelManager::THIS, Shop and Advertising, which outlive a Session object.
 * StartLevel or StartApp must come before anything that goes through lm(), which insists on a
 * board. Game time moves only with frames, so waits in real time for downloads do not change how a
 * session plays.
 */
#include "app/sim/Session.h"

#include "app/sim/Bonus.h"
#include "app/sim/Scenario.h"

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/services/HouseVideo.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/BoostIcon.h"
#include "game/match/Item.h"
#include "game/play/TargetGUI.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/ads/AdRewardedVideoButton.h"
#include "game/progress/map/LevelsMap.h"
#include "game/progress/shop/PromoOffer.h"
#include "game/progress/shop/PromoOfferView.h"
#include "game/progress/shop/PurchaseButton.h"
#include "game/progress/shop/Shop.h"
#include "game/progress/shop/ShopCallbackView.h"
#include "game/resolve/BoardInvariants.h"
#include "game/services/Advertising.h"
#include "game/services/DesktopPurchases.h"
#include "game/services/DesktopServices.h"
#include "game/services/PurchaseDialog.h"
#include "game/services/crosspromotion/CPController.h"
#include "game/services/device/DeviceSettings.h"
#include "game/ui/menus/AnimationManager.h"

namespace fizz::sim {

namespace {

// Game seconds per frame: exactly one fixed step each, as fast as the machine allows.
constexpr double kFrame = 0.02;

// Pool entries may be empty or inactive, so being in the pool says nothing. A flower counts as
// flying while it is active and its sprite is enabled; an active one with a hidden sprite does not
// hold up the waits.
bool FlowerInFlight(const LevelManager& lm) {
    for (const auto& ref : lm.flowersPool) {
        const fern::GameObject* flower = ref.get();
        if (!flower || !flower->activeInHierarchy()) continue;
        if (const auto* sprite = flower->GetComponent<fern::SpriteRenderer>(); sprite && sprite->enabled())
            return true;
    }
    return false;
}

// No popup is in its opening or closing clip.
bool PopupsIdle(const fern::Engine& engine) {
    for (const AnimationManager* popup : engine.FindObjectsOfType<AnimationManager>())
        if (!popup->IsLabel() && (popup->IsOpening() || popup->IsClosing())) return false;
    // A bonus in play counts as a popup in motion, so WaitForRest and GameSettled both wait for it
    // too.
    return !BonusPlaying(engine);
}

// Walks up the parents and puts each name in front, which gives "Canvas/Menu/Play" for Play in
// Menu in Canvas. Two siblings with one name share a path, so it serves messages rather than as a
// unique key.
std::string PathOf(const fern::GameObject* object) {
    std::string path = object->name;
    for (const fern::Transform* t = object->transform()->parent(); t; t = t->parent())
        path = t->gameObject()->name + "/" + path;
    return path;
}

// The walk starts at the object itself, so an object is under itself. Buy depends on this when the
// press lands on the button's own object, and PressButton when the named object is the button.
bool Under(const fern::GameObject* object, const fern::GameObject* ancestor) {
    for (const fern::Transform* t = object->transform(); t; t = t->parent())
        if (t->gameObject() == ancestor) return true;
    return false;
}

// An inactive object ends the search of its whole branch, since nothing below it can be shown. A
// match does not end it: a child with the same name inside a match is collected as well.
void CollectNamed(fern::GameObject* object, const std::string& name, std::vector<fern::GameObject*>& out) {
    if (!object->activeInHierarchy()) return;
    if (object->name == name) out.push_back(object);
    for (fern::Transform* child : object->transform()->children())
        CollectNamed(child->gameObject(), name, out);
}

// Goes by the method name in the button's onClick bindings, not by the object's name, so a renamed
// button is still found by what it does.
bool BoundTo(const fern::Button& button, const std::string& operation) {
    for (const fern::MethodBinding& b : button.onClick)
        if (b.method == operation) return true;
    return false;
}

}  // namespace

Session::Session(std::uint64_t seed, const std::filesystem::path& dataDir, bool lean)
    : runner_(fern::EngineConfig{.seed = seed, .lean = lean}) {
    runner_.frameTime = kFrame;
    fern::Engine& e = runner_.engine;
    // Nothing of a replay may depend on the day it runs.
    e.clock.SetFixedUtc(fern::DateTime(2025, 1, 1, 12, 0, 0, fern::DateTimeKind::Utc));
    // Without a folder, or if the store there cannot be opened, the preferences live in memory.
    // The session then runs as usual but keeps nothing for a later one.
    if (dataDir.empty() || !e.prefs.Open(dataDir, &e.log).ok()) e.prefs.OpenInMemory();
    // The desktop store, its dialog answered by the session.
    e.services.purchases = std::make_unique<DesktopPurchases>(e, false);
    RegisterGameTypes(e.types);
    // This address is static, so one set by an earlier session in the same process would otherwise
    // still hold here.
    Advertising::settingsAddress.clear();
    // A session is a run of the app: what the app keeps for one run starts afresh.
    ScreenResolution::Reset();
    Rate::showedAtThisRun = false;
}

Session::~Session() {
    // The handler connected by StartApp captures `this`. Left connected, the next board to load
    // would call into a destroyed session. A token of 0 means that nothing is connected.
    if (piecesToken_) LevelManager::OnLevelLoaded.Disconnect(piecesToken_);
}

// For code that cannot go on without a board: it fails the check when there is none. Code that can
// handle a missing board uses board(), which returns null.
LevelManager& Session::lm() const {
    fern::Check(LevelManager::THIS != nullptr, "the session has started no level");
    return *LevelManager::THIS;
}

LevelManager* Session::board() const {
    return LevelManager::THIS;
}

void Session::WriteStore(const std::vector<std::pair<std::string, nlohmann::json>>& store) {
    fern::PlayerPrefs& prefs = engine().prefs;
    // If the given store holds the launch key, it is taken as that of a player who has been here
    // before, and no first-run values are added. Otherwise the first-run values are written first
    // and the given entries go over them, so a scenario can change a single value and keep the
    // other starting values.
    const bool launched = std::any_of(store.begin(), store.end(),
                                      [](const auto& entry) { return entry.first == PrefKeys::kLauched; });
    if (!launched) {
        InitScript::WriteFirstRun(prefs, InitScript::kCapOfLife, InitScript::kFirstGems);
        prefs.SetInt(PromoOffer::KEY_PROMO_OFFER_FIRST_TIME, 1);
    }
    for (const auto& [key, value] : store) {
        // The integer test must come first, because is_number() is true for whole numbers too and
        // 5 would be stored as a float. ReadStore has already made sure that whole numbers fit an
        // int.
        if (value.is_number_integer())
            prefs.SetInt(key, value.get<int>());
        else if (value.is_number())
            prefs.SetFloat(key, value.get<float>());
        else if (value.is_string())
            prefs.SetString(key, value.get<std::string>());
    }
    // A failed save is logged and the session goes on with the values set above.
    if (auto r = prefs.Save(); !r.ok()) engine().log.Error(r.error().message);
}

fern::Result<void> Session::ProvideLevel(const std::string& levelText, int levelNumber) {
    // Held in memory, so a run that is killed leaves nothing behind.
    engine().resources.texts["Levels/" + std::to_string(levelNumber)] = levelText;
    return fern::Ok();
}

fern::Result<void> Session::StartLevel(const std::string& levelText, int levelNumber,
                                       const std::optional<StartingPieces>& pieces) {
    fern::Engine& e = runner_.engine;
    if (auto r = ProvideLevel(levelText, levelNumber); !r.ok()) return r;
    const std::string name = std::to_string(levelNumber);
    // The scene is loaded once per session. Later calls find the same board through
    // LevelManager::THIS and load just another level into it.
    if (!sceneLoaded_) {
        auto scene = e.resources.LoadScene("game");
        if (!scene.ok()) return scene.error();
        sceneLoaded_ = true;
    }
    LevelManager* board = LevelManager::THIS;
    if (!board) return fern::Error{"the game scene has no LevelManager"};
    // The number goes both into the stored preference and into the static before PrepareGame
    // starts the load, so neither still names the level played before.
    e.prefs.SetInt(PrefKeys::kOpenLevel, levelNumber);
    InitScript::openLevel = levelNumber;
    // Play was pressed: whatever popup was up has gone.
    if (fern::GameObject* canvas = e.Find("CanvasGlobal"))
        for (fern::Transform* popup : canvas->transform()->children())
            popup->gameObject()->SetActive(false);
    // Emptied just before the load, so that an error found in the log below comes from this level
    // and not from something earlier.
    e.log.Clear();
    // Setting this state loads the level within the call, which is why levelLoaded can be tested
    // on the next line without running a frame.
    board->gameStatus(GameState::PrepareGame);
    if (!board->levelLoaded) {
        // The loader logs what is wrong with the file.
        for (auto it = e.log.Lines().rbegin(); it != e.log.Lines().rend(); ++it)
            if (it->level == fern::LogLevel::Error) return fern::Error{it->text};
        return fern::Error{"Levels/" + name + ": the level did not load"};
    }
    // The fit is tested before the first piece is placed, so a misfit is reported with the board's
    // pieces untouched. It cannot be tested earlier, as the board's shape is known only after the
    // load.
    if (pieces)
        if (auto fits = pieces->Fits(*board); !fits.ok())
            return fern::Error{"pieces: " + fits.error().message};
    if (fern::GameObject* level = board->Level.get())
        if (fern::Transform* banner = level->transform()->Find("Canvas/PrePlay"))
            banner->gameObject()->SetActive(false);
    board->gameStatus(GameState::WaitForPopup);
    if (pieces) pieces->Place(*board);
    return fern::Ok();
}

// No board exists yet, so the pieces are handed over as a hook that waits for the next one to
// load. It must be connected before the scene is loaded. A misfit shows up inside that hook, where
// no result can be returned, so it is kept in piecesError_. Success means that the game has also
// settled after its start.
fern::Result<void> Session::StartApp(const std::optional<StartingPieces>& pieces) {
    if (pieces)
        piecesToken_ = pieces->PlaceOnNextBoard([this](const fern::Error& misfit) {
            // Tells the destructor that there is nothing left to disconnect.
            piecesToken_ = 0;
            piecesError_ = "pieces: " + misfit.message;
        });
    auto scene = engine().resources.LoadScene("start");
    if (!scene.ok()) return scene.error();
    sceneLoaded_ = true;
    if (!Settle()) return fern::Error{"the game did not settle after it started"};
    return fern::Ok();
}

void Session::SetDevice(const DeviceFacts& facts) {
    // Works with the fake device alone; with another device service the cast gives null and the
    // call changes nothing.
    auto* fake = dynamic_cast<fern::FakeDeviceInfo*>(engine().services.deviceInfo.get());
    if (!fake) return;
    if (facts.screen) fake->screenSize = *facts.screen;
    if (facts.memoryMB) fake->systemMemoryMB = *facts.memoryMB;
    if (facts.safeArea) fake->safeArea = *facts.safeArea;
    // A screen set without a safe area has no notch.
    if (facts.screen && !facts.safeArea) fake->safeArea = {0, 0, facts.screen->x, facts.screen->y};
}

// Counts game time, not real time: with 0.02 seconds a frame, a limit of 1 second is 50 frames.
// The condition is tested before each frame and once more after the last, so one that already
// holds costs no frame. It is called once per frame end, which lets WaitForChain keep state
// between its calls.
bool Session::StepUntil(const std::function<bool()>& done, double maxSeconds) {
    const int frames = static_cast<int>(maxSeconds / kFrame);
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        runner_.Frames(1);
    }
    return done();
}

// True from the first state that decides the level, not just at the final Win or GameOver.
// Animations may therefore still run when this turns true; WaitForRest waits for those.
bool Session::LevelEnded() const {
    switch (lm().gameStatus()) {
        case GameState::PreWinAnimations:
        case GameState::Win:
        case GameState::GameOver:
        case GameState::PreFailed:
        case GameState::PreFailedBomb:
            return true;
        default:
            return false;
    }
}

// True means that a chain can be drawn or that the level has ended, so the caller has to ask
// LevelEnded to tell the two apart. False means that the time ran out.
bool Session::WaitForChain(double maxSeconds) {
    // Ready at two frame ends in a row: pieces made in the first have started (and chosen
    // their colours) by the second.
    bool readyBefore = false;
    return StepUntil(
        [&] {
            if (LevelEnded()) return true;
            const bool ready = lm().gameStatus() == GameState::Playing && !lm().DragBlocked();
            const bool twice = ready && readyBefore;
            // Remembered for the next frame end. Ready at frames 10 and 11 returns at 11, while
            // ready, blocked, ready has to start counting again.
            readyBefore = ready;
            return twice;
        },
        maxSeconds);
}

// Draws as a finger would: down on the first cell, a move to each further one, up where the last
// one was. The frame after each step lets the game take in that cell before the pointer goes on. A
// chain of three cells on the board takes four frames, 0.08 game seconds.
void Session::DrawChain(const std::vector<Cell>& cells) {
    fern::Vector3 last;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        const Square* cell = lm().GetSquare(cells[k].first, cells[k].second);
        if (!cell) continue;
        last = cell->transform()->position();
        if (k == 0)
            runner_.PointerDownAt(last);
        else
            runner_.PointerMoveAt(last);
        runner_.Frames(1);
    }
    // Without cells no position was set and no pointer went down, so there is nothing to release.
    if (cells.empty()) return;
    runner_.PointerUpAt(last);
    runner_.Frames(1);
}

bool Session::WaitForRest(double maxSeconds) {
    return StepUntil(
        [&] {
            const GameState state = lm().gameStatus();
            // PreWinAnimations, PreFailed and PreFailedBomb lead on to something else and do not
            // count as rest; Win and GameOver do. A level that has not ended goes straight to the
            // test of the board, the flowers and the popups.
            if (LevelEnded() && state != GameState::Win && state != GameState::GameOver) return false;
            return BoardInvariants::AtRest(lm()) && !FlowerInFlight(lm()) && PopupsIdle(engine());
        },
        maxSeconds);
}

// Null when the video service is of another kind. The describing methods use this to tell whether
// the session was given videos.
fern::HouseVideoAds* Session::videos() const {
    return dynamic_cast<fern::HouseVideoAds*>(runner_.engine.services.videoAds.get());
}

void Session::SetVideos(fern::HouseVideoScript all,
                        std::map<std::string, fern::HouseVideoScript> placements) {
    // Starts from the game's own settings and replaces only the script and the placements. The
    // service as a whole is then exchanged, so its counts of shown videos start again and a
    // pointer got from videos() before is no longer valid.
    fern::HouseVideoSettings settings = GameHouseVideo();
    settings.script = all;
    settings.placements = std::move(placements);
    engine().services.videoAds = std::make_unique<fern::HouseVideoAds>(engine(), std::move(settings));
}

void Session::SetSettingsAddress(const std::string& address) {
    Advertising::settingsAddress = address;
}

void Session::AwaitSettings() {
    if (Advertising::SettingsUrl(Advertising::settingsAddress).empty()) return;
    // The download starts with the advertising object's first frame.
    if (!Advertising::Instance || !Advertising::Instance->settingsRequest()) runner_.Frames(1);
    const Advertising* ads = Advertising::Instance;
    // Still no request after that frame means that none was started, so there is nothing to wait
    // for.
    if (!ads || !ads->settingsRequest()) return;
    // Real time, bounded by the request's own time-out; the game clock does not move meanwhile,
    // so the session plays the same whichever moment the answer arrives.
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(ads->settingsTimeoutSeconds + 2);
    // Poll moves the request on without running a frame. When the time is up the method simply
    // returns, and the session continues without the settings.
    while (!ads->settingsRequest()->isDone() && std::chrono::steady_clock::now() < until) {
        runner_.engine.http.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool Session::Settled() const {
    return GameSettled(runner_.engine);
}

// Tells whether the game has stopped moving by itself and waits for the player. A missing board
// counts as not settled, since the start is then not finished.
bool GameSettled(const fern::Engine& engine) {
    const LevelManager* b = LevelManager::THIS;
    if (const auto* v = dynamic_cast<const fern::HouseVideoAds*>(engine.services.videoAds.get()); v && v->Playing())
        return false;
    if (!b || !PopupsIdle(engine) || Shop::IsBusy(const_cast<fern::Engine&>(engine))) return false;
    // The listed states pass on by themselves. Playing needs a board at rest that takes a drag,
    // with no flower on its way. The rest, such as Win, GameOver and PreFailed, are settled once
    // the popups are idle, which was tested above. PreFailed thus counts as settled here, though
    // not as rest in WaitForRest.
    switch (b->gameStatus()) {
        case GameState::PrepareGame:
        case GameState::WaitForPopup:
        case GameState::PrepareBoosts:
        case GameState::PreWinAnimations:
        case GameState::PreFailedBomb:
        case GameState::RegenLevel:
            return false;
        case GameState::Playing:
            return !b->DragBlocked() && BoardInvariants::AtRest(*b) && !FlowerInFlight(*b);
        default:
            return true;
    }
}

bool Session::Settle(double maxSeconds) {
    // A purchase's dialog is answered as it comes; a game that keeps asking never settles.
    for (int answered = 0; answered < 100;) {
        if (!WaitForDownloads()) return false;
        // A waiting dialog ends the wait too, because the session itself has to answer it. The
        // limit holds for each round of the loop, not for all rounds together.
        if (!StepUntil([this] { return Settled() || DialogWaiting(); }, maxSeconds)) return false;
        if (DialogWaiting()) {
            if (!AnswerDialog().ok()) return false;
            // Only answered dialogs count towards the limit of 100. A round that repeats because
            // of a new download does not.
            ++answered;
            continue;
        }
        // The frames just run may have started another download whose answer can still change the
        // game, so the loop goes round again until none is pending.
        if (engine().http.PendingCount() == 0) return true;
    }
    return false;
}

bool Session::WaitForDownloads(double realSeconds) {
    fern::HttpClient& http = engine().http;
    // One limit in real time for the whole call, however many downloads there are.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (http.PendingCount() > 0) {
        // Frames stand still until every pending answer has arrived: with two pending and one
        // ready it sleeps. The game then gets the answers at the same frame whether the network
        // was fast or slow. When all are ready, the frame below hands them over, and the loop
        // catches downloads started by that.
        if (http.ReadyCount() < http.PendingCount()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        runner_.Frames(1);
    }
    return true;
}

void Session::SetClock(fern::DateTime utc) {
    engine().clock.SetFixedUtc(utc);
}

// Jumps the wall clock and the real-time count but runs a single frame. After Advance(3600) the
// clock is an hour on, while game time has moved by no more than one frame. Use Wait to let the
// game itself run on.
void Session::Advance(double seconds) {
    fern::Engine& e = engine();
    e.clock.Advance(fern::TimeSpan::FromSeconds(seconds));
    e.time.realtimeSinceStartup += seconds;
    runner_.Frames(1);
}

void Session::SetPurchaseAnswer(PurchaseAnswer answer) {
    answer_ = answer;
    // Failing is a matter of the store and not of the dialog: AnswerDialog presses "Buy" for Fail
    // as it does for Complete, and this flag makes the difference. It is set on the store in place
    // now, so a store put in later would not carry it.
    if (DesktopPurchases* s = store()) s->fails = answer == PurchaseAnswer::Fail;
}

DesktopPurchases* Session::store() const {
    return dynamic_cast<DesktopPurchases*>(runner_.engine.services.purchases.get());
}

bool Session::DialogWaiting() const {
    const DesktopPurchases* s = store();
    return s && s->OpenDialog();
}

// Presses the dialog's own button, so a purchase takes the same way through the interface as a
// player's. An error here means that the button was not found or not reached, not that the
// purchase failed.
fern::Result<void> Session::AnswerDialog() {
    const char* button = answer_ == PurchaseAnswer::Cancel ? "Cancel" : "Buy";
    auto pressed = PressButton(DesktopPurchases::kDialogName, button);
    if (!pressed.ok()) return fern::Error{"the store's dialog: " + pressed.error().message};
    return fern::Ok();
}

void Session::Wait(double seconds) {
    // A reference, so the loop sees the time move on with each frame.
    const fern::Time& t = engine().time;
    const double gameEnd = t.time + seconds, realEnd = t.realtimeSinceStartup + seconds;
    // The small margin absorbs rounding: frames of 0.02 added up may end just short of the target,
    // and without it one frame too many would run. Waiting 0.1 seconds takes five frames at normal
    // speed.
    while (t.time < gameEnd - 1e-9) {
        // A paused game's clock stands still: real time stands in for it.
        if (t.timeScale == 0 && t.realtimeSinceStartup >= realEnd - 1e-9) break;
        runner_.Frames(1);
    }
}

// Down and up lie in separate frames, so the game sees a press and then a release. The result is
// Ok even if nothing lies at that point; Click adds the check that a button was reached.
fern::Result<void> Session::PressAt(fern::Vector2 screen) {
    runner_.PointerDown(screen);
    runner_.Frames(1);
    runner_.PointerUp(screen);
    runner_.Frames(1);
    return fern::Ok();
}

// Presses the centre of any shown interface object, button or not. It does not find out whether
// something else lies on top, so Ok means that the press was made, not that the object took it.
fern::Result<void> Session::Press(const std::string& path) {
    fern::GameObject* object = engine().Find(path);
    if (!object) return fern::Error{"no object \"" + path + "\""};
    if (!object->activeInHierarchy()) return fern::Error{"\"" + path + "\" is not shown"};
    const auto* rect = object->GetComponent<fern::RectTransform>();
    if (!rect || !fern::ResolvePlacement(*object).canvas)
        return fern::Error{"\"" + path + "\" is not on an interface canvas"};
    // Taken after the checks above: the rectangle gives a place on the screen only for an object
    // that belongs to a canvas.
    const fern::Rect r = rect->GetScreenRect();
    return PressAt({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
}

fern::Result<void> Session::PressButton(const std::string& under, const std::string& operation) {
    std::vector<fern::GameObject*> roots;
    if (!under.empty()) {
        // Names need not be unique, so every shown object of that name is collected, and a button
        // under any of them will do.
        for (fern::GameObject* root : engine().Roots())
            CollectNamed(root, under, roots);
        if (roots.empty()) return fern::Error{"no object \"" + under + "\" is shown"};
    }
    std::vector<fern::Button*> found;
    for (fern::Button* button : engine().FindObjectsOfType<fern::Button>()) {
        if (!button->isActiveAndEnabled() || !BoundTo(*button, operation)) continue;
        if (!under.empty() && std::none_of(roots.begin(), roots.end(), [button](const fern::GameObject* r) {
                return Under(button->gameObject(), r);
            }))
            continue;
        found.push_back(button);
    }
    const std::string where = under.empty() ? std::string() : " under \"" + under + "\"";
    if (found.empty()) return fern::Error{"no shown button" + where + " is bound to " + operation};
    // Two matches are an error, not a choice of the first, since the order of objects would then
    // decide what a scenario does. The message lists the paths, so that the caller can see which
    // name to put in front.
    if (found.size() > 1) {
        std::string paths;
        for (const fern::Button* b : found)
            paths += (paths.empty() ? "" : ", ") + PathOf(b->gameObject());
        return fern::Error{std::to_string(found.size()) + " shown buttons" + where + " are bound to " +
                           operation + " (" + paths + "); name the popup as \"Popup." + operation + "\""};
    }
    return Click(found.front());
}

// Finds the button by the boost it stands for. As in PressButton, more than one match is an error;
// here the icon must also belong to a canvas, because the press needs a place on the screen.
fern::Result<void> Session::PressBoost(BoostType type) {
    std::vector<fern::Button*> found;
    for (const BoostIcon* icon : engine().FindObjectsOfType<BoostIcon>()) {
        if (icon->type != type || !icon->gameObject()->activeInHierarchy()) continue;
        fern::Button* button = icon->GetComponent<fern::Button>();
        if (button && button->isActiveAndEnabled() && fern::ResolvePlacement(*icon->gameObject()).canvas)
            found.push_back(button);
    }
    const std::string name = NameOf(type);
    if (found.empty()) return fern::Error{"no shown boost button is a " + name};
    if (found.size() > 1) {
        std::string paths;
        for (const fern::Button* b : found)
            paths += (paths.empty() ? "" : ", ") + PathOf(b->gameObject());
        return fern::Error{std::to_string(found.size()) + " shown boost buttons are a " + name + " (" +
                           paths + ")"};
    }
    return Click(found.front());
}

// Presses the button's centre with the pointer, then checks through a listener of its own that the
// button really took the click. This is how a press caught by a popup on top becomes an error
// instead of going unnoticed.
fern::Result<void> Session::Click(fern::Button* button) {
    // Made before the press, as the button may no longer exist when a message needs its path.
    const std::string path = PathOf(button->gameObject());
    if (!button->IsInteractable()) return fern::Error{"the button " + path + " cannot be pressed now"};
    bool clicked = false;
    // Held from before the press: the press may remove the button (and a pointer to it then dangles).
    const fern::Ref<fern::Button> held(button);
    const fern::SignalToken token = button->onClicked.Connect([&clicked] { clicked = true; });
    fern::Result<void> pressed = fern::Ok();
    if (const auto* rect = button->GetComponent<fern::RectTransform>()) {
        const fern::Rect r = rect->GetScreenRect();
        pressed = PressAt({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    }
    // The listener refers to the local `clicked`, so it has to go before this method returns. If
    // the press destroyed the button, the held reference gives null and there is nothing to
    // disconnect.
    if (fern::Button* still = held.get()) still->onClicked.Disconnect(token);
    if (!pressed.ok()) return pressed;
    // Also reached when the button has no RectTransform: no press was made then, and `clicked` is
    // still false.
    if (!clicked) return fern::Error{"the press on " + path + " did not reach it (something covers it)"};
    return fern::Ok();
}

// Buys as a player can, by a button that is in view in the open shop. When the press opens the
// store's dialog, it is answered at once as SetPurchaseAnswer laid down. Ok means that the presses
// went through, not that the purchase succeeded.
fern::Result<void> Session::Buy(const std::string& productId) {
    fern::Engine& e = engine();
    if (!Shop::isShopOpened || e.FindScene(Shop::kScene) < 0) return fern::Error{"the shop is not open"};
    fern::UiSystem& ui = e.Module<fern::UiSystem>();
    std::vector<std::string> inView;
    fern::Button* chosen = nullptr;
    for (PurchaseButton* p : e.FindObjectsOfType<PurchaseButton>()) {
        auto* button = p->GetComponent<fern::Button>();
        const auto* rect = p->GetComponent<fern::RectTransform>();
        if (!button || !rect || !button->isActiveAndEnabled()) continue;
        // In view: the press on its centre would land on it.
        const fern::Rect r = rect->GetScreenRect();
        // The topmost object may be a child of the button, such as its label, so a hit anywhere
        // under the button counts. A button scrolled out of view or covered is skipped.
        const fern::GameObject* hit = ui.Raycast({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
        if (!hit || !Under(hit, p->gameObject())) continue;
        inView.push_back(p->productId);
        // The first button in view with this product is taken; a second one is no error here,
        // unlike in PressButton.
        if (p->productId == productId && !chosen) chosen = button;
    }
    if (!chosen) {
        std::string shown;
        for (const std::string& id : inView)
            shown += (shown.empty() ? "" : ", ") + id;
        return fern::Error{"no purchase button in view carries \"" + productId +
                           "\" (in view: " + (shown.empty() ? std::string("none") : shown) + ")"};
    }
    if (auto r = Click(chosen); !r.ok()) return r;
    if (DialogWaiting()) return AnswerDialog();
    return fern::Ok();
}

// The cell's position in the world is turned into a screen point, so the tap goes the way of a
// real one. Without a board, or for a cell outside it, there is an error and no press.
fern::Result<void> Session::TapCell(Cell cell) {
    const LevelManager* b = board();
    const Square* square = b ? b->GetSquare(cell.first, cell.second) : nullptr;
    if (!square) return fern::Error{"no board cell " + CellText(cell)};
    return PressAt(runner_.ToScreen(square->transform()->position()));
}

fern::Result<void> Session::TapMapLevel(int number) {
    const LevelsMap* map = LevelsMap::_instance;
    const std::size_t count = LevelsMap::GetMapLevels().size();
    if (!map || count == 0) return fern::Error{"the game has no level map"};
    // Asked for by number, and null for one the map does not have. The count goes into the
    // message, so the caller sees the range.
    const MapLevel* level = map->GetLevel(number);
    if (!level)
        return fern::Error{"the map has no level " + std::to_string(number) + " (it has levels 1 to " +
                           std::to_string(count) + ")"};
    if (!level->gameObject()->activeInHierarchy()) return fern::Error{"the map is not shown"};
    // As a player would: the map scrolled until the marker is on screen, then a tap on it.
    if (MapCamera* scrolling = map->MapCamera.get()) scrolling->CentreOn(level->transform()->position());
    // Lets the scrolled camera take effect. The screen point below must be worked out after this
    // frame, or it could belong to the old view.
    runner_.Frames(1);
    return PressAt(runner_.ToScreen(level->transform()->position()));
}

// Escape stands for the back key.
void Session::PressBack() {
    runner_.PressKey(fern::KeyCode::Escape);
}

// Needs a board, as it goes through lm(). The ordered JSON type keeps keys in the order they are
// added, so moving a line here changes the output text even when the values stay the same.
nlohmann::ordered_json Session::Describe() const {
    const LevelManager& b = lm();
    nlohmann::ordered_json j;
    j["state"] = NameOf(b.gameStatus());
    j["Score"] = b.Score;
    j["Limit"] = b.Limit;
    j["moveID"] = b.moveID;
    j["stars"] = b.stars;
    j["TargetBlocks"] = b.TargetBlocks;
    j["TargetCages"] = b.TargetCages;
    j["TargetBombs"] = b.TargetBombs;
    nlohmann::ordered_json counts = nlohmann::ordered_json::array();
    for (const CollectedIngredients& entry : b.ingrTarget)
        counts.push_back(entry.count);
    j["ingrTarget"] = std::move(counts);
    // What the player reads on the goal panel: each tile's counter as drawn, and whether the
    // tile has hidden it for its check.
    nlohmann::ordered_json panel = nlohmann::ordered_json::array();
    for (const fern::GameObject* tile : b.GoalPanelTiles()) {
        const auto* gui = tile->GetComponent<TargetGUI>();
        const fern::GameObject* counter = gui ? gui->text.get() : nullptr;
        const auto* text = counter ? counter->GetComponent<fern::Text>() : nullptr;
        panel.push_back({{"tile", tile->name},
                         {"text", text ? text->text : ""},
                         {"done", counter && !counter->activeSelf()}});
    }
    j["goalPanel"] = std::move(panel);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    // Rows are the outer list, so a cell is read as cells[row][col], the other way round from
    // GetSquare(col, row).
    for (int row = 0; row < b.maxRows; ++row) {
        nlohmann::ordered_json line = nlohmann::ordered_json::array();
        for (int col = 0; col < b.maxCols; ++col) {
            const Square* cell = b.GetSquare(col, row);
            nlohmann::ordered_json c;
            // A place without a cell is written as NONE with no layers, cageHP 0 and no item. The
            // grid therefore has the full maxRows by maxCols shape, and indices match the board.
            c["type"] = NameOf(cell ? cell->type : SquareTypes::NONE);
            int layers = 0;
            if (cell)
                for (const auto& layer : cell->block)
                    layers += layer ? 1 : 0;
            c["layers"] = layers;
            c["cageHP"] = cell ? cell->cageHP : 0;
            const Item* piece = cell ? cell->item.get() : nullptr;
            if (piece) {
                nlohmann::ordered_json p;
                p["color"] = piece->COLOR;
                p["type"] = NameOf(piece->CurrentType);
                p["bombTimer"] = piece->bombTimer;
                c["item"] = std::move(p);
            } else {
                c["item"] = nullptr;
            }
            line.push_back(std::move(c));
        }
        rows.push_back(std::move(line));
    }
    j["cells"] = std::move(rows);
    DescribeGame(j);
    return j;
}

// Adds what lies around the board: popups, the player's store, scenes, adds-on services and the
// shop. It writes into the object that Describe has begun, so its keys follow the board's.
void Session::DescribeGame(nlohmann::ordered_json& j) const {
    const fern::Engine& e = runner_.engine;
    j["gameStatus"] = NameOf(lm().gameStatus());
    nlohmann::ordered_json popups = nlohmann::ordered_json::array();
    // Looks at direct children alone, so a popup nested deeper is not listed. Labels are left out
    // although they carry the same component. A missing parent adds nothing.
    auto list = [&popups](const fern::GameObject* parent) {
        if (!parent) return;
        for (const fern::Transform* child : parent->transform()->children()) {
            const fern::GameObject* o = child->gameObject();
            const auto* popup = o->GetComponent<AnimationManager>();
            if (o->activeInHierarchy() && popup && !popup->IsLabel()) popups.push_back(o->name);
        }
    };
    list(e.Find("CanvasGlobal"));
    if (const fern::GameObject* level = lm().Level.get())
        if (const fern::Transform* canvas = level->transform()->Find("Canvas")) list(canvas->gameObject());
    j["popups"] = std::move(popups);
    j["openLevel"] = InitScript::openLevel;

    const fern::PlayerPrefs& prefs = e.prefs;
    nlohmann::ordered_json store;
    store["Gems"] = prefs.GetInt(PrefKeys::kGems);
    store["Lifes"] = prefs.GetInt(PrefKeys::kLifes);
    store["OpenLevel"] = prefs.GetInt(PrefKeys::kOpenLevel);
    nlohmann::ordered_json boosts;
    for (const auto& [type, name] : fern::EnumNames<BoostType>::Get())
        if (type != BoostType::None) boosts[name] = prefs.GetInt(PrefKeys::BoostKey(type));
    store["boosts"] = std::move(boosts);
    // Stars by level number, in level order (the keys sort by their zero-padded numbers).
    std::vector<std::pair<int, int>> stars;
    for (const auto& [key, value] : prefs.Entries()) {
        int level = 0;
        char tail[16] = {};
        // Picks the star entries out of all preferences: "Level.007.StarsCount" gives level 7 and
        // the tail "StarsCount". Both parts must be read and the tail must match exactly, so other
        // keys of a level are passed over. The width of 15 leaves room for the closing zero in the
        // 16 characters.
        if (std::sscanf(key.c_str(), "Level.%d.%15s", &level, tail) != 2 || std::string(tail) != "StarsCount")
            continue;
        // Entries of another type and counts of 0 are left out, so a level missing from the list
        // has no stars.
        if (const int* n = std::get_if<int>(&value); n && *n > 0) stars.emplace_back(level, *n);
    }
    std::sort(stars.begin(), stars.end());
    nlohmann::ordered_json byLevel = nlohmann::ordered_json::object();
    for (const auto& [level, n] : stars)
        byLevel[std::to_string(level)] = n;
    store["stars"] = std::move(byLevel);
    j["store"] = std::move(store);

    nlohmann::ordered_json all = nlohmann::ordered_json::object();
    // Writes each preference with the type it is stored in, so a whole number stays one in the
    // JSON and a text stays a text.
    for (const auto& entry : prefs.Entries())
        std::visit([&all, &key = entry.first](const auto& v) { all[key] = v; }, entry.second);
    j["prefs"] = std::move(all);

    nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
    for (int i = 0; i < e.SceneCount(); ++i)
        if (e.IsSceneLoaded(i)) scenes.push_back(e.SceneName(i));
    j["scenes"] = std::move(scenes);
    j["bonus"] = BonusState(e);

    j["adsShown"] = Advertising::adsShown;
    // Without "videos" the test fake has no video ready: none can have been shown.
    nlohmann::ordered_json shown = nlohmann::ordered_json::object();
    if (const fern::HouseVideoAds* v = videos())
        for (const auto& [placement, count] : v->Shown())
            if (placement != Advertising::videoZone) shown[placement] = count;
    j["videosShown"] = std::move(shown);
    j["showEvery"] = Advertising::showEvery;

    // Only sessions that use them say so, so earlier outputs stay as they were.
    if (const auto* opener = dynamic_cast<const fern::FakeUrlOpener*>(e.services.urlOpener.get());
        opener && !opener->Opened().empty())
        j["opened"] = opener->Opened();
    // Needs both the cross-promotion object and a catalogue address; otherwise the key is missing
    // altogether, which is not the same as a widget that is present but hidden.
    if (const CPApplication* promo = CrossPromotion(); promo && !CPModel::DefaultConfigFileUrl.empty()) {
        nlohmann::ordered_json cp;
        const CPWidget* widget = e.FindObjectOfType<CPWidget>(true);
        // Counts as shown only when its object is active and a game is assigned, which also makes
        // the access to the game's name below valid. Otherwise the value is null.
        const bool widgetShown =
            widget && widget->widget && widget->widget->activeInHierarchy() && widget->shownGame();
        cp["widget"] =
            widgetShown ? nlohmann::ordered_json(widget->shownGame()->Name) : nlohmann::ordered_json();
        const CPConfirmationWindow* window =
            promo->view() ? promo->view()->confirmationWindow.get() : nullptr;
        const bool windowShown =
            window && window->window && window->window->activeInHierarchy() && window->game();
        cp["window"] = windowShown ? nlohmann::ordered_json(window->game()->Name) : nlohmann::ordered_json();
        j["crossPromotion"] = std::move(cp);
    }
    j["shop"] = DescribeShop();
}

nlohmann::ordered_json Session::DescribeShop() const {
    nlohmann::ordered_json shop;
    // The shop's static pointers are used only while it is open. With it closed, `s` is null and
    // all that hangs on it below, the promo window, the result and the video button, reads as not
    // shown.
    const Shop* s = Shop::isShopOpened ? Shop::instance : nullptr;
    const PromoOfferView* promo = s ? s->promoView.get() : nullptr;
    shop["open"] = Shop::isShopOpened;
    shop["promoWindow"] = promo && promo->IsShown();
    const ShopCallbackView* panel = s ? ShopCallbackView::instance : nullptr;
    // The result panel's title and rows are read just while it is up. At other times "result" is
    // null, so texts left from an earlier purchase do not appear.
    if (panel && panel->IsShown()) {
        nlohmann::ordered_json rows = nlohmann::ordered_json::object();
        for (const auto& [name, text] : panel->ShownRows())
            rows[name] = text;
        shop["result"] = {{"title", panel->TitleText()}, {"rows", std::move(rows)}};
    } else {
        shop["result"] = nullptr;
    }
    // Only sessions with videos say how the video button stands, so earlier outputs stay as they were.
    const fern::GameObject* video = s && videos() ? s->videoButton.get() : nullptr;
    if (const auto* button = video ? video->GetComponent<AdRewardedVideoButton>() : nullptr) {
        // The button is reported as grey when its normal colour is anything but white. A missing
        // button gives false, not an error.
        const fern::Button* tinted = button->rewardButton.get();
        const fern::GameObject* statement = button->rewardAdsStatement.get();
        shop["video"] = {{"shown", video->activeInHierarchy()},
                         {"grey", tinted && tinted->normalColor != fern::Color::white()},
                         {"statement", statement && statement->activeInHierarchy()}};
    }
    return shop;
}

}  // namespace fizz::sim
