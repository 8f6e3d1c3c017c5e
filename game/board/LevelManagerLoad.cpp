// The level file reader of LevelManager.
#include <cctype>
#include <charconv>
#include <climits>
#include <optional>

#include "game/board/LevelManager.h"
#include "game/progress/InitScript.h"

namespace fizz {

namespace {

constexpr std::string_view kWhite = " \t\r\n\v\f";

std::string_view Trim(std::string_view s) {
    const auto b = s.find_first_not_of(kWhite);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(kWhite);
    return s.substr(b, e - b + 1);
}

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

// Control characters are shown escaped so a stray carriage return is visible in a message.
std::string Shown(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20)
            out += '?';
        else
            out += c;
    }
    return out;
}

// A decimal integer with an optional sign and white space around it.
std::optional<int> ParseValue(std::string_view text) {
    std::string_view t = Trim(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// The pieces of a list: the text split at "/", empty pieces dropped.
std::vector<std::string_view> SplitList(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto at = text.find('/', pos);
        if (at == std::string_view::npos) at = text.size();
        if (at > pos) out.push_back(text.substr(pos, at - pos));
        pos = at + 1;
    }
    return out;
}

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

// The largest grid a level may ask for; the drop pass settles boards of up to 21 rows.
constexpr int kMaxGridSide = 21;
// Pieces come in six colours.
constexpr int kMaxColors = 6;

}  // namespace

std::string LevelManager::SourceName(std::string_view source) const {
    if (!source.empty()) return std::string(source);
    return "Levels/" + std::to_string(currentLevel);
}

fern::Result<void> LevelManager::LoadLevel() {
    const int open = engine().prefs.GetInt("OpenLevel", 0);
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
    levelLoaded = false;
    const std::string path = "Levels/" + std::to_string(level);
    auto text = engine().resources.LoadText(path);
    if (!text.ok()) return fern::Error{path + ": no level file"};
    return ProcessGameDataFromString(*text, path);
}

fern::Result<void> LevelManager::LoadLevelText(const std::string& mapText, std::string_view source) {
    auto r = ProcessGameDataFromString(mapText, source);
    if (r.ok()) NumIngredients = static_cast<int>(ingrTarget.size());
    return r;
}

