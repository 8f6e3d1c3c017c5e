// LevelManager: the board controller. It owns the level description read from a level file,
// the grid of cells and the board's construction; later work adds the chain input, the
// resolution routines, the play states, the goals and the scoring to this same class.
// Not here: drawing or input devices; nothing of the map or the menus.
// Depends on: the engine, game/board (Square, shared types), game/match/Item.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine/Engine.h"
#include "game/board/BoardTypes.h"
#include "game/board/Square.h"
#include "game/match/BoostIcon.h"
#include "game/match/BoostType.h"
#include "game/match/HighlightManager.h"
#include "game/match/Item.h"
#include "game/match/Line.h"

namespace fizz {

class LevelManager : public fern::Component {
public:
    /// The controller of the running game scene (both names refer to the same object).
    static thread_local LevelManager* THIS;
    static thread_local LevelManager* Instance;

    LevelManager() = default;
    ~LevelManager() override;

    // ---- play state ----
    GameState GameStatus = GameState::Map;
    /// The play state.
    GameState gameStatus() const { return GameStatus; }
    /// Changes the play state; every write runs the entry actions of the state, also when the
    /// value does not change.
    void gameStatus(GameState state);

    // ---- level description, written by the level loader ----
    int currentLevel = 1;
    Target target = Target::SCORE;
    LIMIT limitType = LIMIT::MOVES;
    int Limit = 30;  ///< moves or seconds left
    int maxCols = 7;
    int maxRows = 8;
    int colorLimit = 0;
    int star1 = 0, star2 = 0, star3 = 0;
    std::vector<CollectedIngredients> ingrTarget;  ///< goal entries
    std::array<CollectItems, 6> collectItems{};    ///< colour of each ITEMS goal entry
    int cageHP = 0;
    int bombsCollect = 0;
    int bombTimer = 0;  ///< starting count of a timed bomb
    CollectStars starsTargetCount{};
    std::vector<SquareBlocks> levelSquaresFile = std::vector<SquareBlocks>(81);  ///< row-major cell codes
    int TargetBlocks = 0;  ///< block layers still to clear
    int TargetCages = 0;   ///< cages still to break
    bool levelLoaded = false;
    int NumIngredients = 4;  ///< number of goal entries

    // ---- the grid: one cell per position, row-major like levelSquaresFile ----
    std::vector<fern::Ref<Square>> squaresArray;

    // ---- construction: templates, images and layout, set with the scene ----
    fern::Template itemTemplate;
    fern::Template squareTemplate;
    fern::SpriteRef squareSprite1 = nullptr;  ///< the second image of the checker
    fern::SpriteRef outline1 = nullptr;       ///< straight edge
    fern::SpriteRef outline2 = nullptr;       ///< inner corner
    fern::SpriteRef outline3 = nullptr;       ///< outer corner
    fern::Template blockTemplate;
    fern::Template wireBlockTemplate;
    fern::Template solidBlockTemplate;
    fern::Template undesroyableBlockTemplate;
    fern::Template thrivingBlockTemplate;
    fern::SpriteRef doubleBlock = nullptr;
    fern::SpriteRef doubleSolidBlock = nullptr;
    fern::Ref<fern::GameObject> GameField;  ///< parent of every board object
    float squareWidth = 1.2f;
    float squareHeight = 1.2f;
    fern::Vector2 firstSquarePosition;  ///< local position of cell (0, 0)
    /// The interface above and below the board (the HUD's top panel and the boost strip), set
    /// with the scene: the game camera fits the board between them. Missing: the game area's edge.
    fern::Ref<fern::GameObject> boardTopPanel, boardBottomPanel;

    // ---- pieces ----
    std::vector<fern::SpriteRef> ingrediendSprites;  ///< ingredient images, set with the scene
    int lastRandColor = 0;                           ///< colour of the newest piece
    int nextExtraItems = 0;
    std::vector<int> bombTimers;  ///< counts of the timed bombs at the end of the last move

