// greedy: the chain that does the most at once — goal progress first, then score; a tie goes
// to chance.
#include "app/sim/Bot.h"
#include "app/sim/Session.h"

namespace fizz::sim {

namespace {

class GreedyBot : public Bot {
public:
    std::vector<Cell> Choose(Session& session, std::mt19937& rng) override {
        std::vector<Candidate> all = Candidates(session.lm());
        if (all.empty()) return {};
        std::shuffle(all.begin(), all.end(), rng);
        const auto best = std::max_element(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) {
            return std::pair(a.goal, a.score) < std::pair(b.goal, b.score);
        });
        return best->cells;
    }
};

const BotRegistration registration{"greedy", [] { return std::make_unique<GreedyBot>(); }};

}  // namespace

}  // namespace fizz::sim
