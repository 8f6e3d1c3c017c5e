// The playtester leaves nothing behind: a run killed at any moment has written no files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/sim/Session.h"
#include "game/board/LevelManager.h"

using namespace fizz;

TEST(Tidiness, ASessionKeepsItsLevelInMemory) {
    const char* base = std::getenv("FERN_TEST_TMP");
    // Worked out before TMPDIR is changed, since temp_directory_path reads that variable. An empty
    // FERN_TEST_TMP counts as unset.
    const std::filesystem::path tmp =
        std::filesystem::path(base && *base ? base : std::filesystem::temp_directory_path().string()) / "tidy-tmp";
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    // Points TMPDIR at a folder for as long as the object lives. The old value is copied into a
    // string, because the pointer from getenv may not survive setenv, and a variable that was
    // unset is unset again.
    struct TmpDir {
        std::optional<std::string> saved;
        explicit TmpDir(const std::filesystem::path& dir) {
            if (const char* v = std::getenv("TMPDIR")) saved = v;
            ::setenv("TMPDIR", dir.c_str(), 1);
        }
        ~TmpDir() {
            if (saved)
                ::setenv("TMPDIR", saved->c_str(), 1);
            else
                ::unsetenv("TMPDIR");
        }
    };
    {
        // Declared before the session, so it is destroyed after it: TMPDIR stays redirected until
        // the session has gone.
        const TmpDir redirected(tmp);
        sim::Session session(1);
        auto started = session.StartLevel("MODE 0\nSIZE 3/3\nLIMIT 0/9\nCOLOR LIMIT 3\nSTARS 10/20/30\n", 1000);
        ASSERT_TRUE(started.ok()) << started.error().message;
        EXPECT_EQ(session.lm().maxCols, 3);
        // Checked while the session is still alive, so a file it would delete on its way out is
        // caught as well.
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "nothing for a killed run to leave behind";
    }
    std::filesystem::remove_all(tmp);
}