    // ---- level loading ----
    /// Reads "OpenLevel" (0 means level 1) into currentLevel and loads that level's file;
    /// on success NumIngredients becomes the number of goal entries. Errors are logged too.
    fern::Result<void> LoadLevel();
    /// Loads the text resource "Levels/<currentLevel>". A missing resource leaves the
    /// description as it was.
    fern::Result<void> LoadDataFromLocal(int currentLevel);
    /// Reads one level file into the description. An error names `source` (default
    /// "Levels/<currentLevel>"), the line and the problem, as "source:line: problem"; the
    /// lines before it keep their effect and levelLoaded stays false. Every number must lie
    /// in its range, and the board must have three touching cells that hold pieces.
    /// `warnings`, when given, receives "source:line: warning: problem" for what loads but is
    /// likely a mistake: grid rows or pieces missing, no grid, cell codes of no known kind.
    fern::Result<void> ProcessGameDataFromString(const std::string& mapText, std::string_view source = {},
                                                 std::vector<std::string>* warnings = nullptr);
    /// ProcessGameDataFromString followed, on success, by the count of goal entries: what a
    /// level load does once the text is in hand.
    fern::Result<void> LoadLevelText(const std::string& mapText, std::string_view source = {},
                                     std::vector<std::string>* warnings = nullptr);

    // ---- grid queries ----
    /// The cell at (col, row): `safe` clamps to the board, otherwise null off the board.
    /// (Inline: gravity and the neighbour questions ask it thousands of times a move.)
    Square* GetSquare(int col, int row, bool safe = false) const {
        if (maxCols < 1 || maxRows < 1) return nullptr;
        if (safe) {
            row = std::clamp(row, 0, maxRows - 1);
            col = std::clamp(col, 0, maxCols - 1);
        } else if (col < 0 || row < 0 || col >= maxCols || row >= maxRows) {
            return nullptr;
        }
        const auto i = static_cast<std::size_t>(row * maxCols + col);
        return i < squaresArray.size() ? squaresArray[i].get() : nullptr;
    }
    /// Every cell, gaps included, row by row from the top, left to right.
    std::vector<Square*> GetSquares() const;
    /// The piece of every cell that has one, in the same order.
    std::vector<Item*> GetItems() const;
    /// The pieces of a row (clamped), null where a cell holds none.
    std::vector<Item*> GetRow(int row) const;
    std::vector<Square*> GetRowSquare(int row) const;
    /// The pieces of a column (clamped), null where a cell holds none.
    std::vector<Item*> GetColumn(int col) const;
    std::vector<Square*> GetColumnSquare(int col) const;
    /// Cells of a row with obstacles: a destroyable obstacle and a non-empty layer list each
    /// list the cell once, so a solid or growing block is listed twice.
    std::vector<Square*> GetRowSquaresObstacles(int row) const;
    std::vector<Square*> GetColumnSquaresObstacles(int col) const;
    /// The nine clamped cells around a cell, row by row from the upper left.
    std::vector<Square*> GetSquaresAround(const Square* square) const;
    /// The pieces of those nine cells, null where a cell holds none.
    std::vector<Item*> GetItemsAround(const Square* square) const;
    /// Pieces left, right, above and below (clamped), without those in `exceptList` and,
    /// unless COLOR is -1, without those of another colour.
    std::vector<Item*> GetItemsCross(const Square* square, const std::vector<Item*>* exceptList,
                                     int COLOR) const;
    /// For each column, the lowest cell that is not a gap.
    std::vector<Square*> GetBottomRow() const;
    fern::Vector2 GetPosition(const Square* square) const;
    fern::Vector2 GetPosition(const Item* item) const;
    /// Up to `count` distinct random plain pieces that are neither being destroyed nor caged.
    std::vector<Item*> GetRandomItems(int count);

