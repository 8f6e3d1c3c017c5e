// The level file reader of LevelManager.
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"

namespace fizz {

namespace {

// Besides spaces this includes the carriage return, so a keyword line ending in "\r\n" still gives
// a clean value once it is trimmed.
constexpr std::string_view kWhite = " \t\r\n\v\f";

// Returns a view into the caller's text, so that text must outlive the result. Text that is empty
// or all white space gives an empty view.
std::string_view Trim(std::string_view s) {
    const auto b = s.find_first_not_of(kWhite);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(kWhite);
    return s.substr(b, e - b + 1);
}

// Cuts out each occurrence of `what`, not only the one at the start. The scan continues in the
// original line, so a match formed by joining two leftovers stays. `what` must not be empty, or
// `pos` would never advance.
std::string RemoveAll(std::string_view line, std::string_view what) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const auto at = line.find(what, pos);
        if (at == std::string_view::npos) break;
        out.append(line.substr(pos, at - pos));
        pos = at + what.size();
    }
    out.append(line.substr(pos));
    return out;
}

// A decimal integer with an optional sign and white space around it. Numbers beyond 64 bits
// read as the nearest 64-bit value, which every range below refuses.
std::optional<std::int64_t> ParseValue(std::string_view text) {
    std::string_view t = Trim(text);
    // from_chars accepts a leading minus but not a plus, so the plus is dropped here.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed: "12a" stops at the "a" and is refused. Text without digits
    // stops at its start and fails here too. An overflowing number is read to its last digit and
    // goes on to the next test.
    if (end != t.data() + t.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range)
        return t.front() == '-' ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    if (ec != std::errc{}) return std::nullopt;
    return v;
}

// The pieces of a list: the text split at "/", empty pieces dropped.
std::vector<std::string_view> SplitList(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    // The bound is inclusive so that `pos` may stand at the end of the text, as it does after a
    // trailing "/". "3//4/" yields "3" and "4". A piece holding only spaces is kept, and
    // ParseValue refuses it later.
    while (pos <= text.size()) {
        auto at = text.find('/', pos);
        if (at == std::string_view::npos) at = text.size();
        if (at > pos) out.push_back(text.substr(pos, at - pos));
        pos = at + 1;
    }
    return out;
}

// `begins` decides whether a line matches, including any trailing space, and `removal` is the text
// then cut from the line. "SIZE 9/11" matches and leaves "9/11" after trimming, while "SIZE9/11"
// matches nothing and is treated as a grid row.
struct Keyword {
    std::string_view begins;
    std::string_view removal;
};

// Tested in this order; the first beginning that matches wins.
constexpr std::array<Keyword, 10> kKeywords{{
    {"MODE", "MODE"},
    {"SIZE ", "SIZE"},
    {"LIMIT", "LIMIT"},
    {"COLOR LIMIT ", "COLOR LIMIT"},
    {"STARS", "STARS"},
    {"COLLECT COUNT ", "COLLECT COUNT"},
    {"COLLECT ITEMS ", "COLLECT ITEMS"},
    {"CAGE ", "CAGE "},
    {"BOMBS ", "BOMBS "},
    {"GETSTARS ", "GETSTARS "},
}};

