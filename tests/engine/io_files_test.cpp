// Reading a file named from outside: only a regular file within its cap, never blocking.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/io/Files.h"

namespace fern {
namespace {

namespace fs = std::filesystem;

// Each row makes one kind of path and reads it with a cap of 16 bytes. A file over the cap is
// refused, not cut, and a missing path is Absent, distinct from Refused.
TEST(Files, OnlyARegularFileWithinItsCapIsRead) {
    // An unset or empty variable falls back to the system's temporary folder. The process id in
    // the name keeps test processes running at the same time apart.
    const char* base = std::getenv("FERN_TEST_TMP");
    const fs::path dir = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                         ("files-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left; mkfifo and the symlink
    // calls fail on a name that exists.
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        FileBytes::Status status;
        const char* why;
    };
    // Order matters: the link row points at the file made by the \"plain\" row. Opening a FIFO
    // with no writer normally blocks and /dev/zero never ends, so a reader that mishandled either
    // could hang here.
    const Case cases[] = {
        {"plain", [](const fs::path& p) { std::ofstream(p) << "12345678"; }, FileBytes::Status::Read, ""},
        {"at the cap", [](const fs::path& p) { std::ofstream(p) << std::string(16, 'x'); }, FileBytes::Status::Read, ""},
        {"over the cap", [](const fs::path& p) { std::ofstream(p) << std::string(17, 'x'); },
         FileBytes::Status::Refused, "it is larger than 16 bytes"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, FileBytes::Status::Refused,
         "it is not a regular file"},
        {"zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, FileBytes::Status::Refused,
         "it is not a regular file"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, FileBytes::Status::Refused,
         "it is not a regular file"},
        {"link to a plain file", [&](const fs::path& p) { fs::create_symlink(dir / "plain", p); },
         FileBytes::Status::Read, ""},
        {"missing", [](const fs::path&) {}, FileBytes::Status::Absent, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / c.name;
        c.make(p);
        const FileBytes got = ReadRegularFile(p, 16);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.why, c.why);
        if (c.status == FileBytes::Status::Read) {
            EXPECT_FALSE(got.bytes.empty());
        }
    }
    auto result = ReadInputFile(dir / "missing", 16);
    ASSERT_FALSE(result.ok());
    // Starts from a one-character string so the path can be appended inside its quotes.
    std::string want(1, '\'');
    want += (dir / "missing").string() + "' cannot be read: no such file";
    EXPECT_EQ(result.error().message, want);
    fs::remove_all(dir);
}

// Unlike the capped read above, the limit here cuts the result short: \"12345678\" with limit 3
// gives \"123\" and still counts as Read. A FIFO, device or folder is reported as Absent, just
// like a missing path.
TEST(Files, AnAssetIsReadUpToItsLimitAndOnlyARegularFileCounts) {
    const char* base = std::getenv("FERN_TEST_TMP");
    const fs::path dir = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                         ("assets-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::size_t limit;
        AssetFile status;
        std::string bytes;
    };
    const std::string big(20000, 'b');
    // An empty file is Read with no bytes, which only the status tells apart from Absent. The
    // \"plain/under a file\" row needs the first row's file in place, because it uses that file as
    // if it were a folder.
    const Case cases[] = {
        {"plain", [](const fs::path& p) { std::ofstream(p) << "12345678"; }, SIZE_MAX, AssetFile::Read, "12345678"},
        {"empty", [](const fs::path& p) { std::ofstream{p}; }, SIZE_MAX, AssetFile::Read, ""},
        {"big", [&](const fs::path& p) { std::ofstream(p) << big; }, SIZE_MAX, AssetFile::Read, big},
        {"head", [](const fs::path& p) { std::ofstream(p) << "12345678"; }, 3, AssetFile::Read, "123"},
        {"limit at its size", [](const fs::path& p) { std::ofstream(p) << "1234"; }, 4, AssetFile::Read, "1234"},
        {"link to a plain file", [&](const fs::path& p) { fs::create_symlink(dir / "plain", p); }, SIZE_MAX,
         AssetFile::Read, "12345678"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, SIZE_MAX, AssetFile::Absent, ""},
        {"zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, SIZE_MAX, AssetFile::Absent, ""},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, SIZE_MAX, AssetFile::Absent, ""},
        {"missing", [](const fs::path&) {}, SIZE_MAX, AssetFile::Absent, ""},
        {"plain/under a file", [](const fs::path&) {}, SIZE_MAX, AssetFile::Absent, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / c.name;
        c.make(p);
        // The output starts with text in it to show that it is replaced, and that it is emptied
        // even when the result is Absent.
        std::string got = "left over";
        EXPECT_EQ(ReadAssetFile(p.string(), got, c.limit), c.status);
        EXPECT_EQ(got, c.bytes);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace fern