    // ---- board construction ----
    /// Builds the board of the loaded level: cells, outline, first pieces; then restarts the
    /// level timer, builds the goal displays (and starts a bombs level's bombs) and shows
    /// GameField.
    void InitLevel();
    /// Creates every cell on its checker and starts the appear animation.
    void GenerateLevel();
    /// Creates one cell with its block layers and obstacle.
    void CreateSquare(int col, int row, bool chessColor);
    /// Creates the obstacle of a cell; NONE lets the cell's level-file code decide.
    void CreateObstacles(int col, int row, fern::GameObject* square, SquareTypes type);
    /// The decorative frame around the playable cells.
    void GenerateOutline();
    void SetOutline(int col, int row, float zRot);
    /// A new frame piece at the cell's centre (image outline1, scale 2).
    fern::GameObject* CreateOutline(Square* square);
    /// A new piece on every cell that can take one; `falling` for the refill during play.
    void GenerateNewItems(bool falling);
    /// Slides GameField in from the right to `pos`; the clip's end moves to PrepareBoosts.
    void AnimateField(fern::Vector3 pos);
    /// Fits the board of the loaded level, frame included, into the game area between
    /// boardTopPanel and boardBottomPanel: the main camera keeps its position and gets the
    /// viewport and orthographic size that show the board there, centred, as large as fits.
    /// Runs again by itself whenever the screen changes while a board is shown.
    void SetupGameCamera();
    /// The board of the loaded level at rest, frame included, in world units.
    fern::Rect BoardWorldBounds() const;
    /// Sizes the main camera for the map: the whole game area, a fixed width of the map.
    void SetupMapCamera();
    /// Sets GameField's mask to the cells of the board (gaps left out): pieces entering from
    /// above or crossing a gap show only inside cells.
    void MaskPiecesToCells();

    // ==== Resolution: destruction, effects, gravity, the move's routine, the reshuffle
    // (game/resolve/LevelManager*.cpp) ====
    // -- settings, set with the scene (construction defaults here) --
    int scoreForItem = 10;                                ///< points for a destroyed piece
    int scoreForBlock = 100;                              ///< points for a broken block layer
    int scoreForWireBlock = 100;                          ///< points for a broken cage
    int scoreForSolidBlock = 100;                         ///< points for a broken solid block layer
    int scoreForThrivingBlock = 100;                      ///< points for a broken growing block
    std::vector<fern::Color> scoresColors;                ///< firework tint per piece colour
    fern::Template stripesEffect;                         ///< the flash along a fired line
    std::vector<fern::Ref<fern::GameObject>> gratzWords;  ///< praise banners; 0, 1, 2 by chain length
    // -- state --
    std::vector<fern::Ref<fern::GameObject>> itemExplPool;  ///< explosion objects, filled at start-up
    bool itemsHided = false;     ///< an explosion animation has ended since the last reshuffle
    bool ingredientFly = false;  ///< a picture flies to a goal counter; the goal check waits
    int Score = 0;               ///< the level's score (the scoring work owns it)
    // -- the move handed over by the chain input, shared with it --
    std::vector<fern::Ref<Item>> destroyAnyway;  ///< the chain, then whatever a pass queues
    std::vector<ItemsTypes> gatheredTypes;       ///< striped kinds gathered in the chain
    float extraItemEvery = 6.0f;                 ///< a flower every this many chain pieces
    int extraCageAddItem = 0;                    ///< light period shift from caged pieces
    bool dragBlocked = false;                    ///< read and written through DragBlocked
    /// The board is busy (a move resolves, a boost or a flower acts): no chain may start.
    bool DragBlocked() const { return dragBlocked; }
    void DragBlocked(bool value) { dragBlocked = value; }

    /// Turns every piece of colour `p` into `nextType` (striped kinds: a random direction each);
    /// with NONE the pieces are also queued in destroyAnyway.
    void SetTypeByColor(int p, ItemsTypes nextType);
    /// The double colour bomb: columns cleared outward from `col`, 0.3 s apart per side; the side
    /// with more columns (the left one on a tie) then starts FallingDown.
    void DestroyDoubleBomb(int col);
    /// Starts the colour mix: a third of the pieces take one random colour, 0.01 s apart.
    void SetColorToRandomItems();
    /// Removes every piece but ingredients: quietly with `withoutEffects`, else destroyed
    /// without score. Cells are empty at once.
    void DestroyItems(bool withoutEffects);
    /// The first free explosion object, shown and lent for 1 s; null when all are in use.
    fern::GameObject* GetExplFromPool();
    /// The line flash at `obj`'s position, turned for a column; removed after 1 s.
    void StrippedShow(fern::GameObject* obj, bool horrizontal);

    /// The drop pass: every piece's cell reference moves straight down as far as it can.
    void DropPass();
    /// Sends every piece on its flight to the cell it now belongs to.
    void StartFallingItems();
    /// The diagonal slide over the board, left column first, bottom up; true when a piece moved.
    bool SlideSweep();
    /// True when no piece is flying (always during PreWinAnimations).
    bool IsAllItemsFallDown();
    /// At most one growing block spreads into a neighbouring plain piece's cell.
    void GrowThriving();

