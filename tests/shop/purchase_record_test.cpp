// The purchase record as the game finds it in the data folder: lines it cannot take as purchases
// count for nothing, and a record whose numbers are used up takes no more.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "game/progress/PrefKeys.h"
#include "game/progress/shop/PurchaseRecord.h"
#include "tests/shop/ShopSession.h"

namespace fizz::testing {
namespace {

namespace fs = std::filesystem;

// Works on the raw record file next to the running game, so a test can plant content the game
// would not write and compare what is left byte for byte.
class PurchaseRecordFile : public ShopSession {
protected:
    // Replaces the whole file. The stream is a temporary, closed at the end of the statement, so
    // the text is on disk before the game reads it.
    void WriteRecord(const std::string& text) {
        std::ofstream(dir.path / PurchaseRecord::kFileName, std::ios::binary | std::ios::trunc) << text;
    }
    // Gives an empty text when the file is missing. Use it on regular files only: opening a fifo
    // without a writer would block, and /dev/zero has no end.
    std::string RecordBytes() {
        std::ifstream in(dir.path / PurchaseRecord::kFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Looked up anew on each call, because a restart replaces the engine and its modules.
    PurchaseRecord& Record() { return engine().Module<PurchaseRecord>(); }
};

TEST_F(PurchaseRecordFile, ALineIsAPurchaseOnlyWithANumberFromOneToTheLargestIntAndAProduct) {
    struct Case {
        const char* line;
        int number;  // 0: not a purchase
        const char* time;
    } cases[] = {
        {R"({"purchase": 3, "product": "gems_100", "time": "2025-01-01T12:00:00Z"})", 3, "2025-01-01T12:00:00Z"},
        {R"({"purchase": 3, "product": "gems_100", "time": 5})", 3, ""},
        {R"({"purchase": 3, "product": "gems_100"})", 3, ""},
        {R"({"purchase": 2147483647, "product": "gems_100"})", 2147483647, ""},
        // A number the int would wrap into one already used.
        {R"({"purchase": 4294967299, "product": "gems_100"})", 0, ""},
        {R"({"purchase": 18446744073709551615, "product": "gems_100"})", 0, ""},
        {R"({"purchase": 0, "product": "gems_100"})", 0, ""},
        {R"({"purchase": -3, "product": "gems_100"})", 0, ""},
        {R"({"purchase": 3.5, "product": "gems_100"})", 0, ""},
        {R"({"purchase": "3", "product": "gems_100"})", 0, ""},
        {R"({"purchase": 3, "product": 100})", 0, ""},
        {R"([3, "gems_100"])", 0, ""},
    };
    Start();
    // One session serves all the cases, so Entries has to reflect the file as it is now, not as it
    // was at the start. A time that is missing or not a string still leaves a purchase, with an
    // empty time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteRecord(std::string(c.line) + "\n");
        const auto entries = Record().Entries();
        if (c.number == 0) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].number, c.number);
        EXPECT_EQ(entries[0].product, "gems_100");
        EXPECT_EQ(entries[0].time, c.time);
    }
}

TEST_F(PurchaseRecordFile, ARecordAtTheLargestNumberRefusesTheNextPurchaseWhichIsGrantedUnrecorded) {
    Start();
    const std::string full = R"({"purchase": 2147483647, "product": "gems_100", "time": "2025-01-01T12:00:00Z"})" "\n";
    WriteRecord(full);
    // The granted count equals the number of the one recorded purchase, so nothing is pending when
    // the shop opens and the gems counted below come from the new purchase alone.
    engine().prefs.SetInt(PrefKeys::kPurchasesGranted, std::numeric_limits<int>::max());
    const int gems = Gems();
    OpenShop();
    Buy("gems_250");
    EXPECT_EQ(RecordBytes(), full) << "nothing appended";
    EXPECT_EQ(Gems(), gems + 250) << "nothing recorded, so nothing can be granted twice: granted at once";
    EXPECT_EQ(ResultRows(), (std::vector<std::pair<std::string, std::string>>{{"gems", "+250"}}));
    // The count stays at the largest int; one more step would overflow it.
    EXPECT_EQ(engine().prefs.GetInt(PrefKeys::kPurchasesGranted), std::numeric_limits<int>::max());
}

TEST_F(PurchaseRecordFile, ARecordThatIsAFifoOrADeviceHoldsNeitherTheStartNorAPurchaseUp) {
    const fs::path record = dir.path / PurchaseRecord::kFileName;
    // Reading either kind as a plain file would hang the game: a fifo waits for a writer and
    // /dev/zero never ends. Reaching the end of the loop is therefore part of the test.
    for (const char* kind : {"fifo", "/dev/zero"}) {
        SCOPED_TRACE(kind);
        // Both passes share the folder, so the last pass's record has to go first, or mkfifo would
        // fail on the existing name. For a symlink this removes the link, not the device.
        fs::remove(record);
        if (kind == std::string("fifo"))
            ASSERT_EQ(::mkfifo(record.c_str(), 0644), 0);
        else
            fs::create_symlink(kind, record);
        Start();
        EXPECT_FALSE(ShopOpen()) << "nothing read, nothing to grant";
        // Read again in each pass, since the data folder with the player's store is kept between
        // them.
        const int gems = Gems();
        OpenShop();
        Buy("gems_100");
        EXPECT_EQ(Gems(), gems + 100) << "not recorded, so granted at once";
        EXPECT_TRUE(fs::is_symlink(record) || fs::is_fifo(record)) << "left as it was";
        bool said = false;
        for (const fern::Log::Line& line : engine().log.Lines())
            said = said || line.text.find("cannot record a purchase: " + record.string() + " cannot be read") != std::string::npos;
        EXPECT_TRUE(said);
    }
}

TEST_F(PurchaseRecordFile, ANegativeGrantedCountStillNumbersTheFirstPurchaseOne) {
    Start();
    // Counting on from -5 would give -4, which is not a valid purchase number; the first number
    // must be 1 all the same.
    engine().prefs.SetInt(PrefKeys::kPurchasesGranted, -5);
    auto number = Record().Append("gems_100");
    ASSERT_TRUE(number.ok()) << number.error().message;
    EXPECT_EQ(*number, 1);
    ASSERT_EQ(Record().Entries().size(), 1u);
}

}  // namespace
}  // namespace fizz::testing