fern::Result<void> LevelManager::ProcessGameDataFromString(const std::string& mapText,
                                                           std::string_view source) {
    levelLoaded = false;
    const std::string where = SourceName(source);
    int lineNo = 0;
    auto fail = [&](const std::string& problem) {
        return fern::Error{where + ":" + std::to_string(lineNo) + ": " + problem};
    };

    ingrTarget.clear();
    int gridRow = 0;
    bool sized = false;  // a SIZE line came before in this file

    const std::vector<CollectedIngredients> noCatalogue;
    const auto& catalogue = InitScript::Instance ? InitScript::Instance->collectedIngredients : noCatalogue;

    std::string_view text(mapText);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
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
            if (!sized) return fail("grid row before the SIZE line");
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
                if (piece.size() < 2 || !std::isdigit(static_cast<unsigned char>(piece[0])) ||
                    !std::isdigit(static_cast<unsigned char>(piece[1])))
                    return fail("grid piece '" + Shown(piece) +
                                "' must start with two digits (block, obstacle)");
                if (gridRow >= maxRows)
                    return fail("grid row " + std::to_string(gridRow + 1) + " is beyond the " +
                                std::to_string(maxRows) + " rows of SIZE");
                if (k >= maxCols)
                    return fail("grid row " + std::to_string(gridRow + 1) + " has more than the " +
                                std::to_string(maxCols) + " columns of SIZE");
                SquareBlocks& rec = levelSquaresFile[static_cast<std::size_t>(gridRow * maxCols + k)];
                rec.block = static_cast<SquareTypes>(piece[0] - '0');
                rec.obstacle = static_cast<SquareTypes>(piece[1] - '0');
                ++k;
            }
            ++gridRow;
            continue;
        }

        const std::string rest = RemoveAll(line, kw->removal);
        const std::string_view content = Trim(rest);
        const std::string name(Trim(kw->begins));

        auto value = [&]() -> std::optional<int> { return ParseValue(content); };
        auto badValue = [&](std::string_view piece) {
            return fail(name + ": '" + Shown(Trim(piece)) + "' is not a decimal integer");
        };
        // The first `need` values of the list, or an error.
        auto list = [&](std::size_t need, std::vector<int>& out) -> fern::Result<void> {
            const auto pieces = SplitList(content);
            for (std::string_view piece : pieces) {
                const auto v = ParseValue(piece);
                if (!v) return badValue(piece);
                out.push_back(*v);
            }
            if (out.size() < need)
                return fail(name + " needs " + std::to_string(need) + " values separated by '/', found " +
                            std::to_string(out.size()));
            return fern::Ok();
        };

        if (kw->begins == "MODE") {
            const auto v = value();
            if (!v) return badValue(content);
            if (*v < 0 || *v > static_cast<int>(Target::BOMBS))
                return fail("MODE " + std::to_string(*v) + " is not a goal kind (0 to 5)");
            target = static_cast<Target>(*v);
        } else if (kw->begins == "SIZE ") {
            std::vector<int> v;
            if (auto r = list(2, v); !r.ok()) return r;
            if (v[0] < 1 || v[1] < 1 || v[0] > kMaxGridSide || v[1] > kMaxGridSide)
                return fail("SIZE " + std::to_string(v[0]) + "/" + std::to_string(v[1]) + " must be 1 to " +
                            std::to_string(kMaxGridSide) + " cells each way");
            maxCols = v[0];
            maxRows = v[1];
            squaresArray.assign(static_cast<std::size_t>(maxCols * maxRows), nullptr);
            levelSquaresFile.assign(static_cast<std::size_t>(maxCols * maxRows), SquareBlocks{});
            sized = true;
        } else if (kw->begins == "LIMIT") {
            std::vector<int> v;
            if (auto r = list(2, v); !r.ok()) return r;
            if (v[0] != 0 && v[0] != 1)
                return fail("LIMIT kind " + std::to_string(v[0]) + " is neither 0 (moves) nor 1 (time)");
            limitType = static_cast<LIMIT>(v[0]);
            Limit = v[1];
        } else if (kw->begins == "COLOR LIMIT ") {
            const auto v = value();
            if (!v) return badValue(content);
            if (*v < 1 || *v > kMaxColors)
                return fail("COLOR LIMIT " + std::to_string(*v) + " must be 1 to " +
                            std::to_string(kMaxColors));
            colorLimit = *v;
        } else if (kw->begins == "STARS") {
            std::vector<int> v;
            if (auto r = list(3, v); !r.ok()) return r;
            star1 = v[0];
            star2 = v[1];
            star3 = v[2];
        } else if (kw->begins == "COLLECT COUNT ") {
            // Read under the goal kind known at this line; on COLLECT levels the catalogue
            // bounds the entries and later amounts are not read at all.
            std::size_t i = 0;
            for (std::string_view piece : SplitList(content)) {
                if (target == Target::COLLECT && i >= catalogue.size()) break;
                const auto v = ParseValue(piece);
                if (!v) return badValue(piece);
                CollectedIngredients entry;
                if (target == Target::COLLECT) entry = catalogue[i];
                entry.count = *v;
                ingrTarget.push_back(entry);
                ++i;
            }
        } else if (kw->begins == "COLLECT ITEMS ") {
            if (target != Target::ITEMS && target != Target::COLLECT) continue;
            std::size_t i = 0;
            for (std::string_view piece : SplitList(content)) {
                if (target == Target::COLLECT && i >= ingrTarget.size()) break;
                const auto v = ParseValue(piece);
                if (!v) return badValue(piece);
                if (target == Target::ITEMS) {
                    if (i >= collectItems.size()) return fail("COLLECT ITEMS has more than 6 colours");
                    if (*v < 0 || *v > 5)
                        return fail("COLLECT ITEMS colour " + std::to_string(*v) + " is not 0 to 5");
                    collectItems[i] = static_cast<CollectItems>(*v + 1);
                } else {
                    if (*v < 0 || static_cast<std::size_t>(*v) >= catalogue.size())
                        return fail("COLLECT ITEMS kind " + std::to_string(*v) +
                                    " is not in the catalogue of " + std::to_string(catalogue.size()) +
                                    " ingredients");
                    CollectedIngredients& entry = ingrTarget[i];
                    entry.check = true;
                    entry.name = catalogue[static_cast<std::size_t>(*v)].name;
                    entry.sprite = catalogue[static_cast<std::size_t>(*v)].sprite;
                }
                ++i;
            }
        } else if (kw->begins == "CAGE ") {
            const auto v = value();
            if (!v) return badValue(content);
            cageHP = *v;
        } else if (kw->begins == "BOMBS ") {
            std::vector<int> v;
            if (auto r = list(2, v); !r.ok()) return r;
            bombsCollect = v[0];
            bombTimer = v[1];
            engine().log.Info("load bomb");
        } else if (kw->begins == "GETSTARS ") {
            const auto v = value();
            if (!v) return badValue(content);
            if (*v < 1 || *v > 3)
                return fail("GETSTARS " + std::to_string(*v) + " is not a star count (1 to 3)");
            starsTargetCount = static_cast<CollectStars>(*v);
        }
    }

    TargetBlocks = 0;
    TargetCages = 0;
    for (const SquareBlocks& rec : levelSquaresFile) {
        if (rec.block == SquareTypes::BLOCK) TargetBlocks += 1;
        if (rec.block == SquareTypes::DOUBLEBLOCK) TargetBlocks += 2;
        if (rec.obstacle == SquareTypes::WIREBLOCK) TargetCages += 1;
    }
    levelLoaded = true;
    return fern::Ok();
}

}  // namespace fizz
