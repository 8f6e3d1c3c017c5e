/*
 * Turns rows of text tokens into a table of pieces and puts that table on a built board. Text
 * passes through ParseText, Parse and ParseToken, which check the spelling alone; Fits then
 * compares the table with the level's size, cells, colours and ingredients. Place reports no
 * errors, so Fits has to come first, as it does in PlaceFromFile and PlaceOnNextBoard. The first
 * does all of this at once from a file, and the second waits for the level-loaded signal.
 */
#include "game/resolve/StartingPieces.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/io/Files.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"
#include "game/resolve/FixturePiece.h"

namespace fizz {

namespace {

// Expects a token that is not empty, since it reads token[0]; Parse ensures this by extracting
// tokens with >>. Whether a colour or an ingredient exists in the level is left to Fits.
fern::Result<StartingPiece> ParseToken(const std::string& token) {
    StartingPiece p;
    if (token == ".") return p;
    p.present = true;
    if (token == "C") {
        p.type = ItemsTypes::CHOCOBOMB;
        p.color = 555;
        return p;
    }
    // Three digits at most keep std::stoi below from overflowing or throwing.
    auto digits = [](std::string_view s) {
        return !s.empty() && s.size() <= 3 && std::all_of(s.begin(), s.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
    };
    if (token[0] == 'I') {
        if (!digits(std::string_view(token).substr(1)))
            return fern::Error{"an ingredient needs an index, as in I0"};
        p.type = ItemsTypes::INGREDIENT;
        // For an ingredient the colour field carries its index, so "I12" gives 12.
        p.color = std::stoi(token.substr(1));
        return p;
    }
    if (token.size() > 2 || !std::isdigit(static_cast<unsigned char>(token[0])))
        return fern::Error{"expected '.', a colour digit (with H, V, P or T), C or I and an index"};
    // "3" is a piece of colour 3 whose type stays NONE, and "3H" is the same colour as
    // HORIZONTAL_STRIPPED.
    p.color = token[0] - '0';
    if (token.size() == 1) return p;
    switch (token[1]) {
        case 'H':
            p.type = ItemsTypes::HORIZONTAL_STRIPPED;
            return p;
        case 'V':
            p.type = ItemsTypes::VERTICAL_STRIPPED;
            return p;
        case 'P':
            p.type = ItemsTypes::PACKAGE;
            return p;
        case 'T':
            p.type = ItemsTypes::BOMB;
            return p;
        default:
            return fern::Error{"a colour may be followed only by H, V, P or T"};
    }
}

}  // namespace

// Stops at the first bad token. Rows may differ in length here, and a blank string becomes an
// empty row; Fits rejects a wrong width.
fern::Result<StartingPieces> StartingPieces::Parse(const std::vector<std::string>& rows) {
    StartingPieces out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::istringstream in(rows[r]);
        std::vector<StartingPiece> row;
        std::string token;
        while (in >> token) {
            auto piece = ParseToken(token);
            if (!piece.ok())
                return fern::Error{"row " + std::to_string(r + 1) + ", token '" + token +
                                   "': " + piece.error().message};
            row.push_back(*piece);
        }
        out.rows_.push_back(std::move(row));
    }
    return out;
}

fern::Result<StartingPieces> StartingPieces::ParseText(std::string_view text, std::string_view source) {
    std::vector<std::string> rows;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        // std::getline leaves the carriage return of a Windows line ending, so it is removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are dropped before counting, so row numbers in errors count lines with
        // content. After one blank line, the second line of the text is row 1.
        if (line.find_first_not_of(" \t") != std::string::npos) rows.push_back(line);
    }
    auto parsed = Parse(rows);
    if (!parsed.ok()) return fern::Error{std::string(source) + ": " + parsed.error().message};
    return parsed;
}

