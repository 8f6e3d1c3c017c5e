// LevelsMap: the level map. One marker per level file, a path through them and a character that
// stands on the last level reached. It decides which levels are open (a level is open when the
// one before it has stars), shows each level's stars, places and walks the character, and turns a
// tap on an open level into LevelSelected, which the player store answers with the start popup.
// Not here: the popups (InitScript::OnLevelClicked opens "MenuPlay"); the map's scrolling
// (MapCamera); the board's own end-of-level saving of stars (LevelManager).
// Depends on: the engine, game/board/LevelManager.h (play state, current level), the map's
// companions in game/progress/map/.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine/Engine.h"
#include "engine/ui/UI.h"
#include "game/progress/LevelReachedEventArgs.h"
#include "game/progress/map/IMapProgressManager.h"
#include "game/progress/map/MapCamera.h"
#include "game/progress/map/MapLevel.h"
#include "game/progress/map/MapTypes.h"
#include "game/progress/map/Path.h"
#include "game/progress/map/WaypointsMover.h"

namespace fizz {

class LevelsMap : public fern::Component {
public:
    using LevelEvent = fern::Signal<fern::Object*, const LevelReachedEventArgs&>;

    // ---- shared ----
    /// The map of the running game scene.
    static thread_local LevelsMap* _instance;
    /// Where stars are read and written: the map's preference store unless overridden.
    static thread_local std::shared_ptr<IMapProgressManager> _mapProgressManager;
    /// A tap on an open level (sender: the map).
    static thread_local LevelEvent LevelSelected;
    /// The character arrived at a level (sender: the map).
    static thread_local LevelEvent LevelReached;

    ~LevelsMap() override;

    // ---- state and settings ----
    /// The markers exist; the map refreshes itself only then.
    bool IsGenerated = false;
    /// Levels the map was laid out for: the number of level files.
    int Count = 10;
    fern::Ref<fizz::WaypointsMover> WaypointsMover;
    /// The marker the character stands on.
    fern::Ref<MapLevel> CharacterLevel;
    fizz::TranslationType TranslationType = fizz::TranslationType::Walk;
    bool StarsEnabled = true;
    fizz::StarsType StarsType = fizz::StarsType::Solid;
    bool ScrollingEnabled = true;
    fern::Ref<fizz::MapCamera> MapCamera;
    /// Map taps are taken.
    bool IsClickEnabled = true;
    /// A tap only raises LevelSelected; the character stays where it is.
    bool IsConfirmationEnabled = false;
    /// Marker pictures: 0 to 3 stars, then the locked one.
    std::vector<fern::SpriteRef> solidStarsSprites;
    /// The play-next mark, put on the open level that has no stars yet.
    fern::Ref<fern::GameObject> lastUnlockedLevelMark;
    /// Every marker, by Number.
    std::vector<fern::Ref<MapLevel>> MapLevels;

    // ---- the layout, set with the map's prefab ----
    /// A marker; one is made per level file.
    fern::Template markerTemplate;
    /// Height of level 1 and the rise from one level to the next.
    float firstLevelY = 0;
    float levelSpacing = 3.6f;
    /// How far the path swings to each side, and how many levels one swing takes.
    float pathAmplitude = 5.2f;
    float levelsPerSwing = 3.3f;
    /// Width of the map; the camera keeps it on screen.
    float mapWidth = 20.2f;
    /// Room below level 1 and above the last level (the map's button bands).
    float bottomMargin = 8;
    float topMargin = 9;
    /// The drawn path: a wide edge under a lighter fill.
    fern::Ref<fern::LineRenderer> pathEdge;
    fern::Ref<fern::LineRenderer> pathFill;
    /// The garden around the path: the pictures to scatter and how wide the garden reaches.
    std::vector<fern::SpriteRef> gardenSprites;
    std::vector<fern::SpriteRef> meadowSprites;
    float gardenWidth = 64;
    /// The number labels' template (on the map's number canvas) and how many are kept.
    fern::Ref<fern::GameObject> numberLabelTemplate;
    int numberLabelPool = 24;
    /// Where a number sits on its marker, and its colours on open and locked markers.
    fern::Vector3 numberOffset;
    fern::Color numberColor = fern::Color::white();
    fern::Color numberOutline{0.18f, 0.33f, 0.14f, 1};
    fern::Color lockedNumberColor{0.86f, 0.86f, 0.82f, 1};
    fern::Color lockedNumberOutline{0.35f, 0.36f, 0.33f, 1};

    // ---- operations ----
    /// False for level 1 and lower; otherwise true while the level before it has no stars.
    static bool IsLevelLocked(int number);
    /// The markers, collected once from the scene and ordered by Number.
    static std::vector<MapLevel*> GetMapLevels();
    /// Reads every marker's stars and lock and refreshes its picture.
    static void UpdateMapLevels();
    /// The level being played when not on the map; on the map the highest open level.
    static int GetLastestReachedLevel();
    /// Completes a level with one star, or with the given stars (1 to 3); the better count is kept.
    static void CompleteLevel(int number);
    static void CompleteLevel(int number, int starsCount);
    /// A tap on a marker.
    static void OnLevelSelected(int number);
    /// Teleports or walks the character to a level.
    static void GoToLevel(int number);
    /// Forgets the stars of every marker and refreshes the map.
    static void ClearAllProgress();
    /// Replaces where stars are kept (null: the preference store again).
    static void OverrideMapProgressManager(std::shared_ptr<IMapProgressManager> manager);
    static bool IsStarsEnabled();
    static bool GetIsConfirmationEnabled();
    /// True when map taps are taken and no interface element is under the pointer.
    static bool GetIsClickEnabled();

    /// The map's refresh: markers read again, the character on the highest open level (without
    /// LevelReached), the camera centred on it while the game shows the map (the end of a level
    /// refreshes the map behind the board, whose view must stay). Only once the markers exist.
    void Reset();
    /// The marker of a level, or null.
    MapLevel* GetLevel(int number) const;
    /// The marker under the pointer last frame, or null.
    MapLevel* hoveredLevel() const { return hovered_.get(); }

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void LateUpdate() override;

private:
    static IMapProgressManager* Progress();
    static void Log(const std::string& text);
    static void CompleteLevelInternal(int number, int starsCount);
    void TeleportToLevelInternal(int number, bool isQuietly);
    void WalkToLevelInternal(int number);
    void RaiseLevelReached(int number);
    MapLevel* HighestOpenLevel() const;
    fern::GameObject* Character() const;

    // layout (LevelsMapLayout.cpp)
    void Generate();
    int CountLevelFiles() const;
    std::vector<fern::Vector3> MarkerPositions(int count) const;
    void LayOutPath(const std::vector<fern::Vector3>& markers);
    void PlantGarden(const std::vector<fern::Vector3>& markers);
    void ShowGardenNearView();
    void FillNumberLabels();
    void AssignNumberLabels();

    // pointer
    bool MapShown() const;
    void HandlePointer();

    fern::Ref<MapLevel> hovered_;
    fern::Ref<MapLevel> pressed_;
    fern::Vector2 pressPosition_;
    std::vector<fern::Ref<fern::GameObject>> gardenBands_;
    std::vector<fern::Vector3> gardenMarkers_;  // where the markers stand, until the garden is planted
    bool gardenPlanted_ = true;
    float gardenBandHeight_ = 12;
    float gardenBottom_ = 0;
    std::vector<fern::Ref<fern::Text>> freeLabels_;
    int labelsInUse_ = 0;
};

}  // namespace fizz
