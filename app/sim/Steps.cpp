/*
 * Holds the table that maps a step's name to a check and a run function, and the lookup that hands
 * out its entries. A check parses the value and discards the result; the matching run parses it
 * again and uses it without testing. A run may therefore be called only with a value its check has
 * accepted. What depends on the state of the game, such as a missing board, is tested in the run
 * functions and comes back as an error.
 */
#include "app/sim/Steps.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/Bonus.h"
#include "app/sim/Scenario.h"
#include "app/sim/Session.h"
#include "game/board/LevelManager.h"
#include "game/match/TipsManager.h"
#include "game/resolve/StartingPieces.h"

namespace fizz::sim {

namespace {

using Json = nlohmann::json;

fern::Result<void> CheckChain(const Json& v) {
    auto cells = ReadCells(v);
    // The reader's message is joined on without a space, so it has to bring its own separator.
    if (!cells.ok()) return fern::Error{"the chain" + cells.error().message};
    return fern::Ok();
}

fern::Result<void> RunChain(Session& s, const Json& v) {
    const std::vector<Cell> cells = *ReadCells(v);
    if (!s.board()) return fern::Error{"no board is shown"};
    // The table turns settling off for this kind, so the wait happens here. It comes before the
    // state is read, because the state may change while frames pass.
    if (!s.WaitForChain() || s.LevelEnded() || s.lm().gameStatus() != GameState::Playing)
        return fern::Error{"the board does not take a chain now (state " +
                           std::string(NameOf(s.lm().gameStatus())) + ")"};
    // The whole chain is tested before drawing starts, so a cell off the board leaves no
    // half-drawn chain behind.
    for (const Cell& c : cells)
        if (!s.lm().GetSquare(c.first, c.second)) return fern::Error{CellText(c) + " is off the board"};
    s.DrawChain(cells);
    return fern::Ok();
}

fern::Result<void> CheckText(const Json& v) {
    // The type is tested first, since get<std::string>() throws on a value that is not a string.
    if (!v.is_string() || v.get<std::string>().empty()) return fern::Error{"expected a non-empty text"};
    return fern::Ok();
}

fern::Result<void> RunPress(Session& s, const Json& v) {
    return s.Press(v.get<std::string>());
}

fern::Result<void> CheckButton(const Json& v) {
    if (auto r = CheckText(v); !r.ok()) return fern::Error{"expected \"Popup.Operation\" or \"Operation\""};
    const std::string text = v.get<std::string>();
    const auto dot = text.find('.');
    // One dot at most, with text on both sides: ".Play", "Shop." and "A.B.C" are refused, "Play"
    // and "Shop.Play" pass.
    if (dot != std::string::npos &&
        (dot == 0 || dot + 1 == text.size() || text.find('.', dot + 1) != std::string::npos))
        return fern::Error{"expected \"Popup.Operation\" or \"Operation\""};
    return fern::Ok();
}

fern::Result<void> RunButton(Session& s, const Json& v) {
    const std::string text = v.get<std::string>();
    const auto dot = text.find('.');
    // "Shop.Play" is split into "Shop" and "Play"; without a dot the popup part is passed empty.
    if (dot == std::string::npos) return s.PressButton({}, text);
    return s.PressButton(text.substr(0, dot), text.substr(dot + 1));
}

// A boost by its name: "Bomb", "Stripes", ...
std::optional<BoostType> BoostNamed(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    // The match is exact, including case. None is skipped, so a scenario cannot name it, and
    // CheckBoost leaves it out of its list too.
    for (const auto& [type, name] : fern::EnumNames<BoostType>::Get())
        if (type != BoostType::None && v.get<std::string>() == name) return type;
    return std::nullopt;
}

fern::Result<void> CheckBoost(const Json& v) {
    if (BoostNamed(v)) return fern::Ok();
    std::string names;
    for (const auto& [type, name] : fern::EnumNames<BoostType>::Get())
        if (type != BoostType::None) names += (names.empty() ? "" : ", ") + std::string(name);
    return fern::Error{"expected the name of a boost: " + names};
}

fern::Result<void> RunBoost(Session& s, const Json& v) {
    return s.PressBoost(*BoostNamed(v));
}

fern::Result<void> CheckTap(const Json& v) {
    auto cell = ReadCell(v);
    if (!cell.ok()) return fern::Error{"a tap" + cell.error().message};
    return fern::Ok();
}

fern::Result<void> RunTap(Session& s, const Json& v) {
    return s.TapCell(*ReadCell(v));
}

fern::Result<void> CheckTapMap(const Json& v) {
    // The integer test comes first and refuses 3.0 or "3". The upper bound keeps the value within
    // the int that RunTapMap reads.
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 9999)
        return fern::Error{"expected a level number, 1 to 9999"};
    return fern::Ok();
}

fern::Result<void> RunTapMap(Session& s, const Json& v) {
    return s.TapMapLevel(v.get<int>());
}

fern::Result<void> CheckKey(const Json& v) {
    // A value of another type simply compares unequal to the text, so no type test is needed
    // first.
    if (v != "back") return fern::Error{"the one key is \"back\""};
    return fern::Ok();
}

fern::Result<void> RunKey(Session& s, const Json&) {
    s.PressBack();
    return fern::Ok();
}

fern::Result<void> CheckWait(const Json& v) {
    if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 3600)
        return fern::Error{"expected seconds of game time, 0 to 3600"};
    return fern::Ok();
}

