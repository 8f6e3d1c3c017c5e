/*
 * Gives the board's enums their text names, reads two small structs from JSON and registers the
 * component classes of the board. One table per enum holds value and name pairs, and the NameOf
 * overloads search those tables through a shared template. The tables and the JSON readers are
 * members of fern templates, so generic engine code can reach them by type alone. An enumerator
 * added without a row in its table gets an empty name from NameOf.
 */
#include "game/board/BoardTypes.h"

#include "game/GameTypes.h"
#include "game/board/CameraSizeBasedOnResolution.h"
#include "game/board/GameFieldAnim.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/board/StripesWrappEffect.h"
#include "game/match/Item.h"

namespace fizz {

namespace {
// Scans the table from the front and returns the first row whose value matches, so row order
// matters only if two enumerators share a value. Target::CAGES, for instance, is found at the
// fifth of six rows. The pointer refers to a string literal, so callers may keep it and must not
// free it.
template <typename E>
const char* Lookup(E v) {
    for (const auto& [value, name] : fern::EnumNames<E>::Get())
        if (value == v) return name;
    // A value with no row, such as an integer cast to the enum, gives an empty string rather than
    // null, so the result can be printed or compared directly.
    return "";
}
}  // namespace

const char* NameOf(Target v) {
    return Lookup(v);
}
const char* NameOf(LIMIT v) {
    return Lookup(v);
}
const char* NameOf(SquareTypes v) {
    return Lookup(v);
}
const char* NameOf(ItemsTypes v) {
    return Lookup(v);
}
const char* NameOf(GameState v) {
    return Lookup(v);
}

// Has to run before RegisterPlayTypes and RegisterHudTypes, which add fields to the LevelManager
// registered here.
void RegisterBoardTypes(fern::TypeRegistry& types) {
    LevelManager::Register(types);
    Square::Register(types);
    GameFieldAnim::Register(types);
    CameraSizeBasedOnResolution::Register(types);
    // Item lives in the match folder but is registered with the board, so it must not be
    // registered there again.
    Item::Register(types);
    StripesWrappEffect::Register(types);
}

}  // namespace fizz

namespace fern {

using namespace fizz;

const std::vector<std::pair<Target, const char*>>& EnumNames<Target>::Get() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost no allocation.
    static const std::vector<std::pair<Target, const char*>> names{
        {Target::SCORE, "SCORE"},   {Target::COLLECT, "COLLECT"}, {Target::ITEMS, "ITEMS"},
        {Target::BLOCKS, "BLOCKS"}, {Target::CAGES, "CAGES"},     {Target::BOMBS, "BOMBS"}};
    return names;
}

const std::vector<std::pair<LIMIT, const char*>>& EnumNames<LIMIT>::Get() {
    static const std::vector<std::pair<LIMIT, const char*>> names{{LIMIT::MOVES, "MOVES"},
                                                                  {LIMIT::TIME, "TIME"}};
    return names;
}

const std::vector<std::pair<CollectItems, const char*>>& EnumNames<CollectItems>::Get() {
    static const std::vector<std::pair<CollectItems, const char*>> names{
        {CollectItems::None, "None"},   {CollectItems::Item1, "Item1"}, {CollectItems::Item2, "Item2"},
        {CollectItems::Item3, "Item3"}, {CollectItems::Item4, "Item4"}, {CollectItems::Item5, "Item5"},
        {CollectItems::Item6, "Item6"}};
    return names;
}

// The text follows the enumerators exactly, including the singular STAR_1 beside STARS_2.
const std::vector<std::pair<CollectStars, const char*>>& EnumNames<CollectStars>::Get() {
    static const std::vector<std::pair<CollectStars, const char*>> names{{CollectStars::STAR_1, "STAR_1"},
                                                                         {CollectStars::STARS_2, "STARS_2"},
                                                                         {CollectStars::STARS_3, "STARS_3"}};
    return names;
}