// Returns the first misfit found, going row by row. The row count is checked before the loop
// because the loop indexes rows_ up to maxRows.
fern::Result<void> StartingPieces::Fits(const LevelManager& lm) const {
    if (rowCount() != lm.maxRows)
        return fern::Error{"the pieces have " + std::to_string(rowCount()) + " rows, the level " +
                           std::to_string(lm.maxRows)};
    for (int row = 0; row < lm.maxRows; ++row) {
        const auto& tokens = rows_[static_cast<std::size_t>(row)];
        const std::string where = "row " + std::to_string(row + 1);
        if (static_cast<int>(tokens.size()) != lm.maxCols)
            return fern::Error{where + " has " + std::to_string(tokens.size()) + " tokens, the level " +
                               std::to_string(lm.maxCols) + " columns"};
        for (int col = 0; col < lm.maxCols; ++col) {
            const StartingPiece& p = tokens[static_cast<std::size_t>(col)];
            if (!p.present) continue;
            const std::string at = where + ", column " + std::to_string(col + 1);
            // Level cells are stored row by row: with 9 columns, row 2 and column 4 give index 22.
            // A cell past the end of the list is judged as a default SquareBlocks.
            const std::size_t index = static_cast<std::size_t>(row * lm.maxCols + col);
            const SquareBlocks code =
                index < lm.levelSquaresFile.size() ? lm.levelSquaresFile[index] : SquareBlocks{};
            const bool gap = code.block == SquareTypes::NONE;
            const bool filled =
                code.obstacle == SquareTypes::SOLIDBLOCK || code.obstacle == SquareTypes::DOUBLESOLIDBLOCK ||
                code.obstacle == SquareTypes::UNDESTROYABLE || code.obstacle == SquareTypes::THRIVING;
            // An obstacle rules out a piece just when the base block is one of these kinds. Over
            // another base the obstacle entry is ignored.
            const bool obstacleApplies = code.block == SquareTypes::EMPTY ||
                                         code.block == SquareTypes::BLOCK ||
                                         code.block == SquareTypes::DOUBLEBLOCK;
            if (gap || (filled && obstacleApplies))
                return fern::Error{at + ": this cell cannot hold a piece"};
            if (p.type == ItemsTypes::INGREDIENT) {
                // The index must be below the size of ingrTarget, so "I2" needs at least three
                // entries.
                if (p.color >= static_cast<int>(lm.ingrTarget.size()))
                    return fern::Error{at + ": the level has no ingredient " + std::to_string(p.color)};
            } else if (p.type != ItemsTypes::CHOCOBOMB && p.color >= lm.colorLimit) {
                // Colours count from 0, so a limit of 5 accepts digits 0 to 4. A colour bomb is
                // exempt because its colour value is no palette index.
                return fern::Error{at + ": the level has only " + std::to_string(lm.colorLimit) + " colours"};
            }
        }
    }
    return fern::Ok();
}

// Reading, parsing and fitting all come before Place, so an error leaves the board untouched.
fern::Result<void> StartingPieces::PlaceFromFile(LevelManager& lm, const std::filesystem::path& file) {
    auto text = fern::ReadInputFile(file, fern::kMaxInputFileBytes);
    if (!text.ok()) return text.error();
    auto rows = ParseText(*text, file.string());
    if (!rows.ok()) return rows.error();
    if (auto fits = rows->Fits(lm); !fits.ok())
        return fern::Error{file.string() + ": " + fits.error().message};
    rows->Place(lm);
    return fern::Ok();
}

fern::SignalToken StartingPieces::PlaceOnNextBoard(std::function<void(const fern::Error&)> misfit) const {
    // The handler has to disconnect itself, but its token is known only once Connect has returned.
    // Both therefore share one token object, filled in by the assignment below. The rows are
    // captured by copy, so this object need not live until the signal.
    auto token = std::make_shared<fern::SignalToken>();
    *token = LevelManager::OnLevelLoaded.Connect([rows = *this, misfit = std::move(misfit), token] {
        // Disconnecting comes first, so the one attempt is used up even if there is no level
        // manager or the pieces do not fit.
        LevelManager::OnLevelLoaded.Disconnect(*token);
        LevelManager* lm = LevelManager::THIS;
        if (!lm) return;
        if (auto fits = rows.Fits(*lm); !fits.ok()) {
            if (misfit) misfit(fits.error());
            return;
        }
        rows.Place(*lm);
    });
    return *token;
}

StartingPiece StartingPieces::At(int col, int row) const {
    // Off the table a default piece is returned, whose present flag is false, so Place treats such
    // a cell like ".".
    if (row < 0 || row >= rowCount()) return {};
    const auto& tokens = rows_[static_cast<std::size_t>(row)];
    if (col < 0 || col >= static_cast<int>(tokens.size())) return {};
    return tokens[static_cast<std::size_t>(col)];
}

// Each cell is cleared before its token is looked at, so a "." leaves it empty. A token for a cell
// that cannot take a piece is skipped without an error.
void StartingPieces::Place(LevelManager& lm) const {
    for (Square* cell : lm.GetSquares()) {
        if (Item* old = cell->item.get()) {
            lm.engine().Destroy(old->gameObject());
            // The cell must let go of the old piece before GenItem fills it again.
            cell->item = nullptr;
        }
        const StartingPiece p = At(cell->col, cell->row);
        if (!p.present || cell->IsNone() || !cell->CanGoInto()) continue;
        Item* piece = cell->GenItem(false);
        if (!piece) continue;
        switch (p.type) {
            case ItemsTypes::VERTICAL_STRIPPED:
            case ItemsTypes::HORIZONTAL_STRIPPED:
            case ItemsTypes::PACKAGE:
            case ItemsTypes::CHOCOBOMB:
                // A pending kind set before the piece starts is taken at once, without animation.
                piece->COLOR = p.color;
                // ChangeType acts on the pending kind, so colour and NextType are set before the
                // call.
                piece->NextType = p.type;
                piece->ChangeType();
                break;
            default: {
                // Plain colours, timed bombs and ingredients are finished by this component, which
                // carries the wanted kind and colour until the piece starts.
                auto* finish = piece->gameObject()->AddComponent<FixturePiece>();
                finish->type = p.type;
                finish->color = p.color;
                break;
            }
        }
    }
}

}  // namespace fizz