    /// The resolution routine of a move: clears destroyAnyway, settles the board, ends the move.
    /// Started with StartRoutine on this controller.
    fern::Routine FallingDown();
    /// Starts FallingDown at once.
    void FindMatches();
    /// Waits 0.2 s, then starts FallingDown (start it on this controller).
    fern::Routine FindMatchDelay();
    /// True when no piece is still playing its destruction.
    bool IsAllDestoyFinished();
    /// Reshuffles since the last move or the last chain the hint finder found.
    int reshufflesInARow = 0;
    /// A board whose reshuffles keep giving no chain the hint finder knows is left as it is
    /// after this many, so that the player can go on (a boost, a chain of another shape).
    static constexpr int kMaxReshufflesInARow = 10;
    /// The board offers no chain: banner, RegenLevel for 1 s, then ReGenLevel; nothing once
    /// kMaxReshufflesInARow reshuffles in a row have found none.
    void NoMatches();
    /// Replaces every piece but ingredients and returns to Playing.
    void ReGenLevel();

    // -- what the resolution calls in scoring, goals, timed bombs, ingredients and flowers --
    /// Adds the points to Score and shows the floating number (game/play).
    void PopupScore(int value, fern::Vector3 pos, int color);
    /// Counts a cleared piece or layer for the goal (game/play).
    void CheckCollectedTarget(fern::GameObject* obj);
    /// Fires the chain's gathered stripes from its last piece.
    void DestroyGatheredExtraItems(Item* item);
    /// Queues ingredients standing in the bottom row.
    void CheckIngredient();
    /// Throws a flower from a chain piece.
    void ThrowFlower(Item* from);
    /// The win and loss check (game/play).
    void CheckWinLose();
    /// True when the level's own goal (score, pieces, blocks, cages or bombs) is met.
    bool GoalMet() const;
    /// Places the level's timed bombs again.
    fern::Routine InitBombs();

    // ==== Play states: events, entry actions, map and level switch ====
    // (game/play/LevelManagerStates.cpp)

    /// State events: no arguments; components subscribe when enabled and leave when disabled.
    static thread_local fern::Signal<> OnMapState;      ///< entering Map (unless suppressed)
    static thread_local fern::Signal<> OnEnterGame;     ///< end of PrepareGame
    static thread_local fern::Signal<> OnLevelLoaded;   ///< the board is built (WaitForPopup)
    static thread_local fern::Signal<> OnMenuPlay;      ///< a level was chosen on the map
    static thread_local fern::Signal<> OnMenuComplete;  ///< entering Win, before its popup
    static thread_local fern::Signal<> OnStartPlay;     ///< every frame the pointer is held in Playing
    static thread_local fern::Signal<> OnWin;           ///< entering Win, after its popup
    static thread_local fern::Signal<> OnLose;          ///< entering GameOver

    bool triggerOnMapStateDelegate = true;  ///< entering Map raises OnMapState
    int passLevelCounter = 0;               ///< levels won since start-up
    fern::Ref<fern::GameObject> Level;      ///< the level's own canvas, with "Canvas/PrePlay"
    fern::Ref<fern::GameObject> LevelsMap;  ///< the level map
    std::vector<GemProduct> gemsProducts;  ///< the gem packs of the gem shop, set with the scene
    bool FacebookEnable = false;            ///< fixed to false at start-up
    // Goal displays and star effects, hidden when a level is prepared.
    fern::Ref<fern::GameObject> blocksObject, ingrObject, scoreTargetObject, cageTargetObject,
        bombTargetObject;
    fern::Ref<fern::GameObject> star1Anim, star2Anim, star3Anim;
    int stars = 0;
    int TargetBombs = 0;  ///< timed bombs still to defuse

    // Effect pools, filled once at start-up (with itemExplPool); an object is free while hidden.
    static constexpr int kEffectPoolSize = 20;
    static constexpr const char* kItemExplosionEffect = "Prefabs/ItemExpl";
    fern::Template flower;  ///< the flower thrown from a lit chain piece
    std::vector<fern::Ref<fern::GameObject>> flowersPool;

