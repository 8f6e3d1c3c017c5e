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

namespace {

namespace fs = std::filesystem;

#ifdef FERNFIZZ_BINARY
TEST(StoreStart, AStoreThatIsNoFileStartsTheGameWithTheBackupAndANotice) {
    const char* env = std::getenv("FERN_TEST_TMP");
    const fs::path top = fs::path(env && *env ? env : fs::temp_directory_path().string()) / "store-start";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = top / c.what;
        fs::remove_all(data);
        fs::create_directories(data);
        std::ofstream(data / "prefs.json.bak") << R"({"format": 1, "values": {"Gems": {"int": 77}}})";
        c.make(data / "prefs.json");
        const fs::path err = top / (std::string(c.what) + ".err");
        const std::string cmd = std::string("'") + FERNFIZZ_BINARY + "' --screenshot '" + (top / "shot.png").string() +
                                "' --frames 3 --data-dir '" + data.string() + "' 2>'" + err.string() + "'";
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 0);
        std::ifstream in(err);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(said, "fernfizz: Saved progress was damaged: the last good copy is used. (data folder '" +
                            data.string() + "')\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(data / "prefs.json"))) << "kept aside";
    }
    fs::remove_all(top);
}
#endif

}  // namespace
