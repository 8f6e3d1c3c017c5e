// The board's shared vocabulary: goal and limit kinds, cell and piece kinds, the play states
// and the small records of a level description (cell codes, goal entries).
// Not here: behaviour; the classes that use these types live in their own headers.
// Depends on: engine/scene/Registry.h (names for scene files), engine/render (sprites).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/render/Render.h"
#include "engine/scene/Registry.h"

namespace fizz {

/// The goal kind of a level ("MODE" line).
enum class Target : int { SCORE = 0, COLLECT = 1, ITEMS = 2, BLOCKS = 3, CAGES = 4, BOMBS = 5 };

/// The limit kind of a level (first value of the "LIMIT" line).
enum class LIMIT : int { MOVES = 0, TIME = 1 };

/// The colour asked for by an ITEMS goal entry; ItemN is piece colour N - 1.
enum class CollectItems : int { None = 0, Item1, Item2, Item3, Item4, Item5, Item6 };

/// Which star threshold a SCORE goal asks for ("GETSTARS " line).
enum class CollectStars : int { STAR_1 = 1, STARS_2 = 2, STARS_3 = 3 };

/// The kind of a cell or of a layer on it. The two DOUBLE kinds occur only in level files.
enum class SquareTypes : int {
    NONE = 0,
    EMPTY = 1,
    BLOCK = 2,
    WIREBLOCK = 3,
    SOLIDBLOCK = 4,
    DOUBLESOLIDBLOCK = 5,
    DOUBLEBLOCK = 6,
    UNDESTROYABLE = 7,
    THRIVING = 8,
};

/// The kind of a piece.
enum class ItemsTypes : int {
    NONE = 0,
    VERTICAL_STRIPPED = 1,
    HORIZONTAL_STRIPPED = 2,
    PACKAGE = 3,
    CHOCOBOMB = 4,
    INGREDIENT = 5,
    BOMB = 6,
};

/// The play state of the board controller.
enum class GameState : int {
    Map = 0,
    PrepareGame = 1,
    PrepareBoosts = 2,
    Playing = 3,
    Highscore = 4,
    GameOver = 5,
    Pause = 6,
    PreWinAnimations = 7,
    Win = 8,
    WaitForPopup = 9,
    WaitAfterClose = 10,
    BlockedGame = 11,
    Tutorial = 12,
    PreTutorial = 13,
    WaitForPotion = 14,
    PreFailed = 15,
    PreFailedBomb = 16,
    RegenLevel = 17,
};

/// The two digits of one cell of a level file.
struct SquareBlocks {
    SquareTypes block = SquareTypes::EMPTY;
    SquareTypes obstacle = SquareTypes::NONE;
};

/// One goal entry, or one kind of the ingredient catalogue.
struct CollectedIngredients {
    std::string name;
    fern::SpriteRef sprite = nullptr;
    bool check = false;  ///< a "COLLECT ITEMS " line chose this entry's kind
    int count = 0;       ///< amount still to collect
};

/// A pack of gems the shop sells: how many gems, for what price.
struct GemProduct {
    int count = 0;
    float price = 0;
};

/// The name of a value, as scene files and tools write it ("" for values outside the type).
const char* NameOf(Target v);
const char* NameOf(LIMIT v);
const char* NameOf(SquareTypes v);
const char* NameOf(ItemsTypes v);
const char* NameOf(GameState v);

}  // namespace fizz

namespace fern {

template <>
struct EnumNames<fizz::Target> {
    static const std::vector<std::pair<fizz::Target, const char*>>& Get();
};
template <>
struct EnumNames<fizz::LIMIT> {
    static const std::vector<std::pair<fizz::LIMIT, const char*>>& Get();
};
template <>
struct EnumNames<fizz::CollectItems> {
    static const std::vector<std::pair<fizz::CollectItems, const char*>>& Get();
};
template <>
struct EnumNames<fizz::CollectStars> {
    static const std::vector<std::pair<fizz::CollectStars, const char*>>& Get();
};
template <>
struct EnumNames<fizz::SquareTypes> {
    static const std::vector<std::pair<fizz::SquareTypes, const char*>>& Get();
};
template <>
struct EnumNames<fizz::ItemsTypes> {
    static const std::vector<std::pair<fizz::ItemsTypes, const char*>>& Get();
};
template <>
struct EnumNames<fizz::GameState> {
    static const std::vector<std::pair<fizz::GameState, const char*>>& Get();
};

/// A goal entry or catalogue kind in a scene: {"name": "acorn", "sprite": "sprites/...",
/// "check": false, "count": 0}; every key is optional.
template <>
struct FieldCodec<fizz::CollectedIngredients> {
    static Result<void> Read(const Json& j, fizz::CollectedIngredients& v, LoadContext& ctx);
};

/// A gem pack in a scene: {"count": 100, "price": 0.99}.
template <>
struct FieldCodec<fizz::GemProduct> {
    static Result<void> Read(const Json& j, fizz::GemProduct& v, LoadContext& ctx);
};

}  // namespace fern