    /// Raises OnMenuPlay.
    void MenuPlayEvent();
    /// Spends a life, resets the level's counters, switches to the board, loads the level
    /// named by "OpenLevel" and shows its goal banner.
    void PrepareGame();
    /// Switches between the map (true) and the board (false).
    void EnableMap(bool enable);

    // ==== Scoring, stars and the end-of-level bonus (game/play/LevelManagerScore.cpp) ====
    bool showPopupScores = true;  ///< floating score numbers are shown (set with the scene)
    fern::Template popupScore;    ///< the floating score number: a text with an outline
    /// Outline of a score number by piece colour; the text itself takes scoresColors.
    std::vector<fern::Color> scoresColorsOutline;
    /// Goal descriptions by goal: 1 blocks, 2 collect, 3 items, 4 cages, 5 bombs, 6 score ("%n"
    /// the score needed, "%s" the stars).
    std::vector<std::string> targetDiscriptions;
    static constexpr int kMaxBonusFlowers = 8;   ///< most flowers the moves left can buy
    static constexpr int kTimeBonusFlowers = 3;  ///< flowers of a won TIME level
    /// The score bar follows Score.
    void UpdateBar();
    /// Raises stars to the thresholds reached and lights their effects (with the star sound for
    /// each effect that was not lit yet).
    void CheckStars();
    /// The end-of-level bonus routine.
    fern::Routine PreWinAnimationsCor();

    // ==== Chain input, preview clearing (game/match/LevelManagerChain.cpp) ====

    // The chain itself (destroyAnyway, gatheredTypes, extraItemEvery, extraCageAddItem,
    // DragBlocked) is shared with the resolution, above.
    int selectedColor = -1;  ///< the chain's colour; -1 before the first touch
    float offset = 0;        ///< grid distance between the head and the piece under the pointer
    int moveID = 0;          ///< chains committed in this level
    fern::Ref<Line> line;    ///< draws the chain
    std::vector<fern::Ref<Item>> highlightedItems;

    /// With `boost`: forgets highlightedItems and takes the cage mark and the highlight off every
    /// cell. Without: nothing.
    void ClearHighlight(bool boost);

    // ==== Boosts: the armed boost, spending, the in-play buttons, the pre-game boosts and the
    // tap effects (game/match/LevelManagerBoosts.cpp) ====
    fern::Ref<BoostIcon> activatedBoost;  ///< the armed boost; read and written through ActivatedBoost
    fern::Ref<BoostIcon> emptyBoostIcon;  ///< the placeholder of type None read when nothing is armed
    fern::Ref<BoostIcon> waitingBoost;    ///< the tap boost whose effect is playing
    /// The in-play boost buttons, locked and unlocked together: 0 extra moves, 1 extra time,
    /// then the tap boosts.
    std::vector<fern::Ref<BoostIcon>> InGameBoosts;
    int BoostStriped = 0;        ///< pieces the pre-game stripes will turn (2 when chosen)
    int BoostColorfullBomb = 0;  ///< 1 when the pre-game colour mix is chosen
    bool enableInApps = true;    ///< fixed to true at start-up; false hides the boost buttons

    /// The armed boost, or emptyBoostIcon when none is armed (null when the scene gives none).
    BoostIcon* ActivatedBoost() const;
    /// Arms `value`, or with null disarms, spending the armed boost during play. Extra moves and
    /// extra time apply at once and are spent.
    void ActivatedBoost(BoostIcon* value);
    /// Dims every in-play button but the armed one.
    void LockBoosts();
    void UnLockBoosts();
    /// Shows the extra-moves button (entry 0) on a MOVES level, the extra-time one (entry 1) on
    /// a TIME level, and hides the other.
    void ShowLimitBoost();
    /// Applies the boosts chosen on the pre-play popup and spends them; ends in Playing (the
    /// colour mix alone sets Playing when it ends).
    void SetPreBoosts();
    /// The armed tap boost (bomb, shovel, energy) used on a cell: its effect plays, then acts.
    void UseArmedBoost(Square* square);
    /// An effect from the prefab at `path`, on the board at `position`; null (logged) when it
    /// cannot be made.
    fern::GameObject* CreateEffect(std::string_view path, fern::Vector3 position);

