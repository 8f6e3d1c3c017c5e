/*
 * Keeps the table of bots by name and gives them the chains a board offers. Candidates walks depth
 * first from each chainable piece, collects every path of three or more pieces as a chain, and
 * then has Judge fill in goal and score from the board as it stands. The board is only read, so
 * the pieces must stay in place until the scoring is done. GoalLeft measures what the level still
 * asks for.
 */
#include "app/sim/Bot.h"

#include <algorithm>
#include <array>
#include <map>

#include "app/sim/RandomChain.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"

namespace fizz::sim {

namespace {

// The table is built on first use, so a static BotRegistration in another file can add to it
// whatever order the files' statics are initialised in.
std::map<std::string, BotFactory>& Registry() {
    static std::map<std::string, BotFactory> bots;
    return bots;
}

bool Striped(ItemsTypes t) {
    return t == ItemsTypes::VERTICAL_STRIPPED || t == ItemsTypes::HORIZONTAL_STRIPPED;
}

// What clearing these pieces does at once for the level's goal and score; the cascade, the
// stripes' lines and the flowers are left to bots that look ahead.
struct Judge {
    const LevelManager& lm;

    // The two lists run in parallel, and collectItems holds the colour plus one: a piece of COLOR
    // 2 matches an entry of 3, as long as that entry's count is above zero.
    bool Asked(int colour) const {
        for (std::size_t i = 0; i < lm.ingrTarget.size() && i < lm.collectItems.size(); ++i)
            if (lm.ingrTarget[i].count > 0 && static_cast<int>(lm.collectItems[i]) == colour + 1) return true;
        return false;
    }

    // Every cell must hold a piece, as neither pointer is checked. Neighbours count once per
    // touching cell: a solid block beside two cells of the chain adds 200, and a thriving block
    // there adds 2 to the goal.
    void Score(Candidate& c) const {
        int goal = 0, score = 0;
        const int length = static_cast<int>(c.cells.size());
        for (const auto& [col, row] : c.cells) {
            const Square* cell = lm.GetSquare(col, row);
            const Item* piece = cell->item.get();
            score += 10;
            if (Striped(piece->CurrentType)) score += 60;
            switch (lm.target) {
                case Target::BLOCKS:
                    if (cell->type == SquareTypes::BLOCK) ++goal;
                    break;
                case Target::CAGES:
                    // A cage counts only if this one chain is long enough to use up its cageHP:
                    // four pieces take a cage of 4, not of 5.
                    if (cell->type == SquareTypes::WIREBLOCK && cell->cageHP <= length) ++goal;
                    break;
                case Target::ITEMS:
                    if (Asked(piece->COLOR)) ++goal;
                    break;
                case Target::BOMBS:
                    if (piece->CurrentType == ItemsTypes::BOMB) goal += 3;
                    break;
                case Target::COLLECT:
                    goal += IngredientsAbove(col, row);
                    break;
                case Target::SCORE:
                    break;
            }
            if (cell->type == SquareTypes::BLOCK || (cell->type == SquareTypes::WIREBLOCK && cell->cageHP <= length))
                score += 100;
            score += 100 * SolidNeighbours(col, row);
        }
        // Growing blocks close the board: hitting them is worth as much as a goal unit.
        for (const auto& [col, row] : c.cells)
            for (const auto& [dc, dr] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}})
                if (const Square* n = lm.GetSquare(col + dc, row + dr); n && n->type == SquareTypes::THRIVING) ++goal;
        // On a score level the points replace the goal, including any units counted for thriving
        // blocks.
        if (lm.target == Target::SCORE) goal = score;
        c.goal = goal;
        c.score = score;
    }

    // Looks at smaller row numbers in the same column. An ingredient above two cells of one chain
    // is counted for both.
    int IngredientsAbove(int col, int row) const {
        int n = 0;
        for (int r = 0; r < row; ++r)
            if (const Square* s = lm.GetSquare(col, r); s && s->item && s->item->CurrentType == ItemsTypes::INGREDIENT)
                ++n;
        return n;
    }

    int SolidNeighbours(int col, int row) const {
        int n = 0;
        for (const auto& [dc, dr] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}})
            if (const Square* s = lm.GetSquare(col + dc, row + dr); s && s->type == SquareTypes::SOLIDBLOCK) ++n;
        return n;
    }
};

struct Walk {
    const LevelManager& lm;
    int maxLength;
    int budget;
    std::vector<const Item*> path;
    std::vector<Candidate> out;

    // Each call costs one step of the budget. The path is stored before it grows, so a walk to
    // five pieces also yields its first three and first four as chains. Once the budget is below
    // zero, every level of the recursion returns without trying its remaining neighbours.
    void Extend() {
        if (--budget < 0) return;
        if (path.size() >= 3) {
            Candidate c;
            for (const Item* piece : path)
                c.cells.emplace_back(piece->square->col, piece->square->row);
            out.push_back(std::move(c));
        }
        if (static_cast<int>(path.size()) >= maxLength) return;
        std::array<const Item*, 8> next;
        const int n = NextPieces(lm, path, next);
        for (int i = 0; i < n; ++i) {
            path.push_back(next[i]);
            Extend();
            path.pop_back();
            if (budget < 0) return;
        }
    }
};

}  // namespace

// Registering a name again replaces the earlier factory.
void RegisterBot(const std::string& name, BotFactory factory) {
    Registry()[name] = std::move(factory);
}

std::unique_ptr<Bot> MakeBot(const std::string& name) {
    const auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second();
}

std::vector<std::string> BotNames() {
    std::vector<std::string> names;
    for (const auto& entry : Registry())
        names.push_back(entry.first);
    return names;
}

std::vector<Candidate> Candidates(const LevelManager& lm, int maxLength, int budget) {
    std::vector<Candidate> all;
    const std::vector<Item*> pieces = lm.GetItems();
    // Each start gets its share of the budget, so one big patch cannot starve the others.
    const int share = std::max(50, budget / std::max<int>(1, static_cast<int>(pieces.size())));
    // With 20000 steps and 80 pieces each start gets 250. When the even split falls below 50 the
    // floor applies, so the walks together can then take more than `budget`.
    for (const Item* start : pieces) {
        if (!Chainable(start)) continue;
        Walk walk{lm, maxLength, share, {start}, {}};
        walk.Extend();
        for (Candidate& c : walk.out)
            all.push_back(std::move(c));
    }
    const Judge judge{lm};
    for (Candidate& c : all)
        judge.Score(c);
    return all;
}

int GoalLeft(const LevelManager& lm) {
    switch (lm.target) {
        case Target::BLOCKS:
            return std::max(0, lm.TargetBlocks);
        case Target::CAGES:
            return std::max(0, lm.TargetCages);
        case Target::BOMBS:
            return std::max(0, lm.bombsCollect - lm.TargetBombs);  // TargetBombs counts the defused
        case Target::COLLECT:
        case Target::ITEMS: {
            int left = 0;
            // Clamped entry by entry, so a surplus in one cannot hide a need in another: counts of
            // 3 and -1 leave 3, not 2.
            for (const CollectedIngredients& entry : lm.ingrTarget)
                left += std::max(0, entry.count);
            return left;
        }
        case Target::SCORE:
            break;
    }
    return std::max(0, lm.GetScoresOfTargetStars() - lm.Score);
}

}  // namespace fizz::sim