// What each number of the format may be: every value fits the game's arithmetic with room
// to spare (a star score times 100, moves given back, a bomb's timer counting down). The
// README's level-format notes list the same ranges.
struct Range {
    // Both ends are inclusive, and Text() puts the same two numbers into the error messages.
    std::int64_t min, max;
    bool Holds(std::int64_t v) const { return v >= min && v <= max; }
    std::string Text() const { return std::to_string(min) + " to " + std::to_string(max); }
};
// The largest grid a level may ask for; the drop pass settles boards of up to 21 rows.
constexpr Range kGridSide{1, 21};
constexpr Range kColors{1, 6};
constexpr Range kLimitAmount{1, 9999};
constexpr Range kStarScore{1, 10'000'000};
constexpr Range kCount{1, 10'000};
constexpr Range kCageStrength{1, 10'000};
// Unlike the other amounts, a bomb count of 0 is accepted.
constexpr Range kBombCount{0, 10'000};
constexpr Range kBombTimer{1, 9999};
// Goal entries that have a meaning: six colours on an ITEMS level, the catalogue's kinds on a
// COLLECT level.
constexpr std::size_t kMaxGoalEntries = 6;

// What a cell code builds, for the checker's warnings: "" for a known code, else why not.
std::string UnknownCode(char blockDigit, char obstacleDigit) {
    // Both characters must already be known to be digits; the grid reader checks that before it
    // calls this.
    const int block = blockDigit - '0', obstacle = obstacleDigit - '0';
    if (block == 0)
        return obstacle == 0 ? "" : "a gap (block digit 0) takes no obstacle; digit " + std::string(1, obstacleDigit) +
                                        (obstacle == 3 ? " is ignored, yet counted as a cage to break"
                                                       : " is ignored");
    // The block digit is judged before the obstacle digit, so a code with two unknown digits
    // reports only the block.
    if (block != 1 && block != 2 && block != 6)
        return "block digit " + std::string(1, blockDigit) + " is no known cell kind; it is built as a plain cell";
    if (obstacle == 2 || obstacle == 6 || obstacle == 9)
        return "obstacle digit " + std::string(1, obstacleDigit) + " is no known obstacle; nothing is put on the cell";
    return "";
}

// A cell that can hold a piece, now or once its blocks are broken: neither a gap nor under an
// unbreakable block.
bool HoldsPiece(const SquareBlocks& rec) {
    if (rec.block == SquareTypes::NONE) return false;
    // The obstacle digit matters only on these three kinds. Any other kind except a gap counts as
    // able to hold a piece, whatever its obstacle.
    const bool takesObstacle = rec.block == SquareTypes::EMPTY || rec.block == SquareTypes::BLOCK ||
                               rec.block == SquareTypes::DOUBLEBLOCK;
    return !takesObstacle || rec.obstacle != SquareTypes::UNDESTROYABLE;
}

// True when some three cells that can hold pieces touch one another, side or corner, so that
// a chain can be drawn through them.
bool HasRoomForAChain(const std::vector<SquareBlocks>& grid, int cols, int rows) {
    // Flood fill over the eight neighbours of a cell. `seen` is shared by all starting cells, so a
    // group found to have one or two cells is not walked again, and the search ends as soon as a
    // group reaches three.
    std::vector<char> seen(grid.size(), 0);
    for (std::size_t first = 0; first < grid.size(); ++first) {
        if (seen[first] || !HoldsPiece(grid[first])) continue;
        std::vector<std::size_t> todo{first};
        seen[first] = 1;
        int size = 0;
        while (!todo.empty()) {
            const std::size_t at = todo.back();
            todo.pop_back();
            if (++size >= 3) return true;
            const int col = static_cast<int>(at % static_cast<std::size_t>(cols));
            const int row = static_cast<int>(at / static_cast<std::size_t>(cols));
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int c = col + dc, r = row + dr;
                    // Column and row are checked separately before the index is formed. With 9
                    // columns, column -1 of row 1 would otherwise become index 8, the last cell of
                    // row 0.
                    if (c < 0 || r < 0 || c >= cols || r >= rows) continue;
                    const auto next = static_cast<std::size_t>(r * cols + c);
                    if (seen[next] || !HoldsPiece(grid[next])) continue;
                    // Marked when pushed rather than when popped; otherwise two neighbours could
                    // push the same cell and it would count twice towards the three.
                    seen[next] = 1;
                    todo.push_back(next);
                }
        }
    }
    return false;
}

}  // namespace

// The name that messages carry: the given source, or the path of the current level when the source
// is empty.
std::string LevelManager::SourceName(std::string_view source) const {
    if (!source.empty()) return std::string(source);
    return "Levels/" + std::to_string(currentLevel);
}

// Loads the level chosen in the preferences. An error is both logged and returned, and
// NumIngredients is updated only on success, because a failed read can leave ingrTarget partly
// filled.
fern::Result<void> LevelManager::LoadLevel() {
    const int open = engine().prefs.GetInt("OpenLevel", 0);
    // A stored 0 and a missing key both lead to level 1.
    currentLevel = open == 0 ? 1 : open;
    auto r = LoadDataFromLocal(currentLevel);
    if (!r.ok()) {
        engine().log.Error(r.error().message);
        return r;
    }
    NumIngredients = static_cast<int>(ingrTarget.size());
    return r;
}

fern::Result<void> LevelManager::LoadDataFromLocal(int level) {
    // Cleared before the file is looked up, so a missing file also leaves the level marked as not
    // loaded.
    levelLoaded = false;
    const std::string path = "Levels/" + std::to_string(level);
    auto text = engine().resources.LoadText(path);
    if (!text.ok()) return fern::Error{path + ": no level file"};
    return ProcessGameDataFromString(*text, path);
}

// Reads a level from text in memory. Unlike LoadLevel it neither changes currentLevel nor logs the
// error; the caller gets the result and, if it passes a list, the warnings.
fern::Result<void> LevelManager::LoadLevelText(const std::string& mapText, std::string_view source,
                                               std::vector<std::string>* warnings) {
    auto r = ProcessGameDataFromString(mapText, source, warnings);
    if (r.ok()) NumIngredients = static_cast<int>(ingrTarget.size());
    return r;
}

// Reads the text in one pass and stores each setting as its line is accepted. After an error the
// earlier lines have therefore already taken effect, and levelLoaded stays false. Settings the
// text doesn't mention keep their previous values, apart from the goal list, which is cleared.
fern::Result<void> LevelManager::ProcessGameDataFromString(const std::string& mapText, std::string_view source,
                                                           std::vector<std::string>* warnings) {
    levelLoaded = false;
    const std::string where = fern::Escaped(SourceName(source));
    int lineNo = 0;
    auto at = [&](int line) { return where + ":" + std::to_string(line) + ": "; };
    // Captures `lineNo` by reference, so an error names the line being read at that moment. `warn`
    // takes its line as an argument because some warnings are raised after the loop.
    auto fail = [&](const std::string& problem) { return fern::Error{at(lineNo) + problem}; };
    auto warn = [&](int line, const std::string& problem) {
        if (warnings) warnings->push_back(at(line) + "warning: " + problem);
    };

    // COLLECT COUNT appends to this list, so entries of an earlier level have to go first.
    ingrTarget.clear();
    int gridRow = 0;
    int sizeLine = 0;  // the line of this file's SIZE, 0 before it

    const std::vector<CollectedIngredients> noCatalogue;
    const auto& catalogue = InitScript::Instance ? InitScript::Instance->collectedIngredients : noCatalogue;

    std::string_view text(mapText);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        // Counted before empty lines are skipped, so the numbers in messages match the lines of
        // the file.
        ++lineNo;
        if (line.empty()) continue;

        const Keyword* kw = nullptr;
        for (const Keyword& k : kKeywords)
            if (line.starts_with(k.begins)) {
                kw = &k;
                break;
            }

        if (!kw) {
            // A grid row: pieces separated by runs of spaces.
            // Grid rows before SIZE would shift the whole grid; rows past the last one may
            // only be blank.
            if (sizeLine == 0) return fail("grid row before the SIZE line");
            // `k` is the column the next piece goes to. It counts pieces, not characters, so the
            // width of the gaps between them doesn't matter.
            int k = 0;
            std::size_t p = 0;
            while (p < line.size()) {
                if (line[p] == ' ') {
                    ++p;
                    continue;
                }
                auto end = line.find(' ', p);
                if (end == std::string_view::npos) end = line.size();
                const std::string_view piece = line.substr(p, end - p);
                p = end;
                // Only the first two characters of a piece are read; anything after them is
                // accepted and ignored. The casts are needed because isdigit is undefined for
                // negative char values.
                if (piece.size() < 2 || !std::isdigit(static_cast<unsigned char>(piece[0])) ||
                    !std::isdigit(static_cast<unsigned char>(piece[1])))
                    return fail("grid piece '" + fern::Escaped(piece) +
                                "' must start with two digits (block, obstacle)");
                // Tested for each piece rather than once per row, which is what lets rows of
                // spaces follow the last grid row.
                if (gridRow >= maxRows)
                    return fail("grid row " + std::to_string(gridRow + 1) + " is beyond the " +
                                std::to_string(maxRows) + " rows of SIZE");
                if (k >= maxCols)
                    return fail("grid row " + std::to_string(gridRow + 1) + " has more than the " +
                                std::to_string(maxCols) + " columns of SIZE");
                if (const std::string why = UnknownCode(piece[0], piece[1]); !why.empty())
                    warn(lineNo, "cell code " + std::string(piece.substr(0, 2)) + " in column " +
                                     std::to_string(k + 1) + ": " + why);
                // Cells are stored row by row: with 9 columns, column 3 of row 2 (both from 0) is
                // index 2 * 9 + 3 = 21. The two checks above keep the index inside the array that
                // SIZE allocated.
                SquareBlocks& rec = levelSquaresFile[static_cast<std::size_t>(gridRow * maxCols + k)];
                // The digits are cast straight to SquareTypes, so the numeric values of that enum
                // are part of the file format and can't be reordered freely.
                rec.block = static_cast<SquareTypes>(piece[0] - '0');
                rec.obstacle = static_cast<SquareTypes>(piece[1] - '0');
                ++k;
            }
            if (k < maxCols)
                warn(lineNo, "grid row " + std::to_string(gridRow + 1) + " has " + std::to_string(k) + " of the " +
                                 std::to_string(maxCols) + " columns of SIZE; the rest are plain cells");
            // A row of spaces counts as a grid row too, whereas an empty line was skipped earlier
            // and doesn't move the grid down.
            ++gridRow;
            continue;
        }

        // `content` and the list pieces cut from it are views into `rest`, so `rest` has to stay
        // alive and unchanged until the line is finished.
        const std::string rest = RemoveAll(line, kw->removal);
        const std::string_view content = Trim(rest);
        const std::string name(Trim(kw->begins));

        auto badValue = [&](std::string_view piece) {
            return fail(name + ": '" + fern::Escaped(Trim(piece)) + "' is not a decimal integer");
        };
        // A value within its range, or an error that quotes it as written.
        auto ranged = [&](std::string_view piece, const Range& range, const std::string& what,
                          int& out) -> fern::Result<void> {
            const auto v = ParseValue(piece);
            if (!v) return badValue(piece);
            if (!range.Holds(*v))
                return fail(what + " " + fern::Escaped(Trim(piece)) + " must be " + range.Text());
            // Written only after both checks pass, so a caller's variable is untouched on error.
            // The narrowing loses nothing, as the ranges passed in fit an int.
            out = static_cast<int>(*v);
            return fern::Ok();
        };
        // The pieces of a list, at least `need` of them.
        auto list = [&](std::size_t need) -> fern::Result<std::vector<std::string_view>> {
            // Every piece must be an integer, even those beyond `need`, which the callers then
            // ignore: "LIMIT 0/30/5" reads as 0 and 30.
            auto pieces = SplitList(content);
            for (std::string_view piece : pieces)
                if (!ParseValue(piece)) return badValue(piece);
            if (pieces.size() < need)
                return fail(name + " needs " + std::to_string(need) + " values separated by '/', found " +
                            std::to_string(pieces.size()));
            return pieces;
        };

        if (kw->begins == "MODE") {
            const auto v = ParseValue(content);
            if (!v) return badValue(content);
            if (*v < 0 || *v > static_cast<int>(Target::BOMBS))
                return fail("MODE " + fern::Escaped(content) + " is not a goal kind (0 to 5)");
            // The COLLECT lines look at `target` when they are reached, so MODE has to stand above
            // them in the file; otherwise they are read under the previous goal.
            target = static_cast<Target>(*v);
        } else if (kw->begins == "SIZE ") {
            auto pieces = list(2);
            if (!pieces.ok()) return pieces.error();
            int cols = 0, rows = 0;
            // Columns come first, then rows. The error from `ranged` is replaced by one that
            // quotes both sides, and no member changes until both are valid.
            if (!ranged((*pieces)[0], kGridSide, "SIZE", cols).ok() || !ranged((*pieces)[1], kGridSide, "SIZE", rows).ok())
                return fail("SIZE " + fern::Escaped(Trim((*pieces)[0])) + "/" + fern::Escaped(Trim((*pieces)[1])) +
                            " must be " + kGridSide.Text() + " cells each way");
            maxCols = cols;
            maxRows = rows;
            // Both arrays get one entry per cell, at most 21 * 21 = 441. Cells that no grid piece
            // fills later keep the default SquareBlocks set here.
            squaresArray.assign(static_cast<std::size_t>(maxCols * maxRows), nullptr);
            levelSquaresFile.assign(static_cast<std::size_t>(maxCols * maxRows), SquareBlocks{});
            sizeLine = lineNo;
        } else if (kw->begins == "LIMIT") {
            auto pieces = list(2);
            if (!pieces.ok()) return pieces.error();
            int kind = 0, amount = 0;
            // The kind is settled first because it selects the wording, moves or seconds, of an
            // error in the amount.
            if (!ranged((*pieces)[0], {0, 1}, "LIMIT kind", kind).ok())
                return fail("LIMIT kind " + fern::Escaped(Trim((*pieces)[0])) + " is neither 0 (moves) nor 1 (time)");
            if (auto r = ranged((*pieces)[1], kLimitAmount, kind == 0 ? "LIMIT moves" : "LIMIT seconds", amount);
                !r.ok())
                return r;
            limitType = static_cast<LIMIT>(kind);
            Limit = amount;
        } else if (kw->begins == "COLOR LIMIT ") {
            int v = 0;
            if (auto r = ranged(content, kColors, "COLOR LIMIT", v); !r.ok()) return r;
            colorLimit = v;
        } else if (kw->begins == "STARS") {
            auto pieces = list(3);
            if (!pieces.ok()) return pieces.error();
            // All three scores are checked before any is stored, so a bad third score leaves star1
            // and star2 as they were.
            int v[3] = {};
            for (int i = 0; i < 3; ++i)
                if (auto r = ranged((*pieces)[static_cast<std::size_t>(i)], kStarScore,
                                    "STARS score", v[i]);
                    !r.ok())
                    return r;
            star1 = v[0];
            star2 = v[1];
            star3 = v[2];
        } else if (kw->begins == "COLLECT COUNT ") {
            // Read under the goal kind known at this line; on COLLECT levels the catalogue
            // bounds the entries and later amounts are not read at all.
            std::size_t i = 0;
            for (std::string_view piece : SplitList(content)) {
                if (target == Target::COLLECT && i >= catalogue.size()) break;
                // Compares the size of the whole list, not `i`, so the cap holds across several
                // COLLECT COUNT lines.
                if (ingrTarget.size() >= kMaxGoalEntries)
                    return fail("COLLECT COUNT: more than " + std::to_string(kMaxGoalEntries) + " goal amounts in the level");
                int v = 0;
                if (auto r = ranged(piece, kCount, "COLLECT COUNT amount", v); !r.ok()) return r;
                CollectedIngredients entry;
                // On a COLLECT level amount i starts as a copy of catalogue entry i with its count
                // replaced. On other levels the entry carries only the count.
                if (target == Target::COLLECT) entry = catalogue[i];
                entry.count = v;
                ingrTarget.push_back(entry);
                ++i;
            }
        } else if (kw->begins == "COLLECT ITEMS ") {
            // Under any other goal the line is skipped without checking its values.
            if (target != Target::ITEMS && target != Target::COLLECT) continue;
            std::size_t i = 0;
            for (std::string_view piece : SplitList(content)) {
                // Kinds are matched to the amounts read so far, so COLLECT COUNT must come before
                // this line; kinds without an amount are dropped.
                if (target == Target::COLLECT && i >= ingrTarget.size()) break;
                const auto v = ParseValue(piece);
                if (!v) return badValue(piece);
                if (target == Target::ITEMS) {
                    if (i >= collectItems.size()) return fail("COLLECT ITEMS has more than 6 colours");
                    if (*v < 0 || *v > 5)
                        return fail("COLLECT ITEMS colour " + fern::Escaped(Trim(piece)) + " is not 0 to 5");
                    // The file counts colours from 0 but the enum value stored is one higher:
                    // colour 3 is stored as 4.
                    collectItems[i] = static_cast<CollectItems>(*v + 1);
                } else {
                    if (*v < 0 || static_cast<std::uint64_t>(*v) >= catalogue.size())
                        return fail("COLLECT ITEMS kind " + fern::Escaped(Trim(piece)) +
                                    " is not in the catalogue of " + std::to_string(catalogue.size()) +
                                    " ingredients");
                    // Replaces the name and sprite but keeps the count. With amounts 3/5 and kinds
                    // 2/0, the first goal is 3 of catalogue entry 2 and the second is 5 of entry
                    // 0.
                    CollectedIngredients& entry = ingrTarget[i];
                    entry.check = true;
                    entry.name = catalogue[static_cast<std::size_t>(*v)].name;
                    entry.sprite = catalogue[static_cast<std::size_t>(*v)].sprite;
                }
                ++i;
            }
        } else if (kw->begins == "CAGE ") {
            int v = 0;
            if (auto r = ranged(content, kCageStrength, "CAGE strength", v); !r.ok()) return r;
            // One strength for the level; the grid codes carry none of their own.
            cageHP = v;
        } else if (kw->begins == "BOMBS ") {
            auto pieces = list(2);
            if (!pieces.ok()) return pieces.error();
            int count = 0, timer = 0;
            if (auto r = ranged((*pieces)[0], kBombCount, "BOMBS count", count); !r.ok()) return r;
            if (auto r = ranged((*pieces)[1], kBombTimer, "BOMBS timer", timer); !r.ok()) return r;
            // Stored only once both numbers have passed, so count and timer change together.
            bombsCollect = count;
            bombTimer = timer;
            engine().log.Info("load bomb");
        } else if (kw->begins == "GETSTARS ") {
            const auto v = ParseValue(content);
            if (!v) return badValue(content);
            if (*v < 1 || *v > 3)
                return fail("GETSTARS " + fern::Escaped(content) + " is not a star count (1 to 3)");
            starsTargetCount = static_cast<CollectStars>(*v);
        }
    }

    if (sizeLine > 0) {
        if (gridRow == 0)
            warn(sizeLine, "no grid rows follow SIZE; every cell is a plain cell");
        else if (gridRow < maxRows)
            warn(sizeLine, "SIZE asks for " + std::to_string(maxRows) + " rows but the grid has " +
                               std::to_string(gridRow) + "; the rest are plain cells");
        if (!HasRoomForAChain(levelSquaresFile, maxCols, maxRows)) {
            // `fail` reports `lineNo`, which by now is the last line of the text; pointing it at
            // SIZE makes the message name the board's own line.
            lineNo = sizeLine;
            return fail("no three touching cells of the board can hold pieces, so no chain can ever be drawn");
        }
    } else {
        warn(1, "no SIZE line and no grid; the board of the level loaded before is used");
    }

    // Recounted from the whole grid, including one kept from an earlier level when there was no
    // SIZE. A double block counts twice: 4 single and 3 double blocks give 4 + 6 = 10. Cages are
    // counted by obstacle alone, even on a gap.
    TargetBlocks = 0;
    TargetCages = 0;
    for (const SquareBlocks& rec : levelSquaresFile) {
        if (rec.block == SquareTypes::BLOCK) TargetBlocks += 1;
        if (rec.block == SquareTypes::DOUBLEBLOCK) TargetBlocks += 2;
        if (rec.obstacle == SquareTypes::WIREBLOCK) TargetCages += 1;
    }
    // The only place that sets the flag, reached after every check has passed.
    levelLoaded = true;
    return fern::Ok();
}

}  // namespace fizz
