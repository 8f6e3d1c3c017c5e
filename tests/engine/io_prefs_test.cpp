/*
 * Exercises the PlayerPrefs key-value store: typed reads, the version counter, saving and
 * reopening, and recovery from damaged, missing or unwritable files. The fixture gives each test a
 * fresh folder, the path of a store inside it and a log. A typical disk test saves through one
 * PlayerPrefs, spoils the files behind its back, then opens the folder with another and checks
 * values, leftover files, log lines and the notice. A save passes through four named steps, and a
 * hook called at each lets a test stop it midway or count its steps. The last test checks how
 * environment variables choose the default data folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Prefs.h"

namespace fern {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps NUL bytes and line ends as they are. A file that cannot be opened reads as an
// empty string, because the iterator of a failed stream equals the end iterator at once.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content, and the stream's destructor flushes it before the caller goes on. It
// creates a missing file but not a missing folder, so tests have a store opened in the folder
// first.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh folder per test under the build's test folder (or the system's), removed afterwards.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("FERN_TEST_TMP");
        // An empty FERN_TEST_TMP counts as unset. The null check must come first, since getenv
        // returns null for a missing variable.
        const fs::path top = base && *base ? fs::path(base) : fs::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps tests of one process apart, the process id keeps parallel runs
        // apart.
        std::string name = std::string("prefs-") + info->name() + "-" + std::to_string(getpid());
        // Names of parameterised tests contain slashes, which would turn one folder name into
        // nested folders.
        std::replace(name.begin(), name.end(), '/', '_');
        root = top / name;
        // Clears what a killed run with the same process id may have left, so that no old store is
        // found.
        fs::remove_all(root);
        fs::create_directories(root);
        // Just the path is set: the folder itself is left for Open to create, so a test starts as
        // a first run does.
        data = root / "data";
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed removal cannot break the
        // test's own result.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Built from `data` at each call, so Main and Backup follow when a test moves `data` to a
    // subfolder for its next case.
    fs::path Main() const { return data / "prefs.json"; }
    fs::path Backup() const { return data / "prefs.json.bak"; }

    // Files in the data folder whose name starts with `prefix`.
    std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
        // The iterator throws if the folder is missing, so call this after a store has been opened
        // there.
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(data))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
        // A directory lists its entries in no set order; sorting makes aside[0] and aside[1] the
        // same on each run.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Saves Gems = 10, then Gems = 20: the store holds 20 and its backup 10.
    void SaveTwoGenerations() {
        // The value has to change between the two saves: an unchanged store writes nothing, and no
        // backup would appear. A failed ASSERT leaves this helper but not the test that called it.
        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(data, &log).ok());
        prefs.SetInt("Gems", 10);
        ASSERT_TRUE(prefs.Save().ok());
        prefs.SetInt("Gems", 20);
        ASSERT_TRUE(prefs.Save().ok());
    }

    // Reads through a new store, so the answer comes from the disk and not from the memory of the
    // store under test. Opening is not a pure read: it can move a damaged file aside and add log
    // lines. It uses EXPECT because ASSERT needs a function that returns void. The default -1 is
    // never saved as Gems here, so it means the key is missing.
    int ReopenedGems(int def = -1) {
        PlayerPrefs prefs;
        EXPECT_TRUE(prefs.Open(data, &log).ok());
        return prefs.GetInt("Gems", def);
    }

    // TearDown removes `root`; `data` is the folder handed to Open, and tests that loop over cases
    // point it at a new subfolder each time.
    fs::path root, data;
    // Shared by the stores a test opens, so lines pile up over reopenings until Clear.
    Log log;
};

TEST_F(PrefsTest, ReadsEachTypeBackAndDefaultsWhenMissing) {
    PlayerPrefs prefs;
    prefs.OpenInMemory();
    prefs.SetInt("Gems", 20);
    prefs.SetFloat("RestLifeTimer", 12.5f);
    // Nineteen digits are more than an int or a float can hold exactly, so the text must come back
    // digit for digit.
    prefs.SetString("DateOfExit", "5242508834427387904");
    EXPECT_EQ(prefs.GetInt("Gems"), 20);
    EXPECT_EQ(prefs.GetFloat("RestLifeTimer"), 12.5f);
    EXPECT_EQ(prefs.GetString("DateOfExit"), "5242508834427387904");
    EXPECT_EQ(prefs.GetInt("Missing"), 0);
    EXPECT_EQ(prefs.GetInt("Missing", 7), 7);
    EXPECT_EQ(prefs.GetFloat("Missing", 2.5f), 2.5f);
    EXPECT_EQ(prefs.GetString("Missing", "none"), "none");
    EXPECT_FALSE(prefs.HasKey("Missing"));
    EXPECT_TRUE(prefs.FilePath().empty());
    // With no file behind it, a save has nowhere to write and still reports success.
    EXPECT_TRUE(prefs.Save().ok());
}

TEST_F(PrefsTest, TheVersionMovesWithEveryChangeOfAValueAndOnlyThen) {
    // What reads a value once a frame keeps it while the version stays (the boost badges).
    PlayerPrefs prefs;
    prefs.OpenInMemory();
    prefs.SetInt("Gems", 20);
    prefs.SetString("Name", "fern");
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    // The steps run in order on one store and lean on each other: "Volume" is added before it is
    // deleted, and the second DeleteAll finds the store already empty because of the first.
    const std::vector<Step> steps = {
        {"a read", [&] { (void)prefs.GetInt("Gems"); }, false},
        {"the same int again", [&] { prefs.SetInt("Gems", 20); }, false},
        {"another int", [&] { prefs.SetInt("Gems", 21); }, true},
        {"a new key", [&] { prefs.SetFloat("Volume", 0.5f); }, true},
        {"another type under a key", [&] { prefs.SetString("Gems", "21"); }, true},
        {"a missing key deleted", [&] { prefs.DeleteKey("Missing"); }, false},
        {"a key deleted", [&] { prefs.DeleteKey("Volume"); }, true},
        {"all deleted", [&] { prefs.DeleteAll(); }, true},
        {"all deleted when empty", [&] { prefs.DeleteAll(); }, false},
        {"a reopen", [&] { prefs.OpenInMemory(); }, true},
    };
    for (const Step& step : steps) {
        const std::uint64_t before = prefs.version();
        step.act();
        EXPECT_EQ(prefs.version() != before, step.changes) << step.what;
    }
    // A reader that remembers a version alone would take another store's values for its own if
    // both counted from the same number.
    PlayerPrefs other;
    other.OpenInMemory();
    EXPECT_NE(other.version(), prefs.version()) << "no two stores share a version";
}

TEST_F(PrefsTest, AKeyHoldsOneTypeAtATime) {
    PlayerPrefs prefs;
    prefs.OpenInMemory();
    prefs.SetInt("Key", 5);
    // A read as another type gives the caller's default and does not convert: the stored 5 comes
    // back as 1.5, not 5.0.
    EXPECT_EQ(prefs.GetFloat("Key", 1.5f), 1.5f);
    EXPECT_EQ(prefs.GetString("Key", "def"), "def");
    // Setting another type replaces the old value, so the int 5 is gone and not kept beside the
    // string.
    prefs.SetString("Key", "five");
    EXPECT_EQ(prefs.GetInt("Key", -1), -1);
    EXPECT_EQ(prefs.GetString("Key"), "five");
    prefs.SetFloat("Key", 5.5f);
    EXPECT_EQ(prefs.GetString("Key", "def"), "def");
    EXPECT_EQ(prefs.GetFloat("Key"), 5.5f);
    EXPECT_TRUE(prefs.HasKey("Key"));
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllForgetValues) {
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(data, &log).ok());
    prefs.SetInt("A", 1);
    prefs.SetString("B", "b");
    prefs.DeleteKey("A");
    prefs.DeleteKey("NeverThere");
    EXPECT_FALSE(prefs.HasKey("A"));
    EXPECT_EQ(prefs.GetInt("A", 9), 9);
    EXPECT_TRUE(prefs.HasKey("B"));
    ASSERT_TRUE(prefs.Save().ok());
    // The inner store lives inside the lambda and reads what the save wrote, while `prefs` stays
    // open with its own values.
    EXPECT_FALSE([&] {
        PlayerPrefs again;
        (void)again.Open(data, &log);
        return again.HasKey("A");
    }());

    // Emptying the store is a change that must reach the disk, or B would return at the next
    // opening.
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("B"));
    ASSERT_TRUE(prefs.Save().ok());
    PlayerPrefs again;
    ASSERT_TRUE(again.Open(data, &log).ok());
    EXPECT_FALSE(again.HasKey("B"));
}

TEST_F(PrefsTest, SaveAndReopenKeepsEveryValueExactly) {
    // The ends of the int range catch a value that passes through a narrower type or loses its
    // sign on the way.
    const std::vector<int> ints = {0, -1, 20, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()};
    // Values that are easy to lose in text: 0.1f and a third need up to nine significant digits,
    // -0.0f needs its sign, the smallest denormal must not become zero, and JSON has no number for
    // infinity. 16777217 is 2^24 + 1, which a float already rounds to 16777216 here.
    const std::vector<float> floats = {
        12.5f,
        0.1f,
        1.0f / 3,
        -0.0f,
        16777217.0f,
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
    };
    // Covers the empty string, characters JSON must escape, and UTF-8. The literal is split before
    // the "e" because that letter is a hex digit and would be taken into the escape before it.
    const std::vector<std::string> strings = {"", "say \"hi\"\\\n\ttab",
                                              "F\xC3\xA9"
                                              "e \xE2\x9C\xBF",
                                              "5242508834427387904"};
    {
        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(data, &log).ok());
        for (std::size_t i = 0; i < ints.size(); ++i)
            prefs.SetInt("i" + std::to_string(i), ints[i]);
        for (std::size_t i = 0; i < floats.size(); ++i)
            prefs.SetFloat("f" + std::to_string(i), floats[i]);
        for (std::size_t i = 0; i < strings.size(); ++i)
            prefs.SetString("s" + std::to_string(i), strings[i]);
        // Kept out of the table because NaN is checked with isnan and not bit for bit.
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        ASSERT_TRUE(prefs.Save().ok());
    }
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(data, &log).ok());
    // The defaults 1, 7.0f and "x" are in none of the lists, so a lost value cannot pass for a
    // saved one.
    for (std::size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(prefs.GetInt("i" + std::to_string(i), 1), ints[i]);
    // Compared by bits, since == holds 0.0f and -0.0f for equal and would miss a lost sign.
    for (std::size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(prefs.GetFloat("f" + std::to_string(i), 7.0f)),
                  std::bit_cast<uint32_t>(floats[i]))
            << "float " << floats[i];
    for (std::size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(prefs.GetString("s" + std::to_string(i), "x"), strings[i]);
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
    EXPECT_TRUE(log.Lines().empty());

    // The file is the documented JSON shape.
    const nlohmann::json file = nlohmann::json::parse(ReadBytes(Main()));
    // Each value is an object whose one member names its type, which lets a reopened store tell
    // the int 20 from a float 20. The number in a key is the list index: i2 is the third int, s3
    // the fourth string.
    EXPECT_EQ(file["format"], 1);
    EXPECT_EQ(file["values"]["i2"], nlohmann::json({{"int", 20}}));
    EXPECT_EQ(file["values"]["f0"], nlohmann::json({{"float", 12.5}}));
    EXPECT_EQ(file["values"]["s3"], nlohmann::json({{"string", "5242508834427387904"}}));
}

TEST_F(PrefsTest, OpenCreatesAMissingFolderAndFailsOnlyWhenItCannot) {
    PlayerPrefs prefs;
    const fs::path nested = root / "a" / "b";
    ASSERT_TRUE(prefs.Open(nested, &log).ok());
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(prefs.FilePath(), nested / "prefs.json");

    const fs::path file = root / "plain-file";
    WriteBytes(file, "x");
    // A plain file cannot serve as the folder, nor can a folder be created beneath it. The file's
    // path is part of both, so one search fits both error messages.
    for (const fs::path& bad : {file, file / "sub"}) {
        const Result<void> r = prefs.Open(bad, &log);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_NE(r.error().message.find(file.string()), std::string::npos) << r.error().message;
    }
}

// A save that dies at any step leaves a whole store: the old one until the rename, the new one after.
TEST_F(PrefsTest, StoreKeepsOldFileWhenCrashBeforeRename) {
    // What the disk must look like after a save stopped at `step`: the Gems a new store reads, and
    // whether the temporary file with the new values is still there.
    struct Case {
        std::string_view step;
        int gemsAfterCrash;
        bool tempHoldsNewStore;
    };
    // Stopped at "write-temp", nothing new exists. At "backup" and "rename" the temporary file
    // holds 20 but the store still reads 10. At "sync-folder" the rename is done, so 20 is read
    // although Save reports a failure.
    const Case cases[] = {
        {"write-temp", 10, false}, {"backup", 10, true}, {"rename", 10, true}, {"sync-folder", 20, false}};
    // A step added to the store makes this fail until it gets a case of its own.
    ASSERT_EQ(std::size(cases), PlayerPrefs::kSaveSteps.size());
    const fs::path top = data;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step));
        // Each step gets its own folder, so files left by one stopped save do not reach the next
        // case.
        data = top / std::string(c.step);
        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(data, &log).ok());
        prefs.SetInt("Gems", 10);
        ASSERT_TRUE(prefs.Save().ok());
        prefs.SetInt("Gems", 20);
        // The hook returns false at the chosen step, which stops the save there, and true at the
        // others. It is set after the first save so that the old store is complete.
        prefs.faultHook = [&](std::string_view step) { return step != c.step; };
        const Result<void> crashed = prefs.Save();
        ASSERT_FALSE(crashed.ok());
        EXPECT_NE(crashed.error().message.find(std::string(c.step)), std::string::npos);

        const fs::path temp = data / "prefs.json.tmp";
        EXPECT_EQ(fs::exists(temp), c.tempHoldsNewStore);
        if (c.tempHoldsNewStore) {
            EXPECT_EQ(nlohmann::json::parse(ReadBytes(temp))["values"]["Gems"]["int"], 20);
        }
        // The temporary file is still in place here and must not be taken for the store.
        EXPECT_EQ(ReopenedGems(), c.gemsAfterCrash);

        // The same store saves fine once the fault is gone.
        prefs.faultHook = nullptr;
        // The failed save must not count as done: 20 is still to be written, over a temporary file
        // that may be left from before.
        ASSERT_TRUE(prefs.Save().ok());
        EXPECT_EQ(ReopenedGems(), 20);
    }
    // The stopped saves are reported by their results, and neither they nor the reopenings beside
    // a leftover file may log anything.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PrefsTest, UnreadableStoreIsKeptAsideAndTheBackupIsUsed) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Valid JSON is not enough: a wrong value type, an unknown type name or another format number
    // condemns the whole file. 4294967296 is 2^32, which would wrap to 0 in a 32-bit int. The
    // garbled text states its length of 12 because it starts with a NUL byte that would otherwise
    // end it.
    const Case cases[] = {
        {"truncated", R"({"format": 1, "values": {"Gems": {"int": 2)"},
        {"garbled", std::string("\x00\xff{{not json", 12)},
        {"empty", ""},
        {"wrong value type", R"({"format": 1, "values": {"Gems": {"int": "twenty"}}})"},
        {"unknown type", R"({"format": 1, "values": {"Gems": {"long": 20}}})"},
        {"int too large", R"({"format": 1, "values": {"Gems": {"int": 4294967296}}})"},
        {"no format", R"({"values": {}})"},
        {"newer format", R"({"format": 2, "values": {}})"},
        {"top level array", "[1, 2, 3]"},
    };
    const fs::path top = data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data = top / c.what;
        log.Clear();
        SaveTwoGenerations();
        WriteBytes(Main(), c.bytes);

        // This reopening is what moves the bad file aside, so it must come before the search for
        // it.
        EXPECT_EQ(ReopenedGems(), 10);
        const std::vector<fs::path> aside = FilesStartingWith("prefs.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        // The damaged bytes are kept unchanged, even when there are none.
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
        EXPECT_TRUE(log.Contains(Main().string()));
        EXPECT_TRUE(log.Contains(aside[0].filename().string()));
        EXPECT_TRUE(log.Contains(Backup().string()));

        // The next save puts a good main file back, even with no change in between.
        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(data, &log).ok());
        ASSERT_TRUE(prefs.Save().ok());
        // Drops the lines about the damage, so the empty log below speaks for the last reopening
        // alone: it found a good main file and had no need of the backup.
        log.Clear();
        EXPECT_EQ(ReopenedGems(), 10);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(PrefsTest, KeptAsideFilesNeverOverwriteEachOther) {
    SaveTwoGenerations();
    WriteBytes(Main(), "first bad store");
    EXPECT_EQ(ReopenedGems(), 10);
    // The first bad file has been moved away by now, so this creates a new main file. The backup
    // must outlast both recoveries, and the second file set aside needs a name of its own even
    // when it follows at once.
    WriteBytes(Main(), "second bad store");
    EXPECT_EQ(ReopenedGems(), 10);
    const std::vector<fs::path> aside = FilesStartingWith("prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
    // The names need not sort in the order the files were damaged, so the contents are compared
    // sorted.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad store", "second bad store"}));
}

TEST_F(PrefsTest, BothCopiesBadStartEmptyAndSayIt) {
    SaveTwoGenerations();
    WriteBytes(Main(), "{\"format\": 1, \"val");
    WriteBytes(Backup(), "garbage");

    PlayerPrefs prefs;
    // Losing both copies is not an error of Open: the store comes up empty and usable, and the log
    // carries the bad news.
    ASSERT_TRUE(prefs.Open(data, &log).ok());
    EXPECT_FALSE(prefs.HasKey("Gems"));
    EXPECT_TRUE(log.Contains("empty"));
    EXPECT_TRUE(log.Contains(Main().string()));
    EXPECT_TRUE(log.Contains(Backup().string()));
    // The two prefixes do not overlap: "prefs.json.bak.corrupt-" does not start with
    // "prefs.json.corrupt-", so each list holds the copies of one file.
    const std::vector<fs::path> mainAside = FilesStartingWith("prefs.json.corrupt-");
    const std::vector<fs::path> backupAside = FilesStartingWith("prefs.json.bak.corrupt-");
    ASSERT_EQ(mainAside.size(), 1u);
    ASSERT_EQ(backupAside.size(), 1u);
    EXPECT_EQ(ReadBytes(mainAside[0]), "{\"format\": 1, \"val");
    EXPECT_EQ(ReadBytes(backupAside[0]), "garbage");

    prefs.SetInt("Gems", 3);
    ASSERT_TRUE(prefs.Save().ok());
    EXPECT_EQ(ReopenedGems(), 3);
}

TEST_F(PrefsTest, MissingStoreFallsBackToTheBackup) {
    SaveTwoGenerations();
    // A missing main file beside a backup is no first run: the older value 10 is used, and the log
    // names the file it came from.
    fs::remove(Main());
    EXPECT_EQ(ReopenedGems(), 10);
    EXPECT_TRUE(log.Contains(Backup().string()));
}

TEST_F(PrefsTest, FirstRunStartsEmptyWithoutComplaint) {
    // With neither a main file nor a backup there is nothing to recover, so the default comes back
    // and the log stays empty.
    EXPECT_EQ(ReopenedGems(), -1);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PrefsTest, SaveNamesTheFileWhenItCannotWrite) {
    SaveTwoGenerations();
    // A folder where the temporary file goes makes the write fail for any user, root included.
    const fs::path temp = data / "prefs.json.tmp";
    fs::create_directory(temp);
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(data, &log).ok());
    prefs.SetInt("Gems", 30);
    const Result<void> r = prefs.Save();
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find(temp.string()), std::string::npos) << r.error().message;
    // The main file is replaced after the temporary one is complete, so a failure this early
    // leaves the saved 20 readable.
    EXPECT_EQ(ReopenedGems(), 20);

    fs::remove(temp);
    // The value 30 is still pending after the failed save, so this one writes it without another
    // Set.
    ASSERT_TRUE(prefs.Save().ok());
    EXPECT_EQ(ReopenedGems(), 30);
}

TEST_F(PrefsTest, SaveWritesNothingWhenNothingChanged) {
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(data, &log).ok());
    int steps = 0;
    // Returns true at each step, so the save goes on while its steps are counted: four for a save
    // that writes, none for one that skips.
    prefs.faultHook = [&](std::string_view) { return ++steps > 0; };
    prefs.SetInt("Gems", 5);
    ASSERT_TRUE(prefs.Save().ok());
    EXPECT_EQ(steps, 4);
    ASSERT_TRUE(prefs.Save().ok());
    // Setting the same value and deleting a missing key leave the store unchanged, so the count
    // stays at 4.
    prefs.SetInt("Gems", 5);
    prefs.DeleteKey("Missing");
    ASSERT_TRUE(prefs.Save().ok());
    EXPECT_EQ(steps, 4);
    // The type changes from int to float along with the value, so another four steps bring the
    // count to 8.
    prefs.SetFloat("Gems", 0.0f);
    ASSERT_TRUE(prefs.Save().ok());
    EXPECT_EQ(steps, 8);
    prefs.SetFloat("Gems", -0.0f);  // equal as numbers, but a different value to keep
    ASSERT_TRUE(prefs.Save().ok());
    EXPECT_EQ(steps, 12);
}

TEST_F(PrefsTest, AStoreThatIsNoPlainFileIsKeptAsideUnreadAndTheBackupUsed) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* why;
        // The type of the entry once it is set aside, which shows that the thing itself was moved
        // and not copied or followed.
        fs::file_type keptAs;
    };
    const Case cases[] = {
        // A FIFO would block the start for good, /dev/zero never ends, a sparse file of 3 GB would
        // take seconds and all the memory: none of them is opened for reading.
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "not a regular file",
         fs::file_type::fifo},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file",
         fs::file_type::symlink},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file",
         fs::file_type::directory},
        {"3 GB",
         [](const fs::path& p) {
             WriteBytes(p, "{");
             // 3 << 30 is 3,221,225,472 bytes, worked out in uintmax_t because a 32-bit int would
             // overflow. Growing the file this way writes no data, so it costs little disk space
             // where sparse files are supported.
             fs::resize_file(p, std::uintmax_t{3} << 30);
         },
         "larger than 16 MB", fs::file_type::regular},
        {"just over the cap",
         [](const fs::path& p) { WriteBytes(p, std::string(PlayerPrefs::kMaxFileBytes + 1, ' ')); },
         "larger than 16 MB", fs::file_type::regular},
    };
    const fs::path top = data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The slashes in "link to /dev/zero" make nested folders here, which Open creates as it
        // does others.
        data = top / c.what;
        log.Clear();
        SaveTwoGenerations();
        // The name must be free first: mkfifo, a new link and a new folder all need a path that is
        // not taken.
        fs::remove(Main());
        c.make(Main());

        PlayerPrefs prefs;
        ASSERT_TRUE(prefs.Open(data, &log).ok());
        EXPECT_EQ(prefs.GetInt("Gems"), 10);
        EXPECT_EQ(prefs.Notice(), "Saved progress was damaged: the last good copy is used.");
        EXPECT_TRUE(log.Contains(c.why));
        const std::vector<fs::path> aside = FilesStartingWith("prefs.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        // Looks at the link itself; status() would follow it and report the device behind it.
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), c.keptAs);
        // The save must put a plain file back under the main name, now that the odd entry has been
        // moved away.
        ASSERT_TRUE(prefs.Save().ok());
        EXPECT_EQ(ReopenedGems(), 10);
    }
}

TEST_F(PrefsTest, TheNoticeSaysWhatThePlayerMustKnow) {
    // One store is opened again and again on changing files, so a notice must not outlive the
    // opening it belongs to.
    PlayerPrefs prefs;
    ASSERT_TRUE(prefs.Open(data, &log).ok());
    EXPECT_EQ(prefs.Notice(), "") << "a first run is no news";
    SaveTwoGenerations();
    ASSERT_TRUE(prefs.Open(data, &log).ok());
    EXPECT_EQ(prefs.Notice(), "");
    fs::remove(Main());
    ASSERT_TRUE(prefs.Open(data, &log).ok());
    EXPECT_EQ(prefs.Notice(), "Saved progress was missing: the last good copy is used.");
    WriteBytes(Main(), "bad");
    WriteBytes(Backup(), "worse");
    ASSERT_TRUE(prefs.Open(data, &log).ok());
    EXPECT_EQ(prefs.Notice(), "Saved progress could not be read: the game starts afresh.");
    prefs.OpenInMemory();
    EXPECT_EQ(prefs.Notice(), "");
}

TEST_F(PrefsTest, AFolderThatCannotBeWrittenIsNoticed) {
    // Root writes anywhere a mode allows; /proc takes no new files from anyone.
    fs::path folder = data;
    if (::geteuid() == 0) {
        folder = "/proc";
    } else {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    PlayerPrefs prefs;
    // Opening succeeds so that the game can still be played; the notice is how the player learns
    // that progress will be lost.
    ASSERT_TRUE(prefs.Open(folder, &log).ok());
    EXPECT_EQ(prefs.Notice(), "Progress cannot be saved: the game's data folder cannot be written.");
    EXPECT_TRUE(log.Contains("cannot be written"));
    EXPECT_FALSE(fs::exists(folder / "prefs.json.probe"));
    // Write permission comes back so that TearDown can clear the folder. /proc, used when running
    // as root, is left alone.
    if (folder == data) fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(PrefsTest, LogLinesShowControlCharactersOfFileNamesEscaped) {
    // Linux allows a newline and control bytes in file names; written raw, they could split one
    // log line into two.
    data = root / "odd\nname\x01";
    SaveTwoGenerations();
    WriteBytes(Main(), "broken");
    log.Clear();
    EXPECT_EQ(ReopenedGems(), 10);
    ASSERT_FALSE(log.Lines().empty());
    for (const Log::Line& line : log.Lines()) {
        // The cast matters where char is signed: bytes of UTF-8 text would be negative there and
        // count as control characters.
        EXPECT_EQ(std::count_if(line.text.begin(), line.text.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                  0)
            << line.text;
        EXPECT_NE(line.text.find("odd\\nname\\x01"), std::string::npos) << line.text;
    }
}

TEST_F(PrefsTest, TwoStoresInTwoFoldersDoNotDisturbEachOther) {
    PlayerPrefs first, second;
    ASSERT_TRUE(first.Open(root / "one", &log).ok());
    ASSERT_TRUE(second.Open(root / "two", &log).ok());
    // Both stores are open at once and their saves interleave, so state shared between them would
    // show as a wrong Gems or as "OnlyInTwo" in the first folder.
    first.SetInt("Gems", 1);
    second.SetInt("Gems", 2);
    second.SetString("OnlyInTwo", "yes");
    ASSERT_TRUE(first.Save().ok());
    ASSERT_TRUE(second.Save().ok());
    first.SetInt("Gems", 11);
    ASSERT_TRUE(first.Save().ok());

    PlayerPrefs one, two;
    ASSERT_TRUE(one.Open(root / "one", &log).ok());
    ASSERT_TRUE(two.Open(root / "two", &log).ok());
    EXPECT_EQ(one.GetInt("Gems"), 11);
    EXPECT_FALSE(one.HasKey("OnlyInTwo"));
    EXPECT_EQ(two.GetInt("Gems"), 2);
    EXPECT_EQ(two.GetString("OnlyInTwo"), "yes");
}

// Sets or clears an environment variable for one test.
class ScopedEnv {
public:
    // The old value is copied because setenv may invalidate the pointer getenv returned. A null
    // value removes the variable, while an empty string sets it to empty, which is a separate case
    // in the test below.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was unset before is removed again and not left empty.
    ~ScopedEnv() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Kept as a pointer, so the name must outlive the object; the string literals used here do.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(PrefsDataDir, FollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG_DATA_HOME wins: /x/data gives /x/data/fernfizz. Unset, empty or relative, it
    // is ignored and the folder comes from HOME, so /h gives /h/.local/share/fernfizz.
    const Case cases[] = {
        {"/x/data", "/h", "/x/data/fernfizz"},
        {nullptr, "/h", "/h/.local/share/fernfizz"},
        {"", "/h", "/h/.local/share/fernfizz"},
        {"relative/data", "/h", "/h/.local/share/fernfizz"},
    };
    for (const Case& c : cases) {
        // Both are undone at the end of each round, so a case never sees the values of the one
        // before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(PlayerPrefs::DefaultDataDir(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }
}

}  // namespace
}  // namespace fern
