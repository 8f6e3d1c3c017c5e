// LevelManager: the play-state setter with each state's entry actions, the preparation of a
// level, the switch between map and board, the controller's start-up and the state events.
#include "game/board/LevelManager.h"
#include "game/common/MusicBase.h"
#include "game/common/SoundBase.h"
#include "game/match/TipsManager.h"
#include "game/play/ProgressBarScript.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/map/LevelsMap.h"

namespace fizz {

// Being thread_local, each signal has a separate listener list per thread: a listener hears only
// what is emitted on the thread it connected on.
thread_local fern::Signal<> LevelManager::OnMapState;
thread_local fern::Signal<> LevelManager::OnEnterGame;
thread_local fern::Signal<> LevelManager::OnLevelLoaded;
thread_local fern::Signal<> LevelManager::OnMenuPlay;
thread_local fern::Signal<> LevelManager::OnMenuComplete;
thread_local fern::Signal<> LevelManager::OnStartPlay;
thread_local fern::Signal<> LevelManager::OnWin;
thread_local fern::Signal<> LevelManager::OnLose;

namespace {

void SetActive(const fern::Ref<fern::GameObject>& object, bool active) {
    if (fern::GameObject* o = object.get()) o->SetActive(active);
}

void StopMusic() {
    if (MusicBase* m = MusicBase::Instance) m->StopMusic();
}

void PlayMusic(int tune) {
    if (MusicBase* m = MusicBase::Instance) m->PlayMusic(tune);
}

}  // namespace

// ---- start-up ----

void LevelManager::OnEnable() {
    if (Level && Level->activeSelf()) Level->SetActive(false);
    // Social buttons stay hidden and purchases stay on in this game, whatever the scene says.
    FacebookEnable = false;
    enableInApps = true;
    // Set before the first state change, because code reached from the entry actions finds the
    // manager through these pointers, as ProgressBarScript::PrepareStars does through THIS.
    THIS = this;
    Instance = this;
    gameStatus(GameState::Map);
    FillEffectPools();
    passLevelCounter = 0;
}

// Creates the effect copies up front, inactive and parented to this manager. A pool that already
// holds something is left alone, so enabling the manager again adds no second set.
void LevelManager::FillEffectPools() {
    auto fill = [this](std::vector<fern::Ref<fern::GameObject>>& pool, const fern::Template& tmpl) {
        if (!pool.empty() || !tmpl) return;
        for (int i = 0; i < kEffectPoolSize; ++i) {
            fern::GameObject* o = engine().resources.Instantiate(tmpl, transform());
            if (!o) return;
            o->SetActive(false);
            pool.emplace_back(o);
        }
    };
    // The explosion comes from a resource path and the flower from a scene field. If the explosion
    // cannot be loaded, that is logged and the flower pool is still filled.
    if (auto expl = engine().resources.LoadPrefab(kItemExplosionEffect); expl.ok()) {
        fern::Template t;
        t.prefab = *expl;
        fill(itemExplPool, t);
    } else {
        engine().log.Error(expl.error().message);
    }
    fill(flowersPool, flower);
}

// ---- the setter and the entry actions ----

void LevelManager::gameStatus(GameState state) {
    GameStatus = state;
    RunEntryActions(state);
    if (InitScript* store = InitScript::Instance) store->CheckAdsEvents(state);
}

// Showing a popup means activating a child of CanvasGlobal, which is the same thing AnyPopupShown
// looks for. A missing canvas or popup is passed over.
void LevelManager::ShowGlobalPopup(const char* name) {
    fern::GameObject* canvas = engine().Find("CanvasGlobal");
    if (!canvas) return;
    if (fern::Transform* popup = canvas->transform()->Find(name)) popup->gameObject()->SetActive(true);
}

bool LevelManager::AnyPopupShown() const {
    // The shop scene over the game counts as a popup.
    if (engine().FindScene("Shop") >= 0) return true;
    const fern::GameObject* canvas = engine().Find("CanvasGlobal");
    if (!canvas) return false;
    for (const fern::Transform* popup : canvas->transform()->children())
        if (popup->gameObject()->activeSelf()) return true;
    return false;
}

// Runs after gameStatus has stored the new state, so an action may itself call gameStatus and move
// on to another one. States without an action fall through to default.
void LevelManager::RunEntryActions(GameState state) {
    switch (state) {
        case GameState::Map:
            if (engine().prefs.GetInt(PrefKeys::kOpenLevelTest) > 0) {
                // This nested change runs the whole of PrepareGame before the outer Map entry
                // continues, so the flag still reads as set during it. Clearing and saving it
                // afterwards makes the next entry to Map show the map.
                gameStatus(GameState::PrepareGame);
                engine().prefs.SetInt(PrefKeys::kOpenLevelTest, 0);
                if (auto r = engine().prefs.Save(); !r.ok()) engine().log.Error(r.error().message);
            } else {
                PlayMusic(0);
                EnableMap(true);
                // The flag silences a single entry at most: a scene that sets it to false gets no
                // signal the first time, and it is switched back on just below.
                if (triggerOnMapStateDelegate) OnMapState.Emit();
            }
            triggerOnMapStateDelegate = true;
            break;
        case GameState::PrepareGame:
            PlayMusic(1);
            PrepareGame();
            break;
        case GameState::PrepareBoosts:
            SetPreBoosts();
            break;
        case GameState::Playing:
            // Undoes the 0 that Pause sets; no other entry action here restores it.
            engine().time.timeScale = 1;
            if (TipsManager* tips = TipsManager::THIS) tips->StartSearch();
            break;
        case GameState::GameOver:
            StopMusic();
            if (SoundBase* sound = SoundBase::Instance; sound && !sound->gameOver.empty())
                sound->PlaySound(sound->gameOver.front());
            ShowGlobalPopup("MenuFailed");
            OnLose.Emit();
            break;
        case GameState::Pause:
            engine().time.timeScale = 0;
            break;
        case GameState::PreWinAnimations:
            StopMusic();
            // The routine plays out the bonus for what is left of the limit and then enters Win by
            // itself.
            StartRoutine(PreWinAnimationsCor());
            break;
        case GameState::Win:
            ++passLevelCounter;
            OnMenuComplete.Emit();
            ShowGlobalPopup("MenuComplete");
            OnWin.Emit();
            break;
        case GameState::WaitForPopup:
            // The level is set up before the signal, since listeners such as the score bar place
            // their star markers from its thresholds.
            InitLevel();
            OnLevelLoaded.Emit();
            break;
        case GameState::PreFailed:
            ShowGlobalPopup("PreFailed");
            break;
        default:
            break;
    }
}

void LevelManager::MenuPlayEvent() {
    OnMenuPlay.Emit();
}

// ---- preparing a level ----

void LevelManager::PrepareGame() {
    // The life is taken on entry, not on losing. PreWinAnimationsCor gives it back after a win
    // unless losingLifeEveryGame is set.
    if (InitScript* store = InitScript::Instance) store->SpendLife(1);

    ActivatedBoost(nullptr);
    Score = 0;
    stars = 0;
    moveID = 0;
    reshufflesInARow = 0;
    selectedColor = -1;
    // A chain still held when the last level ended (its time ran out under the finger) must not
    // hold up the first chain of this one.
    destroyAnyway.clear();
    gatheredTypes.clear();
    offset = 0;
    highlightedItems.clear();
    if (ProgressBarScript* bar = ProgressBarScript::Instance) bar->ResetBar();

    for (auto* shown : {&blocksObject, &ingrObject, &scoreTargetObject, &cageTargetObject, &bombTargetObject,
                        &star1Anim, &star2Anim, &star3Anim})
        SetActive(*shown, false);

    ingrTarget.clear();
    if (target != Target::COLLECT) ingrTarget.emplace_back();
    collectItems.fill(CollectItems::None);
    TargetBlocks = 0;
    TargetCages = 0;
    TargetBombs = 0;

    // Has to come before LoadLevel: EnableMap destroys every child of GameField, which clears the
    // last board but would also remove anything newly placed there.
    EnableMap(false);

    if (GameField) {
        GameField->transform()->SetPosition(fern::Vector3(0, 0, 0));
        const fern::Vector3 p = GameField->transform()->position();
        firstSquarePosition = fern::Vector2(p.x, p.y);
    }
    // One empty slot per cell, so 9 rows by 9 columns give 81; a negative product gives an empty
    // array.
    squaresArray.assign(static_cast<std::size_t>(std::max(0, maxRows * maxCols)), nullptr);

    // A load failure is only logged; the banner and OnEnterGame still follow.
    if (auto r = LoadLevel(); !r.ok()) engine().log.Error(r.error().message);

    if (Level)
        if (fern::Transform* banner = Level->transform()->Find("Canvas/PrePlay"))
            banner->gameObject()->SetActive(true);

    ShowLimitBoost();

    OnEnterGame.Emit();
}

// ---- map and board ----

void LevelManager::EnableMap(bool enable) {
    // Swaps between map and board in either direction. The map object itself is not deactivated,
    // only its children, so its components can still be reached and reset here.
    fern::Camera* cam = fern::Camera::main(engine());
    if (enable) {
        SetupMapCamera();
    } else {
        InitScript::DateOfExit = engine().clock.Now().ToLocalText();
        SetupGameCamera();
        // Switching the canvases' input receivers off and on again changes nothing in our
        // interface layer (it keeps no receiver state to refresh), so it is not done.
    }

    if (fern::GameObject* map = LevelsMap.get()) {
        if (fizz::LevelsMap* levels = map->GetComponent<fizz::LevelsMap>()) {
            // Scrolling returns with the map only if the map allows it; on the board it is off.
            if (MapCamera* scrolling = levels->MapCamera.get())
                scrolling->SetEnabled(enable && levels->ScrollingEnabled);
            levels->Reset();
        }
        for (fern::Transform* child : map->transform()->children()) {
            const std::string& n = child->gameObject()->name;
            if (n != "AvatarManager" && n != "Character") child->gameObject()->SetActive(enable);
        }
        // The character object was skipped above and stays active; only its image and its first
        // child are switched.
        if (fern::Transform* character = map->transform()->Find("Character")) {
            if (auto* image = character->gameObject()->GetComponent<fern::SpriteRenderer>())
                image->SetEnabled(enable);
            if (character->childCount() > 0) character->GetChild(0)->gameObject()->SetActive(enable);
        }
    }

    SetActive(Level, !enable);
    if (enable) {
        SetActive(GameField, false);
    } else if (cam) {
        // Applied after SetupGameCamera, so this position is the one that holds for the board.
        cam->transform()->SetPosition(fern::Vector3(0, 0, -10));
    }

    // Runs in both directions, so neither the map nor the next level inherits pieces from the last
    // board.
    if (GameField)
        for (fern::Transform* child : GameField->transform()->children())
            engine().Destroy(child->gameObject());
}

}  // namespace fizz
