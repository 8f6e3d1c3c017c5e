/*
 * Looks for three pieces of one colour that can be chained and animates them as a hint.
 * StartSearch launches a routine that waits for a playable board and calls FindCombine, which
 * tries the table shapes and then the cross shape around each occupied, uncaged cell. A find goes
 * to a display routine that plays the hint and starts the next search, while no find leads to a
 * reshuffle request. The two routines share gotTip, which holds that request back once a hint is
 * under way.
 */
#include "game/match/TipsManager.h"

#include "engine/anim/Animation.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

namespace fizz {

thread_local TipsManager* TipsManager::THIS = nullptr;

// M marks the moving cell, listed first.
const std::array<std::array<TipsManager::Offset, 3>, 22> TipsManager::kShapes = {{
    {{{0, +1}, {-1, 0}, {-2, 0}}},   // 1
    {{{0, -1}, {-1, 0}, {-2, 0}}},   // 2
    {{{0, +1}, {+1, 0}, {+2, 0}}},   // 3
    {{{0, -1}, {+1, 0}, {+2, 0}}},   // 4
    {{{+1, 0}, {0, -1}, {0, -2}}},   // 5
    {{{+1, 0}, {0, +1}, {0, +2}}},   // 6
    {{{-1, 0}, {0, -1}, {0, -2}}},   // 7
    {{{-1, 0}, {0, +1}, {0, +2}}},   // 8
    {{{0, 0}, {+1, 0}, {+2, 0}}},    // 9
    {{{0, 0}, {-1, 0}, {-2, 0}}},    // 10
    {{{0, 0}, {0, +1}, {0, +2}}},    // 11
    {{{0, 0}, {0, -1}, {0, -2}}},    // 12
    {{{0, +1}, {0, 0}, {-1, 0}}},    // 13
    {{{0, -1}, {0, 0}, {-1, 0}}},    // 14
    {{{0, +1}, {0, 0}, {+1, 0}}},    // 15
    {{{0, -1}, {0, 0}, {+1, 0}}},    // 16
    {{{+1, 0}, {0, 0}, {0, -1}}},    // 17
    {{{+1, 0}, {0, 0}, {0, +1}}},    // 18
    {{{-1, 0}, {0, 0}, {0, -1}}},    // 19
    {{{-1, 0}, {0, 0}, {0, +1}}},    // 20
    {{{0, 0}, {+1, +1}, {+2, +2}}},  // 21
    {{{0, 0}, {+1, -1}, {+2, -2}}},  // 22
}};

namespace {
bool IsCage(const Square* s) {
    return s && s->type == SquareTypes::WIREBLOCK;
}

bool AllPiecesStarted(const LevelManager& lm) {
    for (const Item* piece : lm.GetItems())
        if (!piece->started()) return false;
    return true;
}
}  // namespace

TipsManager::~TipsManager() {
    // A newer instance may have taken over THIS in Awake, and destroying the older one must not
    // clear it.
    if (THIS == this) THIS = nullptr;
}

void TipsManager::Awake() {
    THIS = this;
}

// Takes the row first, while LevelManager::GetSquare takes the column first.
Square* TipsManager::GetSquare(int row, int col) const {
    LevelManager* lm = LevelManager::THIS;
    return lm ? lm->GetSquare(col, row, false) : nullptr;
}

void TipsManager::CheckSquare(Square* square, int COLOR, bool moveThis) {
    if (!square) return;
    Item* piece = square->item.get();
    if (!piece || piece->COLOR != COLOR) return;
    if (moveThis && IsCage(square)) return;
    nextMoveItems.emplace_back(piece);
}

// Each cell that passes adds one piece, so a count of 3 means all three fit. For shape 1 with the
// origin at column 3, row 4, the moving piece is at column 3, row 5 and the others at columns 2
// and 1 of row 4.
bool TipsManager::TryShape(const Square& origin, int shape, int color) {
    nextMoveItems.clear();
    Square* cells[3];
    for (int k = 0; k < 3; ++k) {
        const Offset o = kShapes[static_cast<std::size_t>(shape - 1)][static_cast<std::size_t>(k)];
        cells[k] = GetSquare(origin.row + o.dr, origin.col + o.dc);
        if (!cells[k]) return false;
    }
    CheckSquare(cells[0], color, true);
    CheckSquare(cells[1], color, false);
    CheckSquare(cells[2], color, false);
    if (nextMoveItems.size() == 3 && origin.CanGoInto()) return true;
    nextMoveItems.clear();
    return false;
}

// Matches when exactly three of the four direct neighbours have the colour. Such neighbours touch
// each other only diagonally, so the chain bends around the origin.
bool TipsManager::TryCrossShape(const Square& origin, int color) {
    nextMoveItems.clear();
    struct Seen {
        Square* cell;
        bool vertical;
    };
    std::vector<Seen> seen;
    const Offset around[4] = {{0, +1}, {0, -1}, {-1, 0}, {+1, 0}};  // bottom, top, left, right
    for (const Offset& o : around) {
        Square* s = GetSquare(origin.row + o.dr, origin.col + o.dc);
        if (!s) continue;
        Item* piece = s->item.get();
        if (piece && piece->COLOR == color) {
            nextMoveItems.emplace_back(piece);
            seen.push_back({s, o.dc == 0});
        }
    }
    if (seen.size() == 3 && origin.CanGoInto() && !IsCage(&origin)) {
        // The vertical neighbours are visited first, which fixes where the odd one lands: bottom,
        // top, left counts 2 and picks seen[2], the left one; bottom, left, right counts 1 and
        // picks seen[0], the bottom one.
        const int vertical = static_cast<int>(seen[0].vertical) + static_cast<int>(seen[1].vertical) +
                             static_cast<int>(seen[2].vertical);
        // The odd one out is the middle of the drawn chain: it must be free to be drawn through.
        const Square* odd = vertical == 2 ? seen[2].cell : seen[0].cell;
        if (!IsCage(odd)) return true;
    }
    nextMoveItems.clear();
    return false;
}

bool TipsManager::FindCombine() {
    nextMoveItems.clear();
    lastShape = 0;
    LevelManager* lm = LevelManager::THIS;
    if (!lm) return false;
    int colors = 0;
    // The number of colours is read from the first piece's list; a board without pieces leaves it
    // 0 and the search finds nothing.
    for (Item* piece : lm->GetItems()) {
        colors = static_cast<int>(piece->items.size());
        break;
    }
    for (int color = 0; color < colors; ++color)
        for (int col = 0; col < lm->maxCols; ++col)
            for (int row = 0; row < lm->maxRows; ++row) {
                const Square* origin = GetSquare(row, col);
                if (!origin || IsCage(origin) || !origin->item) continue;
                for (int shape = 1; shape <= 22; ++shape)
                    if (TryShape(*origin, shape, color)) {
                        lastShape = shape;
                        // A board with a possible chain ends the run of consecutive reshuffles.
                        lm->reshufflesInARow = 0;
                        return true;
                    }
                if (TryCrossShape(*origin, color)) {
                    lastShape = 23;
                    lm->reshufflesInARow = 0;
                    return true;
                }
            }
    nextMoveItems.clear();
    return false;
}

void TipsManager::StartSearch() {
    StartRoutine(CheckPossibleCombines());
}

fern::Routine TipsManager::CheckPossibleCombines() {
    co_await fern::WaitSeconds(1.0);
    gotTip = false;
    co_await fern::WaitUntil(
        [] { return LevelManager::THIS && LevelManager::THIS->gameStatus() == GameState::Playing; });
    // Pieces made in this frame (a reshuffle that just ended) choose their colours when they
    // start, in the next frame: scanning them now would judge a board nobody sees.
    for (int frames = 0; frames < 3 && LevelManager::THIS && !AllPiecesStarted(*LevelManager::THIS); ++frames)
        co_await fern::WaitFrame();
    if (!LevelManager::THIS) co_return;
    // A blocked board is not scanned. One retry follows a frame later, and only if the block has
    // gone by then.
    if (LevelManager::THIS->DragBlocked()) {
        co_await fern::WaitFrame();
        if (LevelManager::THIS && !LevelManager::THIS->DragBlocked()) StartSearch();
        co_return;
    }
    nextMoveItems.clear();
    ++scanCount;
    if (LevelManager::THIS->gameStatus() != GameState::Playing) co_return;
    if (FindCombine()) {
        showTip(nextMoveItems);
        co_return;
    }
    LevelManager* lm = LevelManager::THIS;
    if (!lm->DragBlocked() && lm->gameStatus() == GameState::Playing && !gotTip) {
        ++noMatchesRequests;
        lm->NoMatches();
    }
    // THIS is read again after the wait because the board controller may be gone by then.
    co_await fern::WaitFrame();
    if (LevelManager::THIS && !LevelManager::THIS->DragBlocked()) StartSearch();
}

void TipsManager::showTip(std::vector<fern::Ref<Item>> items) {
    StartRoutine(ShowTipCor(std::move(items)));
}

// The list is taken by value so that it lives in the routine's own frame while later scans clear
// nextMoveItems. With the search's own second, a hint plays at least 3 seconds after StartSearch.
fern::Routine TipsManager::ShowTipCor(std::vector<fern::Ref<Item>> items) {
    co_await fern::WaitSeconds(1.0);
    gotTip = true;
    // Each exit gives back its increment; a missed one would keep corCount above 0 and turn every
    // later hint away here.
    if (++corCount > 1) {
        --corCount;
        co_return;
    }
    co_await fern::WaitSeconds(1.0);
    // All pieces are checked before any is animated, so one destroyed during the wait cancels the
    // whole hint instead of leaving part of it playing.
    for (const auto& piece : items)
        if (!piece) {
            --corCount;
            co_return;
        }
    for (const auto& piece : items) {
        if (fern::Animator* a = piece->anim.get()) a->SetTrigger("tip");
        ++tipsPlayed;
    }
    co_await fern::WaitFrame();
    StartSearch();
    --corCount;
}

void TipsManager::Register(fern::TypeRegistry& types) {
    types.Register<TipsManager>("TipsManager");
}

}  // namespace fizz
