// random: any legal chain, as a careless player draws them.
#include "app/sim/Bot.h"
#include "app/sim/RandomChain.h"
#include "app/sim/Session.h"

namespace fizz::sim {

namespace {

class RandomBot : public Bot {
public:
    std::vector<Cell> Choose(Session& session, std::mt19937& rng) override { return RandomChain(session.lm(), rng); }
};

const BotRegistration registration{"random", [] { return std::make_unique<RandomBot>(); }};

}  // namespace

}  // namespace fizz::sim
