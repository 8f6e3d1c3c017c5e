/*
 * Turns stored stars into open and locked markers, moves the character between them and turns
 * pointer input into level events. The static functions share one current map and one progress
 * manager, both set up in Awake. A refresh runs from the progress manager to the markers, then to
 * the highest open level, the character and the camera. For an open level, OnLevelSelected raises
 * LevelSelected and, unless confirmation is on, goes on to GoToLevel; arriving there raises
 * LevelReached.
 */
#include "game/progress/map/LevelsMap.h"

#include <algorithm>

#include "game/board/LevelManager.h"
#include "game/progress/map/StoreMapProgressManager.h"

namespace fizz {

// These statics are thread_local, so the map and its progress manager are visible only on the
// thread that ran Awake.
thread_local LevelsMap* LevelsMap::_instance = nullptr;
thread_local std::shared_ptr<IMapProgressManager> LevelsMap::_mapProgressManager;
thread_local LevelsMap::LevelEvent LevelsMap::LevelSelected;
thread_local LevelsMap::LevelEvent LevelsMap::LevelReached;

namespace {

// The store manager the map made for its own engine, so it can tell it from an override.
thread_local const IMapProgressManager* ownStore = nullptr;

}  // namespace

LevelsMap::~LevelsMap() {
    // If a newer map has already taken over in its own Awake, the older one must leave the shared
    // state alone when it is destroyed.
    if (_instance != this) return;
    _instance = nullptr;
    // The manager belongs to the running game: a later game starts with its own store again.
    _mapProgressManager.reset();
    ownStore = nullptr;
}

void LevelsMap::Awake() {
    _instance = this;
    // A manager installed by OverrideMapProgressManager before the map wakes is kept.
    if (!_mapProgressManager) {
        _mapProgressManager = std::make_shared<StoreMapProgressManager>(engine().prefs);
        ownStore = _mapProgressManager.get();
    }
    Generate();
}

void LevelsMap::OnEnable() {
    // Enabling the map again reads the stars afresh, so progress made while it was disabled shows
    // up. Before generation there is nothing to refresh.
    if (IsGenerated) Reset();
}

IMapProgressManager* LevelsMap::Progress() {
    return _mapProgressManager.get();
}

void LevelsMap::Log(const std::string& text) {
    if (_instance) _instance->engine().log.Info(text);
}

void LevelsMap::OverrideMapProgressManager(std::shared_ptr<IMapProgressManager> manager) {
    // Null means going back to the preference store. Without a map there is no engine to take the
    // store from, so the manager stays empty until the next Awake creates one. The markers are not
    // refreshed here; they keep their old state until UpdateMapLevels or Reset runs.
    if (!manager && _instance) {
        manager = std::make_shared<StoreMapProgressManager>(_instance->engine().prefs);
        ownStore = manager.get();
    }
    _mapProgressManager = std::move(manager);
}

// ---- progress ----

bool LevelsMap::IsLevelLocked(int number) {
    // Level 1 is open without asking the store, and level 5 opens once level 4 has at least one
    // star. With no progress manager, every level above 1 counts as locked.
    if (number <= 1) return false;
    IMapProgressManager* progress = Progress();
    return !progress || progress->LoadLevelStarsCount(number - 1) == 0;
}

std::vector<MapLevel*> LevelsMap::GetMapLevels() {
    std::vector<MapLevel*> out;
    LevelsMap* map = _instance;
    if (!map) return out;
    // The scene is searched only while the list is empty; later calls reuse it.
    if (map->MapLevels.empty()) {
        std::vector<MapLevel*> found = map->engine().FindObjectsOfType<MapLevel>(true);
        // Ordered by number; markers sharing a number keep the order in which they were found, and
        // GetLevel returns the first of them.
        std::stable_sort(found.begin(), found.end(),
                         [](const MapLevel* a, const MapLevel* b) { return a->Number < b->Number; });
        for (MapLevel* level : found)
            map->MapLevels.emplace_back(level);
    }
    // Markers destroyed since the list was filled read as null and are left out.
    for (const auto& level : map->MapLevels)
        if (MapLevel* l = level.get()) out.push_back(l);
    return out;
}

MapLevel* LevelsMap::GetLevel(int number) const {
    for (MapLevel* level : GetMapLevels())
        if (level->Number == number) return level;
    return nullptr;
}

void LevelsMap::UpdateMapLevels() {
    IMapProgressManager* progress = Progress();
    // With every open level played there is no level to mark; a marker takes the mark back.
    if (_instance)
        if (fern::GameObject* mark = _instance->lastUnlockedLevelMark.get()) mark->SetActive(false);
    for (MapLevel* level : GetMapLevels())
        level->UpdateState(progress ? progress->LoadLevelStarsCount(level->Number) : 0,
                           IsLevelLocked(level->Number));
}

// Compares numbers rather than trusting the order of the list, and reads the markers' own IsLocked
// flags, not the store. Null when no marker is open.
MapLevel* LevelsMap::HighestOpenLevel() const {
    MapLevel* best = nullptr;
    for (MapLevel* level : GetMapLevels())
        if (!level->IsLocked && (!best || level->Number > best->Number)) best = level;
    return best;
}

int LevelsMap::GetLastestReachedLevel() {
    // Outside the map state the level being played is the answer, even if later levels are open.
    if (LevelManager* lm = LevelManager::THIS; lm && lm->gameStatus() != GameState::Map)
        return lm->currentLevel;
    // Stays 0 when there is no map or no open marker.
    int best = 0;
    for (MapLevel* level : GetMapLevels())
        if (!level->IsLocked) best = std::max(best, level->Number);
    return best;
}

void LevelsMap::CompleteLevel(int number) {
    CompleteLevelInternal(number, 1);
}

void LevelsMap::CompleteLevel(int number, int starsCount) {
    CompleteLevelInternal(number, starsCount);
}

void LevelsMap::CompleteLevelInternal(int number, int starsCount) {
    // Both checks come before any write, so a refused call leaves the stored stars untouched.
    if (IsLevelLocked(number)) {
        Log("Can't complete locked level " + std::to_string(number) + ".");
        return;
    }
    if (starsCount < 1 || starsCount > 3) {
        Log("Can't complete level " + std::to_string(number) + ". Invalid stars count " +
            std::to_string(starsCount) + ".");
        return;
    }
    IMapProgressManager* progress = Progress();
    if (!progress) return;
    // A replay never lowers a result: with 3 stars stored and 1 earned, 3 is written again; with 1
    // stored and 2 earned, 2 is written.
    progress->SaveLevelStarsCount(number, std::max(progress->LoadLevelStarsCount(number), starsCount));
    if (_instance) UpdateMapLevels();
}

void LevelsMap::ClearAllProgress() {
    IMapProgressManager* progress = Progress();
    if (!progress) return;
    // Only levels that have a marker are cleared, so without a map this loop does nothing.
    for (MapLevel* level : GetMapLevels())
        progress->ClearLevelProgress(level->Number);
    if (_instance) _instance->Reset();
}

bool LevelsMap::IsStarsEnabled() {
    return _instance && _instance->StarsEnabled;
}

bool LevelsMap::GetIsConfirmationEnabled() {
    return _instance && _instance->IsConfirmationEnabled;
}

bool LevelsMap::GetIsClickEnabled() {
    LevelsMap* map = _instance;
    if (!map || !map->IsClickEnabled) return false;
    // While the pointer is over the interface, clicks count as disabled, so a tap on a popup does
    // not also select the level behind it.
    return !map->engine().Module<fern::UiSystem>().IsPointerOverGameObject();
}

// ---- the map's refresh ----

fern::GameObject* LevelsMap::Character() const {
    // The object carrying the mover is the character; the child named "Character" is the fallback
    // for a map without a mover. Callers must expect null.
    if (fizz::WaypointsMover* mover = WaypointsMover.get()) return mover->gameObject();
    fern::Transform* t = transform()->Find("Character");
    return t ? t->gameObject() : nullptr;
}

void LevelsMap::Reset() {
    if (!IsGenerated) return;
    // The markers must be updated first, because the choice of the highest open level reads their
    // lock flags. The teleport is quiet, so a refresh raises no LevelReached and loads no scene.
    UpdateMapLevels();
    if (MapLevel* last = HighestOpenLevel()) TeleportToLevelInternal(last->Number, true);
    const LevelManager* lm = LevelManager::THIS;
    // During a level the camera is left where it is. A missing board controller is treated like
    // the map state.
    if (lm && lm->gameStatus() != GameState::Map) return;
    if (fizz::MapCamera* cam = MapCamera.get())
        if (fern::GameObject* character = Character()) cam->CentreOn(character->transform()->position());
}

// ---- taps and the character ----

void LevelsMap::OnLevelSelected(int number) {
    if (LevelSelected.Count() > 0 && !IsLevelLocked(number))
        LevelSelected.Emit(_instance, LevelReachedEventArgs{number});
    // A locked number gets this far too; the teleport or walk then refuses it and logs why. With
    // confirmation on, the tap ends with the event and whoever handles it decides what follows.
    if (!GetIsConfirmationEnabled()) GoToLevel(number);
}

void LevelsMap::GoToLevel(int number) {
    LevelsMap* map = _instance;
    if (!map) return;
    if (map->TranslationType == TranslationType::Teleportation)
        map->TeleportToLevelInternal(number, false);
    else
        map->WalkToLevelInternal(number);
}

void LevelsMap::TeleportToLevelInternal(int number, bool isQuietly) {
    MapLevel* level = GetLevel(number);
    if (!level) return;
    if (level->IsLocked) {
        Log("Can't jump to locked level number " + std::to_string(number) + ".");
        return;
    }
    // The mover drives the same object that is placed below, so a walk under way has to end first.
    if (fizz::WaypointsMover* mover = WaypointsMover.get()) mover->Stop();
    if (fern::GameObject* character = Character())
        character->transform()->SetPosition(level->PathPivotPosition());
    CharacterLevel = level;
    if (!isQuietly) RaiseLevelReached(number);
}

void LevelsMap::WalkToLevelInternal(int number) {
    MapLevel* level = GetLevel(number);
    if (!level) return;
    if (level->IsLocked) {
        Log("Can't go to locked level number " + std::to_string(number) + ".");
        return;
    }
    fizz::WaypointsMover* mover = WaypointsMover.get();
    // Without a mover the walk becomes a teleport that still raises LevelReached.
    if (!mover) {
        TeleportToLevelInternal(number, false);
        return;
    }
    // A walk under way goes on from where the character is now.
    const fern::Vector3 from = mover->IsMoving() || !CharacterLevel ? mover->transform()->position()
                                                                    : CharacterLevel->PathPivotPosition();
    // The walk lasts for many frames, so the marker is held by a reference that can turn null
    // rather than by a plain pointer.
    fern::Ref<MapLevel> target = level;
    // CharacterLevel still names the level left behind during the walk, which is why the start
    // point above tests IsMoving first. It changes only after LevelReached has been raised,
    // whereas a teleport changes it before.
    mover->Move(from, level->PathPivotPosition(), [this, number, target] {
        RaiseLevelReached(number);
        CharacterLevel = target;
    });
}

void LevelsMap::RaiseLevelReached(int number) {
    // A level with an empty SceneName loads nothing. A failed load is logged, and the event below
    // is raised all the same.
    if (MapLevel* level = GetLevel(number); level && !level->SceneName.empty())
        if (auto loaded = engine().resources.LoadScene(level->SceneName); !loaded.ok())
            engine().log.Error(loaded.error().message);
    LevelReached.Emit(this, LevelReachedEventArgs{number});
}

// ---- the pointer ----

bool LevelsMap::MapShown() const {
    // Looks at the "Levels" child, not at this object, which can stay active and keep receiving
    // Update while the markers are hidden.
    const fern::Transform* levels = transform()->Find("Levels");
    return IsGenerated && levels && levels->gameObject()->activeInHierarchy();
}

void LevelsMap::Update() {
    // During a level the map is hidden and has nothing to answer.
    if (MapShown()) HandlePointer();
}

// Handles one frame in a fixed order: hover, press, drag, release. Hover comes first so that a
// marker gets its enter call before a press in the same frame.
void LevelsMap::HandlePointer() {
    fern::Camera* cam = fern::Camera::main(engine());
    if (!cam) return;
    const fern::Input& in = engine().input;
    const fern::Vector2 pointer = in.mousePosition();
    const fern::Vector3 world = cam->ScreenToWorldPoint(pointer);
    MapLevel* over = nullptr;
    if (fern::Collider2D* hit =
            engine().physics.OverlapPoint(fern::Vector2(world.x, world.y), engine().GetMask({"MapLevel"})))
        over = hit->GetComponent<MapLevel>();
    // Enter and exit are sent only when the marker under the pointer changes, with the exit first.
    // Moving onto empty ground gives an exit alone.
    if (over != hovered_.get()) {
        if (MapLevel* was = hovered_.get()) was->OnPointerExit();
        if (over) over->OnPointerEnter();
        hovered_ = over;
    }
    if (in.GetMouseButtonDown() && over) {
        pressed_ = over;
        pressPosition_ = pointer;
        over->OnPointerDown();
    }
    // A press that turned into a drag of the map selects nothing.
    if (MapLevel* p = pressed_.get();
        p && in.GetMouseButton() &&
        (pointer - pressPosition_).Magnitude() > engine().Module<fern::UiSystem>().dragThreshold) {
        // With a threshold of 10, a press at (100, 100) is still a tap at (106, 108), a distance
        // of exactly 10, but is dropped at (109, 112), a distance of 15. Clearing pressed_ keeps
        // the later release from clicking.
        p->ResetScale();
        pressed_ = nullptr;
    }
    if (in.GetMouseButtonUp()) {
        // A click needs press and release on the same marker; a release anywhere ends the press.
        if (MapLevel* p = pressed_.get(); p && p == over) p->OnPointerClick();
        pressed_ = nullptr;
    }
}

void LevelsMap::LateUpdate() {
    // After the map is hidden, the two calls below go on until no number label is in use; from
    // then on a hidden map does no work here.
    if (!MapShown() && labelsInUse_ == 0) return;
    ShowGardenNearView();
    AssignNumberLabels();
}

// State built up while the game runs, such as CharacterLevel and the hovered and pressed markers,
// is not registered. A new setting needs a line here to be reachable by name.
void LevelsMap::Register(fern::TypeRegistry& types) {
    types.Register<LevelsMap>("LevelsMap")
        .Field("Count", &LevelsMap::Count)
        .Field("WaypointsMover", &LevelsMap::WaypointsMover)
        .Field("TranslationType", &LevelsMap::TranslationType)
        .Field("StarsEnabled", &LevelsMap::StarsEnabled)
        .Field("StarsType", &LevelsMap::StarsType)
        .Field("ScrollingEnabled", &LevelsMap::ScrollingEnabled)
        .Field("MapCamera", &LevelsMap::MapCamera)
        .Field("IsClickEnabled", &LevelsMap::IsClickEnabled)
        .Field("IsConfirmationEnabled", &LevelsMap::IsConfirmationEnabled)
        .Field("solidStarsSprites", &LevelsMap::solidStarsSprites)
        .Field("lastUnlockedLevelMark", &LevelsMap::lastUnlockedLevelMark)
        .Field("markerTemplate", &LevelsMap::markerTemplate)
        .Field("firstLevelY", &LevelsMap::firstLevelY)
        .Field("levelSpacing", &LevelsMap::levelSpacing)
        .Field("pathAmplitude", &LevelsMap::pathAmplitude)
        .Field("levelsPerSwing", &LevelsMap::levelsPerSwing)
        .Field("mapWidth", &LevelsMap::mapWidth)
        .Field("bottomMargin", &LevelsMap::bottomMargin)
        .Field("topMargin", &LevelsMap::topMargin)
        .Field("pathEdge", &LevelsMap::pathEdge)
        .Field("pathFill", &LevelsMap::pathFill)
        .Field("gardenSprites", &LevelsMap::gardenSprites)
        .Field("meadowSprites", &LevelsMap::meadowSprites)
        .Field("gardenWidth", &LevelsMap::gardenWidth)
        .Field("numberLabelTemplate", &LevelsMap::numberLabelTemplate)
        .Field("numberLabelPool", &LevelsMap::numberLabelPool)
        .Field("numberOffset", &LevelsMap::numberOffset)
        .Field("numberColor", &LevelsMap::numberColor)
        .Field("numberOutline", &LevelsMap::numberOutline)
        .Field("lockedNumberColor", &LevelsMap::lockedNumberColor)
        .Field("lockedNumberOutline", &LevelsMap::lockedNumberOutline)
        .Method("Reset", &LevelsMap::Reset);
}

}  // namespace fizz
