// Numbers of a scenario that the game cannot hold are refused, quoted as written.
#include <gtest/gtest.h>

#include <string>

#include "app/sim/Scenario.h"

using namespace fizz;

namespace {

struct Case {
    const char* text;     // spliced into the scenario
    const char* message;  // empty: read
};

// An empty message means the text must parse. Otherwise the whole error text must equal the
// message, not merely contain it. The scenario arrives as raw text because a number beyond 64 bits
// would lose its digits if it passed through a Json value first.
void ExpectRead(const std::string& json, const char* message) {
    auto s = sim::ParseScenario(json, {});
    if (*message == '\0') {
        EXPECT_TRUE(s.ok()) << s.error().message;
    } else {
        // Stops here on a scenario that was read after all, since there would be no error to take
        // a message from.
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().message, message);
    }
}

}  // namespace

TEST(ScenarioNumbers, CellsOutsideTheRangeOfAnIntAreRefusedAsWritten) {
    // Two different refusals are expected. A number that fits 64 bits, signed or unsigned, is
    // refused by its place in the scenario: 18446744073709551615 is 2^64 - 1 and still gets the
    // "moves" path. One step further out, -18446744073709551616 fits neither form and is refused
    // by its line. 4294967296 is 2^32, which cut to 32 bits would turn into a believable 0.
    const Case cases[] = {
        {"[4294967296, 0]", "\"moves\"[0][0]: 4294967296 is outside -2147483648 to 2147483647"},
        {"[0, -9223372036854775808]", "\"moves\"[0][0]: -9223372036854775808 is outside -2147483648 to 2147483647"},
        {"[2147483648, 0]", "\"moves\"[0][0]: 2147483648 is outside -2147483648 to 2147483647"},
        {"[0, 18446744073709551615]", "\"moves\"[0][0]: 18446744073709551615 is outside -2147483648 to 2147483647"},
        {"[-2147483649, 0]", "\"moves\"[0][0]: -2147483649 is outside -2147483648 to 2147483647"},
        {"[123456789012345678901234567890, 0]", "line 1: 123456789012345678901234567890 is outside the 64-bit whole numbers"},
        {"[0, -18446744073709551616]", "line 1: -18446744073709551616 is outside the 64-bit whole numbers"},
        {"[1.5, 0]", "\"moves\"[0][0]: a cell is [col, row], two whole numbers"},
        {"[2147483647, -2147483648]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text becomes the one cell of the one move, so the path in the message is [0][0]
        // whichever of its two numbers is wrong.
        const std::string json = std::string(R"({"levelText": "SIZE 3/1\n", "seed": 1, "moves": [[)") + c.text + "]]}";
        ExpectRead(json, c.message);
        // Refused texts are done. The accepted one goes on to show that both ends of the int range
        // arrive unchanged.
        if (*c.message) continue;
        auto s = sim::ParseScenario(json, {});
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s->moves[0][0], (sim::Cell{2147483647, -2147483648}));
    }
}

TEST(ScenarioNumbers, StepsStoreAndLevelNumberQuoteTheirNumbersToo) {
    // 4294967297 is 2^32 + 1: cut to 32 bits it would pass as level 1.
    const Case cases[] = {
        {R"("steps": [{"tap": [4294967296, 0]}])", "\"steps\"[0] \"tap\": a tap: 4294967296 is outside -2147483648 to 2147483647"},
        {R"("steps": [{"chain": [[0, 0], [0, -2147483649]]}])",
         "\"steps\"[0] \"chain\": the chain[1]: -2147483649 is outside -2147483648 to 2147483647"},
        {R"("levelNumber": 4294967297, "moves": [])", "\"levelNumber\": 4294967297 is outside 1 to 99999"},
        {R"("store": {"Gems": 2147483648}, "moves": [])", "\"store\".\"Gems\": 2147483648 is outside -2147483648 to 2147483647"},
        {R"("store": {"Gems": -2147483648, "Ratio": 0.5}, "moves": [])", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRead(std::string(R"({"levelText": "SIZE 3/1\n", "seed": 1, )") + c.text + "}", c.message);
    }
}

TEST(ScenarioNumbers, ASeedPastSixtyFourBitsIsQuotedAsWritten) {
    ExpectRead("{\"levelText\": \"\",\n \"seed\": 18446744073709551616, \"moves\": []}",
               "line 2: 18446744073709551616 is outside the 64-bit whole numbers");
    // -5 fits 64 bits, so it is refused by key and range and not by line.
    ExpectRead(R"({"levelText": "", "seed": -5, "moves": []})", "\"seed\": -5 is outside 0 to 18446744073709551615");
    ExpectRead(R"({"levelText": "", "seed": 18446744073709551615, "moves": []})", "");
    // A number inside a string is no number: "123456789012345678901234567890" stays text.
    ExpectRead(R"({"levelText": "123456789012345678901234567890", "seed": 7, "moves": []})", "");
}