    // ==== Timed bombs, ingredients, flowers, goals and limits (game/resolve/LevelManagerBombs.cpp,
    // game/resolve/LevelManagerIngredients.cpp, game/play/LevelManagerGoals.cpp) ====
    int FailedCost = 12;        ///< gems to continue a lost level, set with the scene
    int ExtraFailedMoves = 5;   ///< moves given when a lost level continues
    int ExtraFailedSecs = 30;   ///< seconds given when a lost level continues
    fern::Template targetTile;  ///< the goal tile (carries a TargetGUI), set with the scene
    std::vector<fern::Ref<fern::GameObject>> listIngredientsGUIObjects;  ///< tiles of this level
    fern::RoutineHandle timerRoutine;                                    ///< the running TimeTick, if any

    /// Starts InitBombs (a lost BOMBS level continues).
    void RechargeBombs();
    /// Ingredients on the board: all for i < 0, else those of goal entry i.
    std::vector<Item*> GetIngredients(int i) const;
    /// Counters of the goal: entries on COLLECT, 6 on ITEMS, 0 otherwise.
    int GetActualIngredients() const;
    /// Sum of the goal entries' counts.
    int GetRestIngredients() const;
    /// The flight of the picture `item` to goal counter i; counts at its start, checks the goal
    /// when it lands. Start it on this controller; it removes `item` at the end.
    fern::Routine StartAnimateIngredient(fern::Ref<fern::GameObject> item, int i);
    /// Every piece whose kind is not NONE.
    std::vector<Item*> GetAllExtraItems() const;
    /// The first free flower (sprite hidden), or null.
    fern::GameObject* GetFlowerFromPool();
    /// True while a flower of the pool is in use.
    bool CheckFlowerStillFly() const;
    /// The score a SCORE level asks for (star1 when the level names no valid star).
    int GetScoresOfTargetStars() const;
    /// Builds the goal displays of the level's panel.
    void InitTargets();
    /// One tile per open goal entry under `parent`; the level's own target decides, not `tar`.
    /// On the popup (`ForDialog`) a tile shows the amount asked for, on the panel the progress.
    void CreateCollectableTarget(fern::GameObject* parent, Target tar, bool ForDialog);
    /// The goal panel's tiles as the player reads them, left to right: the collect tiles on
    /// COLLECT and ITEMS levels, else the one goal display shown.
    std::vector<fern::GameObject*> GoalPanelTiles() const;
    /// Where an object of the interface (a goal tile, the limit counter) is drawn now, as a point
    /// of the world the main camera shows, whatever the window's size; a world object's position.
    fern::Vector3 InterfaceInWorld(const fern::GameObject& object) const;
    /// On a TIME level, (re)starts the level timer.
    void RestartTimer();
    /// The level timer: a second off Limit per second of game time while Playing.
    fern::Routine TimeTick();
    /// Continues a lost level through the failure popup "MenuFailed" (its own GoOnFailed, which
    /// also closes it); without such a popup, GoOnFailed({}) after hiding "MenuFailed".
    void GoOnFailed();
    /// Continues a lost level: extra moves or seconds, the bombs again, the level tune, then
    /// `closing` (the popup that offered the continue closes), Playing and the level timer.
    void GoOnFailed(const std::function<void()>& closing);
    /// Continues a lost level for FailedCost gems; with too few gems opens the shop instead.
    /// True when the level continued.
    bool BuyFailed();

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    // ---- play states and chain input ----
    void OnEnable() override;
    void Update() override;

private:
    fern::SignalToken screenToken_ = 0;
    // Where a level-file problem is reported: "Levels/<n>" or the name the caller gave.
    std::string SourceName(std::string_view source) const;

    // ==== Resolution (game/resolve) ====
    fern::Routine HideDelayed(fern::Ref<fern::GameObject> obj);
    fern::Routine DestroyDoubleBombCor(int col);
    fern::Routine DestroyDoubleBombCorBack(int col);
    fern::Routine SetColorToRandomItemsCor();
    fern::Routine NoMatchesCor();

    // ---- play states and chain input ----
    void RunEntryActions(GameState state);
    void FillEffectPools();
    void ShowGlobalPopup(const char* name);
    bool AnyPopupShown() const;
    void DrawStep(fern::Vector3 world);
    void ReleaseStep(fern::Vector3 world);
    void DrawLine();
    // Forgets the preview's pieces when the board controller goes away.
    HighlightManagerScope previewScope_;
};

}  // namespace fizz
