// LevelManager: start-up, the grid queries and the construction of a board.
#include "game/board/LevelManager.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/anim/Animation.h"
#include "engine/ui/UI.h"
#include "game/board/GameFieldAnim.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

namespace fizz {

// One pair of handles per thread, null until a manager's Awake has run on that thread. Callers
// therefore test THIS before using it.
thread_local LevelManager* LevelManager::THIS = nullptr;
thread_local LevelManager* LevelManager::Instance = nullptr;

LevelManager::~LevelManager() {
    // The engine may tear objects down without OnDestroy; never leave the handles dangling.
    if (THIS == this) THIS = nullptr;
    if (Instance == this) Instance = nullptr;
    // The handler captures this, so it has to be disconnected before the object is gone. The token
    // stays empty if Awake never ran.
    if (screenToken_) engine().graphics.screenChanged.Disconnect(screenToken_);
}

// The manager that woke last owns both handles; the destructor clears them only if they still
// point to the object being destroyed.
void LevelManager::Awake() {
    THIS = this;
    Instance = this;
    // A resized window, or one switched to fullscreen, shows the map or the board fitted anew.
    screenToken_ = engine().graphics.screenChanged.Connect([this] {
        // Map is the one state that shows the map; in all other states the board is what has to
        // fit.
        if (GameStatus == GameState::Map) {
            SetupMapCamera();
        } else {
            SetupGameCamera();
        }
    });
    // Pictures flying to their goal tiles and the bonus flowers leaving the limit counter are on
    // the "UI" layer: they pass over the interface they fly to or from.
    fern::SortingLayers& layers = engine().graphics.sortingLayers;
    // The layer is added once, however many managers wake on this engine. Being appended, it is
    // the last in the list, and overInterface holds its index.
    if (std::find(layers.names.begin(), layers.names.end(), "UI") == layers.names.end()) {
        layers.names.push_back("UI");
        layers.overInterface = static_cast<int>(layers.names.size()) - 1;
    }
}

// ---- grid queries ----

std::vector<Square*> LevelManager::GetSquares() const {
    // Lists cells row by row from the top. Empty slots are dropped but gap cells of type NONE are
    // kept, so callers that want playable cells must test IsNone themselves.
    std::vector<Square*> out;
    out.reserve(squaresArray.size());
    for (int row = 0; row < maxRows; ++row)
        for (int col = 0; col < maxCols; ++col)
            if (Square* s = GetSquare(col, row)) out.push_back(s);
    return out;
}

// Holds no nulls, unlike the row and column queries below, so a position in this list says nothing
// about where the piece lies.
std::vector<Item*> LevelManager::GetItems() const {
    std::vector<Item*> out;
    out.reserve(squaresArray.size());
    for (int row = 0; row < maxRows; ++row)
        for (int col = 0; col < maxCols; ++col)
            if (const Square* s = GetSquare(col, row))
                if (Item* it = s->item.get()) out.push_back(it);
    return out;
}

namespace {
Item* ItemOf(const Square* s) {
    return s ? s->item.get() : nullptr;
}
}  // namespace

// Cells without a piece give a null entry, so the index in the result is the column. Callers must
// check each entry before use.
std::vector<Item*> LevelManager::GetRow(int row) const {
    std::vector<Item*> out;
    for (int col = 0; col < maxCols; ++col)
        out.push_back(ItemOf(GetSquare(col, row, true)));
    return out;
}

std::vector<Square*> LevelManager::GetRowSquare(int row) const {
    std::vector<Square*> out;
    for (int col = 0; col < maxCols; ++col)
        out.push_back(GetSquare(col, row, true));
    return out;
}

// As in GetRow, nulls are kept, and the index in the result is the row counted from the top.
std::vector<Item*> LevelManager::GetColumn(int col) const {
    std::vector<Item*> out;
    for (int row = 0; row < maxRows; ++row)
        out.push_back(ItemOf(GetSquare(col, row, true)));
    return out;
}

std::vector<Square*> LevelManager::GetColumnSquare(int col) const {
    std::vector<Square*> out;
    for (int row = 0; row < maxRows; ++row)
        out.push_back(GetSquare(col, row, true));
    return out;
}

namespace {
// The two tests are independent, so a cell that passes both is listed twice. The length of the
// result is therefore not a count of cells.
std::vector<Square*> Obstacles(const std::vector<Square*>& line) {
    std::vector<Square*> out;
    for (Square* s : line) {
        if (!s) continue;
        if (s->IsHaveDestroybleObstacle()) out.push_back(s);
        if (!s->block.empty()) out.push_back(s);
    }
    return out;
}
}  // namespace

std::vector<Square*> LevelManager::GetRowSquaresObstacles(int row) const {
    return Obstacles(GetRowSquare(row));
}

std::vector<Square*> LevelManager::GetColumnSquaresObstacles(int col) const {
    return Obstacles(GetColumnSquare(col));
}

// Gives nine entries, row above first and left to right, with the square itself at index 4.
// Neighbours that do not exist stay in as nulls so the positions keep their meaning. A null square
// gives an empty list.
std::vector<Square*> LevelManager::GetSquaresAround(const Square* square) const {
    std::vector<Square*> out;
    if (!square) return out;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            out.push_back(GetSquare(square->col + dc, square->row + dr, true));
    return out;
}

// Runs parallel to GetSquaresAround: entry 4 is the square's own piece, and a null stands for a
// missing cell or a cell without a piece.
std::vector<Item*> LevelManager::GetItemsAround(const Square* square) const {
    std::vector<Item*> out;
    for (Square* s : GetSquaresAround(square))
        out.push_back(ItemOf(s));
    return out;
}

// Looks left, right, up and down, in that order, and returns no nulls. A COLOR of -1 accepts any
// colour, and exceptList may be null when nothing is to be left out.
std::vector<Item*> LevelManager::GetItemsCross(const Square* square, const std::vector<Item*>* exceptList,
                                               int COLOR) const {
    std::vector<Item*> out;
    if (!square) return out;
    const int c = square->col, r = square->row;
    for (Square* s : {GetSquare(c - 1, r, true), GetSquare(c + 1, r, true), GetSquare(c, r - 1, true),
                      GetSquare(c, r + 1, true)}) {
        Item* it = ItemOf(s);
        if (!it) continue;
        if (exceptList && std::find(exceptList->begin(), exceptList->end(), it) != exceptList->end())
            continue;
        if (COLOR != -1 && it->COLOR != COLOR) continue;
        out.push_back(it);
    }
    return out;
}

// Climbs each column from the bottom to its first cell that is not a gap, so a column with gaps at
// its foot gives a cell higher up. A column made of gaps gives nothing, and the result index is
// then not the column.
std::vector<Square*> LevelManager::GetBottomRow() const {
    std::vector<Square*> out;
    for (int col = 0; col < maxCols; ++col)
        for (int row = maxRows - 1; row >= 0; --row) {
            Square* s = GetSquare(col, row);
            if (s && !s->IsNone()) {
                out.push_back(s);
                break;
            }
        }
    return out;
}

// The result is in grid units, column then row, with rows counted downwards. It is not a world
// position.
fern::Vector2 LevelManager::GetPosition(const Square* square) const {
    if (!square) return {};
    return {static_cast<float>(square->col), static_cast<float>(square->row)};
}

fern::Vector2 LevelManager::GetPosition(const Item* item) const {
    return item ? GetPosition(item->square.get()) : fern::Vector2{};
}

// Picks distinct plain pieces: those being destroyed, those that have or are about to get a
// special type, and those in a wire cage are left out. The result may be shorter than count, or
// empty.
std::vector<Item*> LevelManager::GetRandomItems(int count) {
    std::vector<Item*> result;
    if (count <= 0) return result;
    std::vector<Item*> eligible;
    for (Item* it : GetItems()) {
        const Square* s = it->square.get();
        if (it->destroying || it->CurrentType != ItemsTypes::NONE || it->NextType != ItemsTypes::NONE)
            continue;
        if (s && s->type == SquareTypes::WIREBLOCK) continue;
        eligible.push_back(it);
    }
    // The loop below draws until it has count different pieces, so without this cap it would never
    // end when too few qualify. Asking for 5 with 3 eligible returns 3.
    count = std::min(count, static_cast<int>(eligible.size()));
    while (static_cast<int>(result.size()) < count) {
        Item* pick =
            eligible[static_cast<std::size_t>(engine().random.Range(0, static_cast<int>(eligible.size())))];
        // A repeated draw is thrown away and drawn again, which keeps the picks distinct.
        if (std::find(result.begin(), result.end(), pick) == result.end()) result.push_back(pick);
    }
    return result;
}

// ---- construction ----

void LevelManager::InitLevel() {
    // The order matters: the outline looks at neighbouring cells and pieces are generated into
    // cells, so the cells must exist before both. GenerateLevel also starts the slide-in, whose
    // end event leads on to the boosts.
    GenerateLevel();
    GenerateOutline();
    GenerateNewItems(false);
    nextExtraItems = 0;
    bombTimers.clear();
    RestartTimer();
    InitTargets();
    if (GameField) GameField->SetActive(true);
}

void LevelManager::GenerateLevel() {
    // Fixed numbers: they centre a board of 1.6-unit cells whatever the scene's pitch.
    const fern::Vector3 fieldPos(-static_cast<float>(maxCols) * 1.6f * 0.5f + 0.8f,
                                 static_cast<float>(maxRows) / 1.4f, -10);
    // Fixes the size before the loops, as cells are stored by row * maxCols + col.
    squaresArray.resize(static_cast<std::size_t>(maxCols * maxRows));
    bool chessColor = false;
    for (int row = 0; row < maxRows; ++row) {
        // An even number of flips per row would start the next row in the same colour and make
        // stripes. The extra flip staggers the rows: with 8 columns row 0 starts true and row 1
        // starts false, while 9 columns alternate unaided.
        if (maxCols % 2 == 0) chessColor = !chessColor;
        for (int col = 0; col < maxCols; ++col) {
            CreateSquare(col, row, chessColor);
            chessColor = !chessColor;
        }
    }
    // Needs the finished cells, since gaps are left out of the mask.
    MaskPiecesToCells();
    SetupGameCamera();
    AnimateField(fieldPos);
}

// Rebuilds the mask from the cells as they are now, so it has to run again if gaps change.
// Rectangles are in GameField's local space, like the cells' positions. Three full rows of 9 cells
// end up as one rectangle, 9 cells wide and 3 high.
void LevelManager::MaskPiecesToCells() {
    if (!GameField) return;
    auto* mask = GameField->GetComponent<fern::MaskArea>();
    if (!mask) mask = GameField->AddComponent<fern::MaskArea>();
    // Each row's runs of cells, and runs alike in rows one under another as one rectangle.
    mask->rects.clear();
    std::vector<std::pair<int, int>> above;  // runs of the previous row, [first, last] columns
    std::vector<std::size_t> aboveRect;     // the rectangle each of those runs belongs to
    for (int row = 0; row < maxRows; ++row) {
        std::vector<std::pair<int, int>> runs;
        for (int col = 0; col < maxCols; ++col) {
            const Square* s = GetSquare(col, row);
            if (!s || s->IsNone()) continue;
            // A cell next to the last run extends it; after a gap a new run starts. Columns 0, 1,
            // 3 give the runs [0, 1] and [3, 3].
            if (!runs.empty() && runs.back().second == col - 1)
                runs.back().second = col;
            else
                runs.emplace_back(col, col);
        }
        std::vector<std::size_t> rectOf;
        // Half a cell above the centre of this row: for row 0 it is firstSquarePosition.y plus
        // half of squareHeight.
        const float top = firstSquarePosition.y - (static_cast<float>(row) - 0.5f) * squareHeight;
        for (const auto& run : runs) {
            // Only a run with the same first and last column is merged. Columns 0 to 7 under 0 to
            // 8 start a rectangle of their own.
            const auto same = std::find(above.begin(), above.end(), run);
            if (same != above.end()) {
                const std::size_t i = aboveRect[static_cast<std::size_t>(same - above.begin())];
                // The rectangle's y is its lower edge, so growing by a row moves y down and adds
                // the same amount to the height; the top edge stays put.
                mask->rects[i].y -= squareHeight;
                mask->rects[i].height += squareHeight;
                rectOf.push_back(i);
                continue;
            }
            const float left = firstSquarePosition.x + (static_cast<float>(run.first) - 0.5f) * squareWidth;
            mask->rects.push_back({left, top - squareHeight, static_cast<float>(run.second - run.first + 1) * squareWidth,
                                   squareHeight});
            rectOf.push_back(mask->rects.size() - 1);
        }
        // Replaced even when this row has no runs, so that cells below an all-gap row do not join
        // a rectangle above it.
        above = std::move(runs);
        aboveRect = std::move(rectOf);
    }
}

namespace {

// A layer object of a cell: child of the cell at its centre, in front of it by `z`, with its
// own Square record naming what it is.
fern::GameObject* AddLayer(fern::Engine& engine, const fern::Template& tmpl, Square& cell, SquareTypes kind,
                           float z, fern::SpriteRef image, int sortingOrder, bool setOrder) {
    fern::GameObject* layer = engine.resources.Instantiate(tmpl, cell.transform());
    if (!layer) return nullptr;
    layer->transform()->localPosition = fern::Vector3(0, 0, z);
    // The layer carries its own Square with the cell's coordinates, so code holding just the layer
    // can tell its kind and place.
    if (Square* record = layer->GetComponent<Square>()) {
        record->type = kind;
        record->col = cell.col;
        record->row = cell.row;
    }
    if (auto* r = layer->GetComponent<fern::SpriteRenderer>()) {
        // A null image keeps the template's picture, and without setOrder the template's own
        // sorting order stands too.
        if (image) r->sprite = image;
        if (setOrder) r->sortingOrder = sortingOrder;
    }
    // Layers are appended in the order they are made, so for a double kind the last entry is the
    // upper one.
    cell.block.emplace_back(layer);
    return layer;
}

// Negative z is towards the camera, so an obstacle lies in front of a block in the same cell.
constexpr float kBlockZ = -0.01f;
constexpr float kObstacleZ = -0.5f;

}  // namespace

// Builds one cell and whatever the level file puts on it. If the template cannot be instantiated
// or has no Square, the slot in squaresArray is left as it was, which is why the grid queries
// tolerate nulls.
void LevelManager::CreateSquare(int col, int row, bool chessColor) {
    // Row numbers grow downwards while y grows upwards, hence the minus for the row.
    const fern::Vector3 local(firstSquarePosition.x + static_cast<float>(col) * squareWidth,
                              firstSquarePosition.y - static_cast<float>(row) * squareHeight, 0);
    fern::GameObject* go =
        engine().resources.Instantiate(squareTemplate, GameField ? GameField->transform() : nullptr);
    if (!go) return;
    go->transform()->localPosition = local;
    Square* sq = go->GetComponent<Square>();
    if (!sq) {
        engine().log.Error("the cell template has no Square");
        engine().Destroy(go);
        return;
    }
    auto* image = go->GetComponent<fern::SpriteRenderer>();
    if (chessColor && image) image->sprite = squareSprite1;
    // Cells are stored row by row, both here and in the level data: row 2, column 3 on a board of
    // 9 columns is index 21.
    const auto index = static_cast<std::size_t>(row * maxCols + col);
    if (squaresArray.size() < static_cast<std::size_t>(maxCols * maxRows))
        squaresArray.resize(static_cast<std::size_t>(maxCols * maxRows));
    // Stored before the kind is looked at, so gaps have an entry as well and GetSquare can return
    // them.
    squaresArray[index] = sq;
    sq->row = row;
    sq->col = col;
    sq->type = SquareTypes::EMPTY;

    // A cell beyond the end of the level data counts as a plain one.
    const SquareTypes block =
        index < levelSquaresFile.size() ? levelSquaresFile[index].block : SquareTypes::EMPTY;
    switch (block) {
        case SquareTypes::EMPTY:
            break;
        // A gap keeps its object but hides its picture, and returns early so that no obstacle is
        // built on it.
        case SquareTypes::NONE:
            if (image) image->SetEnabled(false);
            sq->type = SquareTypes::NONE;
            return;
        case SquareTypes::BLOCK:
            AddLayer(engine(), blockTemplate, *sq, SquareTypes::BLOCK, kBlockZ, nullptr, 0, false);
            sq->type = SquareTypes::BLOCK;
            break;
        // The double kind does not survive loading: it becomes two BLOCK layers, the upper with
        // its own picture and sorting order 1, and the cell itself is a BLOCK.
        case SquareTypes::DOUBLEBLOCK:
            AddLayer(engine(), blockTemplate, *sq, SquareTypes::BLOCK, kBlockZ, nullptr, 0, false);
            AddLayer(engine(), blockTemplate, *sq, SquareTypes::BLOCK, kBlockZ, doubleBlock, 1, true);
            sq->type = SquareTypes::BLOCK;
            break;
        // Other kinds in the block digit leave the cell EMPTY and skip its obstacle digit.
        default:
            return;
    }
    // NONE asks CreateObstacles to take the kind from the level data. It runs after the block
    // layers, so an obstacle's type replaces BLOCK as the cell's type.
    CreateObstacles(col, row, go, SquareTypes::NONE);
}

// Serves two uses: with NONE it builds what the level data names, and with any other type it
// builds that kind whatever the data says. The cell's type becomes that of the obstacle.
void LevelManager::CreateObstacles(int col, int row, fern::GameObject* square, SquareTypes type) {
    if (!square) return;
    Square* sq = square->GetComponent<Square>();
    if (!sq) return;
    const auto index = static_cast<std::size_t>(row * maxCols + col);
    const SquareTypes digit =
        index < levelSquaresFile.size() ? levelSquaresFile[index].obstacle : SquareTypes::NONE;
    // If the type and the digit are both NONE no branch matches and the cell is left untouched.
    auto is = [&](SquareTypes k) { return type == k || (type == SquareTypes::NONE && digit == k); };

    if (is(SquareTypes::WIREBLOCK)) {
        AddLayer(engine(), wireBlockTemplate, *sq, SquareTypes::WIREBLOCK, kObstacleZ, nullptr, 3, true);
        sq->type = SquareTypes::WIREBLOCK;
        sq->SetCage(cageHP);
    } else if (is(SquareTypes::SOLIDBLOCK)) {
        AddLayer(engine(), solidBlockTemplate, *sq, SquareTypes::SOLIDBLOCK, kObstacleZ, nullptr, 3, true);
        sq->type = SquareTypes::SOLIDBLOCK;
    } else if (is(SquareTypes::DOUBLESOLIDBLOCK)) {
        // As with double blocks, two layers of the single kind are stacked, the upper with its own
        // picture and the higher order 4. The cell's type is the single kind, so the number of
        // layers is what tells a double from a single.
        AddLayer(engine(), solidBlockTemplate, *sq, SquareTypes::SOLIDBLOCK, kObstacleZ, nullptr, 3, true);
        AddLayer(engine(), solidBlockTemplate, *sq, SquareTypes::SOLIDBLOCK, kObstacleZ, doubleSolidBlock, 4,
                 true);
        sq->type = SquareTypes::SOLIDBLOCK;
    } else if (is(SquareTypes::UNDESTROYABLE)) {
        AddLayer(engine(), undesroyableBlockTemplate, *sq, SquareTypes::UNDESTROYABLE, kObstacleZ, nullptr, 0,
                 false);
        sq->type = SquareTypes::UNDESTROYABLE;
    } else if (is(SquareTypes::THRIVING)) {
        AddLayer(engine(), thrivingBlockTemplate, *sq, SquareTypes::THRIVING, kObstacleZ, nullptr, 3, true);
        // Matters when the obstacle is put on a board in play; at level start the pieces do not
        // exist yet. The handle is cleared at once so the cell does not go on referring to a
        // destroyed piece.
        if (Item* it = sq->item.get()) {
            engine().Destroy(it->gameObject());
            sq->item = nullptr;
        }
        sq->type = SquareTypes::THRIVING;
    }
}

// ---- outline ----

void LevelManager::GenerateOutline() {
    // Walks the four sides and then the interior. The angle tells SetOutline which side an edge
    // cell is on: 0 left, 90 bottom, 180 right, 270 top. Corner cells are reached by two of the
    // loops, but their angle is worked out from their position instead.
    for (int row = 0; row < maxRows; ++row)
        SetOutline(0, row, 0);
    for (int col = 0; col < maxCols; ++col)
        SetOutline(col, maxRows - 1, 90);
    for (int row = maxRows - 1; row >= 0; --row)
        SetOutline(maxCols - 1, row, 180);
    for (int col = maxCols - 1; col >= 0; --col)
        SetOutline(col, 0, 270);
    for (int row = 1; row < maxRows - 1; ++row)
        for (int col = 1; col < maxCols - 1; ++col)
            SetOutline(col, row, 0);
}

fern::GameObject* LevelManager::CreateOutline(Square* square) {
    if (!square) return nullptr;
    // A child of the cell, so it moves along when the board slides in. SetOutline then replaces
    // the picture and offset given here.
    fern::GameObject* go = engine().CreateObject("outline", square->transform());
    go->transform()->localPosition = fern::Vector3(0, 0, 0);
    go->transform()->localScale = fern::Vector3(2, 2, 1);
    auto* r = go->AddComponent<fern::SpriteRenderer>();
    r->sprite = outline1;
    r->sortingOrder = 1;
    return go;
}

// Chooses frame pieces by the kind of cell: a gap draws the frame towards its neighbours, an edge
// cell towards the outside, and an inner cell at its outer corners. zRot is used for edge cells
// that are not corners.
void LevelManager::SetOutline(int col, int row, float zRot) {
    Square* sq = GetSquare(col, row, true);
    if (!sq) return;
    // Off the board and gap are the same thing here: nothing is present on that side.
    auto present = [&](int c, int r) {
        const Square* s = GetSquare(c, r, true);
        return s && !s->IsNone();
    };
    // Moves a new frame piece from the cell's centre and turns it.
    auto piece = [&](fern::SpriteRef image, fern::Vector2 offset, float rot) {
        fern::GameObject* o = CreateOutline(sq);
        if (!o) return;
        o->GetComponent<fern::SpriteRenderer>()->sprite = image;
        o->transform()->localPosition = fern::Vector3(offset.x, offset.y, 0);
        o->transform()->localRotation = rot;
    };

    const bool left = present(col - 1, row), right = present(col + 1, row);
    const bool top = present(col, row - 1), bottom = present(col, row + 1);

    // Two present neighbours that meet at a corner get one curved piece there. With cells to the
    // left, above and to the right, the gap gets two, turned by 0 and 270.
    if (sq->IsNone()) {
        bool corner = false;
        if (left && top) {
            piece(outline2, {0, 0}, 0);
            corner = true;
        }
        if (right && bottom) {
            piece(outline2, {0, 0}, 180);
            corner = true;
        }
        if (right && top) {
            piece(outline2, {0, 0}, 270);
            corner = true;
        }
        if (left && bottom) {
            piece(outline2, {0, 0}, 90);
            return;
        }
        // Straight pieces are for gaps without such a corner. A gap with cells just to its left
        // and right gets two upright lines, and one with a cell above gets a single line at y
        // 0.79, turned by 90.
        if (corner) return;
        constexpr float d = 0.79f;
        if (top) piece(outline1, {0, d}, 90);
        if (bottom) piece(outline1, {0, -d}, 90);
        if (left) piece(outline1, {-d, 0}, 0);
        if (right) piece(outline1, {d, 0}, 0);
        return;
    }

    const bool edgeCol = col == 0 || col == maxCols - 1;
    const bool edgeRow = row == 0 || row == maxRows - 1;
    if (edgeCol || edgeRow) {
        // A board corner gets one corner piece, nudged 0.01 outwards both ways. The turn is 180 at
        // top left, 90 at top right, -90 at bottom left and 0 at bottom right.
        if (edgeCol && edgeRow) {
            constexpr float d = 0.01f;
            const float dx = col == 0 ? -d : d;
            const float dy = row == 0 ? d : -d;
            float rot = 0;
            if (col == 0 && row == 0)
                rot = 180;
            else if (col != 0 && row == 0)
                rot = 90;
            else if (col == 0)
                rot = -90;
            piece(outline3, {dx, dy}, rot);
            return;
        }
        constexpr float d = 0.83f;
        // The starting value is the left side, for angle 0; the branches cover the other three.
        fern::Vector2 offset{-d, 0};
        if (zRot == 90)
            offset = {0, -d};
        else if (zRot == 180)
            offset = {d, 0};
        else if (zRot == 270)
            offset = {0, d};
        piece(outline1, offset, zRot);
        return;
    }

    // An inner cell: an outer corner where the diagonal and both cells beside it are gaps.
    constexpr float d = 0.015f;
    struct Diagonal {
        int dc, dr;
        float rot;
    };
    for (const Diagonal& g :
         {Diagonal{-1, -1, 180}, Diagonal{1, -1, 90}, Diagonal{-1, 1, 270}, Diagonal{1, 1, 0}}) {
        if (present(col + g.dc, row + g.dr) || present(col + g.dc, row) || present(col, row + g.dr)) continue;
        // The row step changes sign because y points up. For a gap region above and to the left,
        // dc and dr are both -1, so the piece moves by (-0.015, 0.015) and is turned by 180.
        piece(outline3, {d * static_cast<float>(g.dc), -d * static_cast<float>(g.dr)}, g.rot);
    }
}

// ---- pieces ----

void LevelManager::GenerateNewItems(bool falling) {
    // Fills each column from the bottom up. Cells that already hold a piece are skipped, so the
    // same call can fill a new board or top up one with holes.
    for (int col = 0; col < maxCols; ++col)
        for (int row = maxRows - 1; row >= 0; --row) {
            Square* s = GetSquare(col, row);
            if (!s || s->IsNone() || !s->CanGoInto() || s->item) continue;
            // When pieces fall in, a cell with something solid above it gets none here. At level
            // start falling is false, and those cells are filled too.
            if (falling && s->IsHaveSolidAbove()) continue;
            s->GenItem(falling);
        }
}

// ---- appear animation and camera ----

void LevelManager::AnimateField(fern::Vector3 pos) {
    if (!GameField) return;
    // Ingredient levels leave room under the board for the exit arrows.
    const float offset = target == Target::COLLECT ? 0.3f : 0.0f;
    fern::AnimationClip clip;
    clip.name = "appear";
    clip.duration = 1;
    // Slides in from 15 units to the right, overshoots the resting place by 0.2 at 0.7 s and
    // settles at 0.8 s. For a resting x of -6.4 that is 8.6, then -6.6, then -6.4.
    clip.SetCurve("", "position.x",
                  fern::AnimationCurve({{0, pos.x + 15}, {0.7f, pos.x - 0.2f}, {0.8f, pos.x}}));
    clip.SetCurve("", "position.y", fern::AnimationCurve::Constant(0, 1, pos.y + offset));
    // The event fires by name at the end of the clip, so the text must match the method
    // GameFieldAnim registers. Without it the state would not move on to PrepareBoosts.
    clip.AddEvent(1, "EndAnimGamField");
    auto* player = GameField->GetComponent<fern::Animation>();
    if (!player) {
        player = GameField->AddComponent<fern::Animation>();
        player->playAutomatically = false;
    }
    player->AddClip(std::move(clip), "appear");
    // Put at the first key of the curve before playing, so the board is not seen at its old place
    // until the animation sets the position.
    GameField->transform()->localPosition = fern::Vector3(pos.x + 15, pos.y + offset, 0);
    player->Play("appear");
}

// Works from the resting place and not from GameField's present position, so the camera comes out
// right even while the board is still off to the side or sliding in.
fern::Rect LevelManager::BoardWorldBounds() const {
    // Where GenerateLevel puts GameField, and how far the frame reaches past the outer cells'
    // centres: its edge pieces sit 0.83 out and are as thick as the edge image at scale 2.
    const float offset = target == Target::COLLECT ? 0.3f : 0.0f;
    // Must stay in step with fieldPos in GenerateLevel and the offset in AnimateField. For 9
    // columns x is -7.2 + 0.8 = -6.4, which centres nine cells 1.6 apart if the first cell sits at
    // x 0.
    const fern::Vector2 rest{-static_cast<float>(maxCols) * 1.6f * 0.5f + 0.8f,
                             static_cast<float>(maxRows) / 1.4f + offset};
    const float reach = 0.83f + (outline1 ? outline1->size.x : 0.1f);
    const fern::Vector2 first = rest + firstSquarePosition;
    const fern::Vector2 low{first.x - reach, first.y - static_cast<float>(maxRows - 1) * squareHeight - reach};
    const fern::Vector2 high{first.x + static_cast<float>(maxCols - 1) * squareWidth + reach, first.y + reach};
    fern::Transform::Matrix m;
    // The resting place is local to GameField's parent, so the parent's matrix takes it to world
    // space. Without a parent the two spaces are the same.
    if (GameField)
        if (const fern::Transform* parent = GameField->transform()->parent()) m = parent->LocalToWorld();
    const fern::Vector3 a = m.Apply(fern::Vector3(low.x, low.y, 0)), b = m.Apply(fern::Vector3(high.x, high.y, 0));
    // A parent that mirrors an axis swaps the two corners; taking the minimum and the absolute
    // difference still gives a rectangle with positive size.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

namespace {

// The screen rectangle of an interface object in pixels with a top-left origin; none when the
// object is not on a screen canvas.
std::optional<fern::Rect> PanelRect(const fern::GameObject* panel, float screenHeight) {
    if (!panel) return std::nullopt;
    const auto* rt = panel->GetComponent<fern::RectTransform>();
    if (!rt) return std::nullopt;
    const fern::Rect r = rt->GetScreenRect();
    // The source rectangle is measured from the bottom of the screen. On a screen 1000 high, a
    // panel at y 900 with height 100 comes out at y 0.
    return fern::Rect{r.x, screenHeight - r.y - r.height, r.width, r.height};
}

}  // namespace

void LevelManager::SetupMapCamera() {
    fern::Camera* cam = fern::Camera::main(engine());
    if (!cam) return;
    // SetupGameCamera leaves a shifted and shortened viewport behind, so the map has to take back
    // the full area.
    cam->viewport = {0, 0, 1, 1};
    // Turns width over height into height over width, rounded to two decimals. A 9:16 window gives
    // 1.78 and so a size of 18.
    const float aspect = std::round(100.0f / cam->aspect()) / 100.0f;
    cam->orthographicSize = aspect * 18.0f / 1.78f;
    const fern::Vector3 p = cam->transform()->position();
    cam->transform()->SetPosition(fern::Vector3(0, p.y, p.z));
}

// Fits the whole board into the free band between the two panels by changing the camera's size and
// viewport; the camera itself is moved only to x 0. It can be run again at any time, as it does
// after a window change.
void LevelManager::SetupGameCamera() {
    fern::Camera* cam = fern::Camera::main(engine());
    if (!cam) return;
    fern::Transform* t = cam->transform();
    t->SetPosition(fern::Vector3(0, t->position().y, t->position().z));
    const fern::Graphics& g = engine().graphics;
    const fern::Rect area = g.GameArea();
    if (area.width <= 0 || area.height <= 0) return;

    // The band of the game area left between the panels, with a little air around the frame.
    const float screenHeight = static_cast<float>(g.screen.height);
    float top = area.y, bottom = area.y + area.height;
    // A panel that is unset or has no RectTransform takes no room, so the band then reaches the
    // edge of the game area.
    if (auto r = PanelRect(boardTopPanel.get(), screenHeight)) top = std::max(top, r->y + r->height);
    if (auto r = PanelRect(boardBottomPanel.get(), screenHeight)) bottom = std::min(bottom, r->y);
    // The margin is 2% of the width on all four sides: 20 pixels for an area 1000 wide, leaving a
    // band 960 wide.
    const float air = area.width * 0.02f;
    const fern::Rect band{area.x + air, top + air, area.width - 2 * air, bottom - top - 2 * air};
    const fern::Rect board = BoardWorldBounds();
    // Without room or without a board the divisions below would be meaningless, so the camera
    // keeps its previous size and viewport.
    if (band.width <= 0 || band.height <= 0 || board.width <= 0 || board.height <= 0) return;

    // Pixels per world unit, then a viewport as tall as the band whose centre (where the camera
    // looks) is placed so the board's centre lands on the band's centre.
    const float k = std::min(band.width / board.width, band.height / board.height);
    const fern::Vector3 eye = t->position();
    const fern::Vector2 boardCentre = board.center(), bandCentre = band.center();
    // Screen y grows downwards and world y upwards, so the vertical shift has the opposite sign to
    // the horizontal one.
    const fern::Vector2 viewCentre{bandCentre.x - (boardCentre.x - eye.x) * k,
                                   bandCentre.y + (boardCentre.y - eye.y) * k};
    // The orthographic size is half the visible height: 1200 / (2 * 60) = 10, so 20 units fill the
    // 1200 pixels of the band.
    cam->orthographicSize = band.height / (2 * k);
    // Viewport values are fractions of the game area with y from the bottom, hence the 1 minus.
    // The width stays 1, so x moves off 0 when the board's centre is not in line with the camera
    // and the band.
    cam->viewport = {(viewCentre.x - area.width * 0.5f - area.x) / area.width,
                     1 - (viewCentre.y + band.height * 0.5f - area.y) / area.height, 1, band.height / area.height};
}

}  // namespace fizz

namespace fizz {

// The strings are the keys under which scene files set these members, so renaming one cuts off
// scenes that use it. Their spelling follows the members, undesroyableBlockTemplate and
// ingrediendSprites included.
void LevelManager::Register(fern::TypeRegistry& types) {
    types
        .Register<LevelManager>("LevelManager")
        // level description values a scene may preset
        .Field("currentLevel", &LevelManager::currentLevel)
        .Field("target", &LevelManager::target)
        .Field("limitType", &LevelManager::limitType)
        .Field("Limit", &LevelManager::Limit)
        .Field("maxCols", &LevelManager::maxCols)
        .Field("maxRows", &LevelManager::maxRows)
        .Field("colorLimit", &LevelManager::colorLimit)
        .Field("star1", &LevelManager::star1)
        .Field("star2", &LevelManager::star2)
        .Field("star3", &LevelManager::star3)
        .Field("cageHP", &LevelManager::cageHP)
        .Field("bombsCollect", &LevelManager::bombsCollect)
        .Field("bombTimer", &LevelManager::bombTimer)
        .Field("starsTargetCount", &LevelManager::starsTargetCount)
        .Field("NumIngredients", &LevelManager::NumIngredients)
        // construction
        .Field("itemTemplate", &LevelManager::itemTemplate)
        .Field("squareTemplate", &LevelManager::squareTemplate)
        .Field("squareSprite1", &LevelManager::squareSprite1)
        .Field("outline1", &LevelManager::outline1)
        .Field("outline2", &LevelManager::outline2)
        .Field("outline3", &LevelManager::outline3)
        .Field("blockTemplate", &LevelManager::blockTemplate)
        .Field("wireBlockTemplate", &LevelManager::wireBlockTemplate)
        .Field("solidBlockTemplate", &LevelManager::solidBlockTemplate)
        .Field("undesroyableBlockTemplate", &LevelManager::undesroyableBlockTemplate)
        .Field("thrivingBlockTemplate", &LevelManager::thrivingBlockTemplate)
        .Field("doubleBlock", &LevelManager::doubleBlock)
        .Field("doubleSolidBlock", &LevelManager::doubleSolidBlock)
        .Field("GameField", &LevelManager::GameField)
        .Field("boardTopPanel", &LevelManager::boardTopPanel)
        .Field("boardBottomPanel", &LevelManager::boardBottomPanel)
        .Field("squareWidth", &LevelManager::squareWidth)
        .Field("squareHeight", &LevelManager::squareHeight)
        .Field("firstSquarePosition", &LevelManager::firstSquarePosition)
        // pieces
        .Field("ingrediendSprites", &LevelManager::ingrediendSprites);
}

}  // namespace fizz
