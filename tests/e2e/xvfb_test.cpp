// The game in a real X11 window (under Xvfb) runs its frames and exits cleanly; in the
// sanitizer build this is also the leak check of a windowed run, libraries included.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

#ifdef FERNFIZZ_BINARY
TEST(Xvfb, AWindowedRunEndsCleanly) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run here";
    const char* env = std::getenv("FERN_TEST_TMP");
    const fs::path dir = fs::path(env && *env ? env : fs::temp_directory_path().string()) / "xvfb-run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string cmd = "xvfb-run -a -s '-screen 0 720x1280x24' '" + std::string(FERNFIZZ_BINARY) +
                            "' --frames 30 --mute --data-dir '" + (dir / "data").string() + "' 2>'" +
                            (dir / "err").string() + "'";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(dir / "err");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << err;
    EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err;
    fs::remove_all(dir);
}
#endif

}  // namespace