fern::Result<void> RunWait(Session& s, const Json& v) {
    s.Wait(v.get<double>());
    return fern::Ok();
}

// The rows of a "pieces" step, as read by the game's own reader.
fern::Result<StartingPieces> ReadPieces(const Json& v) {
    if (!v.is_array()) return fern::Error{"expected a list of rows (strings)"};
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < v.size(); ++r) {
        if (!v[r].is_string()) {
            // The index counts from 0, so a bad third row is reported as "[2]".
            std::string where = "[";  // appended: GCC 12 misreads "[" + std::to_string(...) as an overflow
            where += std::to_string(r);
            where += "]: a row is a string of tokens";
            return fern::Error{where};
        }
        rows.push_back(v[r].get<std::string>());
    }
    return StartingPieces::Parse(rows);
}

fern::Result<void> CheckPieces(const Json& v) {
    if (auto pieces = ReadPieces(v); !pieces.ok()) return pieces.error();
    return fern::Ok();
}

fern::Result<void> RunPieces(Session& s, const Json& v) {
    LevelManager* lm = s.board();
    if (!lm || lm->gameStatus() != GameState::Playing) return fern::Error{"no board is being played"};
    const StartingPieces pieces = *ReadPieces(v);
    // Fits is asked before Place, so rows that do not suit this board are reported without being
    // placed.
    if (auto fits = pieces.Fits(*lm); !fits.ok()) return fits.error();
    pieces.Place(*lm);
    // A board changed outside a move is looked at again, as after a move: with no chain on it,
    // the game reshuffles it.
    if (TipsManager* tips = TipsManager::THIS) tips->StartSearch();
    return fern::Ok();
}

fern::Result<void> CheckOpen(const Json& v) {
    if (!v.is_string() || !IsBonusName(v.get<std::string>())) return fern::Error{"expected \"wheel\", \"chest\" or \"daily\""};
    return fern::Ok();
}

fern::Result<void> RunOpen(Session& s, const Json& v) {
    return OpenBonus(s, v.get<std::string>());
}

fern::Result<void> CheckAdvance(const Json& v) {
    // Up to ten years: far past any offer, status or timer of the game.
    if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 10.0 * 365 * 24 * 3600)
        return fern::Error{"expected seconds of wall clock, 0 to 315360000 (ten years)"};
    return fern::Ok();
}

fern::Result<void> RunAdvance(Session& s, const Json& v) {
    s.Advance(v.get<double>());
    return fern::Ok();
}

fern::Result<void> RunBuy(Session& s, const Json& v) {
    return s.Buy(v.get<std::string>());
}

// The size must match the number of rows. A row too many does not compile, but a row too few
// leaves an entry with a null name, which FindStepKind would then compare against. Rows that leave
// out the last value get settleFirst as true. The order here is the order in which StepKindNames
// lists the names.
const std::array<StepKind, 12> kKinds{{
    {"chain", CheckChain, RunChain, false},
    {"press", CheckText, RunPress},
    {"button", CheckButton, RunButton},
    {"boost", CheckBoost, RunBoost},
    {"tap", CheckTap, RunTap},
    {"tapMap", CheckTapMap, RunTapMap},
    {"key", CheckKey, RunKey},
    {"wait", CheckWait, RunWait},
    {"pieces", CheckPieces, RunPieces},
    {"open", CheckOpen, RunOpen},
    {"advance", CheckAdvance, RunAdvance},
    {"buy", CheckText, RunBuy},
}};

}  // namespace

// The pointer leads into the constant table, so it stays valid while the program runs and the
// caller must not free it.
const StepKind* FindStepKind(std::string_view name) {
    for (const StepKind& k : kKinds)
        if (name == k.name) return &k;
    return nullptr;
}

std::string StepKindNames() {
    std::string out;
    for (const StepKind& k : kKinds)
        out += (out.empty() ? "" : ", ") + std::string(k.name);
    return out;
}

}  // namespace fizz::sim
