// The game starts at once with the backup's values when its store file is a FIFO or a link to
// /dev/zero, and says so on one line of standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

#ifdef FERNFIZZ_BINARY
// Runs the game with `args`; its exit status and standard error.
std::pair<int, std::string> RunGame(const std::string& args, const fs::path& err) {
    // The shell runs this line, so `args` goes in unquoted and may carry its own quotes and
    // redirections; the binary and `err` sit in single quotes and must contain none themselves.
    const int rc = std::system((std::string("'") + FERNFIZZ_BINARY + "' " + args + " 2>'" + err.string() + "'").c_str());
    std::ifstream in(err);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1,
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

// An empty FERN_TEST_TMP counts as unset. A folder left by an earlier run keeps its contents, so
// callers clear what must be fresh.
fs::path TestFolder(const char* name) {
    const char* env = std::getenv("FERN_TEST_TMP");
    const fs::path dir = fs::path(env && *env ? env : fs::temp_directory_path().string()) / name;
    fs::create_directories(dir);
    return dir;
}

// The limit is 24 * 60 * 60 seconds at 60 frames each, 5184000: one more is refused, the limit
// itself passes.
TEST(StartOptions, MoreThanADayOfFramesIsRefused) {
    const fs::path err = TestFolder("start-options") / "err";
    auto [rc, said] = RunGame("--frames 5184001", err);
    EXPECT_EQ(rc, 2);
    EXPECT_EQ(said, "fernfizz: --frames 5184001 is more than a day of frames (5184000) (see fernfizz --help)\n");
    // With --help the accepted count can be checked without playing a day of frames.
    std::tie(rc, said) = RunGame("--frames 5184000 --help >/dev/null", err);
    EXPECT_EQ(rc, 0) << said;
}

TEST(StoreStart, AStoreThatIsNoFileStartsTheGameWithTheBackupAndANotice) {
    const fs::path top = TestFolder("store-start");
    struct Case {
        const char* what;
        // Returns void because ASSERT_EQ, used in a maker, needs that.
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = top / c.what;
        // Removes a leftover link itself, not its target; mkfifo and create_symlink both fail on a
        // name already taken.
        fs::remove_all(data);
        fs::create_directories(data);
        // The temporary stream closes at the end of this statement, so the backup is complete
        // before the game starts.
        std::ofstream(data / "prefs.json.bak")
            << R"({"format": 1, "values": {"Lauched": {"int": 1}, "Gems": {"int": 77}}})";
        c.make(data / "prefs.json");
        const auto [rc, said] = RunGame("--screenshot '" + (top / "shot.png").string() + "' --frames 3 --data-dir '" +
                                        data.string() + "'",
                                    top / "err");
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(said, "fernfizz: Saved progress was damaged: the last good copy is used. (data folder '" +
                            data.string() + "')\n");
        // symlink_status does not follow links, so a link still in place fails here whatever it
        // points to.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "prefs.json"))) << "a good store put back";
        std::ifstream saved(data / "prefs.json");
        const nlohmann::json store = nlohmann::json::parse(saved, nullptr, false);
        EXPECT_EQ(store.value(nlohmann::json::json_pointer("/values/Gems/int"), 0), 77) << "the backup's values: " << store.dump();
        // Each matching name adds 1; exactly one entry must have been set aside.
        int keptAside = 0;
        for (const auto& entry : fs::directory_iterator(data))
            keptAside += entry.path().filename().string().starts_with("prefs.json.corrupt-");
        EXPECT_EQ(keptAside, 1);
    }
    fs::remove_all(top);
}
#endif

}  // namespace