const std::vector<std::pair<SquareTypes, const char*>>& EnumNames<SquareTypes>::Get() {
    static const std::vector<std::pair<SquareTypes, const char*>> names{
        {SquareTypes::NONE, "NONE"},
        {SquareTypes::EMPTY, "EMPTY"},
        {SquareTypes::BLOCK, "BLOCK"},
        {SquareTypes::WIREBLOCK, "WIREBLOCK"},
        {SquareTypes::SOLIDBLOCK, "SOLIDBLOCK"},
        {SquareTypes::DOUBLESOLIDBLOCK, "DOUBLESOLIDBLOCK"},
        {SquareTypes::DOUBLEBLOCK, "DOUBLEBLOCK"},
        {SquareTypes::UNDESTROYABLE, "UNDESTROYABLE"},
        {SquareTypes::THRIVING, "THRIVING"}};
    return names;
}

const std::vector<std::pair<ItemsTypes, const char*>>& EnumNames<ItemsTypes>::Get() {
    static const std::vector<std::pair<ItemsTypes, const char*>> names{
        {ItemsTypes::NONE, "NONE"},
        {ItemsTypes::VERTICAL_STRIPPED, "VERTICAL_STRIPPED"},
        {ItemsTypes::HORIZONTAL_STRIPPED, "HORIZONTAL_STRIPPED"},
        {ItemsTypes::PACKAGE, "PACKAGE"},
        {ItemsTypes::CHOCOBOMB, "CHOCOBOMB"},
        {ItemsTypes::INGREDIENT, "INGREDIENT"},
        {ItemsTypes::BOMB, "BOMB"}};
    return names;
}

const std::vector<std::pair<GameState, const char*>>& EnumNames<GameState>::Get() {
    static const std::vector<std::pair<GameState, const char*>> names{
        {GameState::Map, "Map"},
        {GameState::PrepareGame, "PrepareGame"},
        {GameState::PrepareBoosts, "PrepareBoosts"},
        {GameState::Playing, "Playing"},
        {GameState::Highscore, "Highscore"},
        {GameState::GameOver, "GameOver"},
        {GameState::Pause, "Pause"},
        {GameState::PreWinAnimations, "PreWinAnimations"},
        {GameState::Win, "Win"},
        {GameState::WaitForPopup, "WaitForPopup"},
        {GameState::WaitAfterClose, "WaitAfterClose"},
        {GameState::BlockedGame, "BlockedGame"},
        {GameState::Tutorial, "Tutorial"},
        {GameState::PreTutorial, "PreTutorial"},
        {GameState::WaitForPotion, "WaitForPotion"},
        {GameState::PreFailed, "PreFailed"},
        {GameState::PreFailedBomb, "PreFailedBomb"},
        {GameState::RegenLevel, "RegenLevel"}};
    return names;
}

// Reads the members in order and stops at the first failure, handing that error back. There is no
// rollback: if "check" fails, "name" and "sprite" have already been read into v, so a caller
// should not use v after an error.
Result<void> FieldCodec<CollectedIngredients>::Read(const Json& j, CollectedIngredients& v,
                                                    LoadContext& ctx) {
    if (!j.is_object())
        return ctx.Fail("expected an ingredient {\"name\", \"sprite\", \"check\", \"count\"}");
    if (auto r = ReadMember(j, "name", v.name, ctx); !r.ok()) return r;
    if (auto r = ReadMember(j, "sprite", v.sprite, ctx); !r.ok()) return r;
    if (auto r = ReadMember(j, "check", v.check, ctx); !r.ok()) return r;
    return ReadMember(j, "count", v.count, ctx);
}

// Works like the ingredient reader above: the shape is checked first, so ReadMember gets only
// objects, and a failure on "count" leaves "price" unread.
Result<void> FieldCodec<GemProduct>::Read(const Json& j, GemProduct& v, LoadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected a gem pack {\"count\", \"price\"}");
    if (auto r = ReadMember(j, "count", v.count, ctx); !r.ok()) return r;
    return ReadMember(j, "price", v.price, ctx);
}

}  // namespace fern
