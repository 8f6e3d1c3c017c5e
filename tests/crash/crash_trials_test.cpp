// Crash trials: a child process saves the player store generation after generation and is
// killed with SIGKILL at a random moment; a fresh open must then give exactly the last
// generation the child saw saved, or the one it was saving, and never a mix or a damaged file.
//   test_crash                  50 trials (the suite's run)
//   test_crash --trials 1000    the longer run
// Every file whose saves must survive a crash is one subject below; the shop's purchase record
// joins the table when it lands.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Base.h"
#include "engine/io/Prefs.h"

namespace {

namespace fs = std::filesystem;

int gTrials = 50;
std::uint32_t gSeed = 1;

// What a subject's files hold after a crash: the generation found, or why none could be.
struct Found {
    std::int64_t generation = 0;
    std::string fault;  // empty when the files are sound
};

struct Subject {
    const char* name;
    /// Runs in the child: saves generations from the one found on disk onwards, writing each
    /// generation's number to `ack` once its save has returned. Never returns.
    std::function<void(const fs::path& dir, int ack)> saveForever;
    /// Opens the files afresh and says which generation they hold.
    std::function<Found(const fs::path& dir)> open;
};

// The values of one generation: sizes change with the generation so that a file cut short or
// mixed from two saves cannot pass for a whole one.
std::string Payload(std::int64_t g) {
    std::string text;
    const int n = static_cast<int>(g % 113) * 41 + 7;
    for (int i = 0; i < n; ++i)
        text += static_cast<char>('a' + (g + i) % 26);
    return text;
}

void WriteAck(int fd, std::int64_t g) {
    const char* p = reinterpret_cast<const char*>(&g);
    std::size_t done = 0;
    while (done < sizeof g) {
        const ssize_t n = ::write(fd, p + done, sizeof g - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ::_exit(4);
        done += static_cast<std::size_t>(n);
    }
}

const Subject kSubjects[] = {
    {"player store",
     [](const fs::path& dir, int ack) {
         fern::PlayerPrefs prefs;
         if (!prefs.Open(dir, nullptr).ok()) ::_exit(3);
         for (std::int64_t g = prefs.GetInt("generation") + 1;; ++g) {
             prefs.SetInt("generation", static_cast<int>(g));
             prefs.SetString("payload", Payload(g));
             prefs.SetFloat("ratio", static_cast<float>(g) / 7.0f);
             prefs.SetInt("Gems", static_cast<int>(g * 3));
             if (!prefs.Save().ok()) ::_exit(3);
             WriteAck(ack, g);
         }
     },
     [](const fs::path& dir) {
         fern::Log log;
         fern::PlayerPrefs prefs;
         Found found;
         if (auto r = prefs.Open(dir, &log); !r.ok()) return Found{0, r.error().message};
         for (const fern::Log::Line& line : log.Lines())
             if (line.level != fern::LogLevel::Info) return Found{0, "the open said: " + line.text};
         found.generation = prefs.GetInt("generation");
         const std::int64_t g = found.generation;
         if (g == 0) {
             if (prefs.HasKey("payload")) found.fault = "values without a generation";
             return found;
         }
         if (prefs.GetString("payload") != Payload(g)) found.fault = "the payload is not generation " + std::to_string(g) + "'s";
         if (prefs.GetFloat("ratio") != static_cast<float>(g) / 7.0f) found.fault = "the ratio is not generation " + std::to_string(g) + "'s";
         if (prefs.GetInt("Gems") != g * 3) found.fault = "the gems are not generation " + std::to_string(g) + "'s";
         for (const auto& entry : fs::directory_iterator(dir))
             if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
                 found.fault = "a damaged file was kept aside: " + entry.path().filename().string();
         return found;
     }},
};

// Reads every acknowledgement the child wrote, until `deadline` (or until the pipe closes
// when `deadline` is null); returns the last one seen, or `last` when none came.
std::int64_t ReadAcks(int fd, std::int64_t last, const std::chrono::steady_clock::time_point* deadline) {
    char buffer[8 * 64];
    std::string pending;
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            waitMs = static_cast<int>(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        while (pending.size() >= sizeof(std::int64_t)) {
            std::memcpy(&last, pending.data(), sizeof last);
            pending.erase(0, sizeof last);
        }
    }
    return last;
}

fs::path TrialFolder(const Subject& subject) {
    const char* base = std::getenv("FERN_TEST_TMP");
    std::string name = std::string("crash-") + subject.name + "-" + std::to_string(::getpid());
    for (char& c : name)
        if (c == ' ') c = '-';
    return fs::path(base && *base ? base : fs::temp_directory_path().string()) / name;
}

struct CrashTrials : ::testing::TestWithParam<const Subject*> {};

TEST_P(CrashTrials, AKillDuringSavesLosesNothingAndLeavesNothingHalfWritten) {
    const Subject& subject = *GetParam();
    const fs::path dir = TrialFolder(subject);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 rng(gSeed);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    std::int64_t acknowledged = 0, inFlightHits = 0;
    for (int trial = 0; trial < gTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            subject.saveForever(dir, fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs(rng));
        std::int64_t last = ReadAcks(fds[0], acknowledged, &deadline);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself (status " << status << ")";
        last = ReadAcks(fds[0], last, nullptr);
        ::close(fds[0]);

        const Found found = subject.open(dir);
        ASSERT_EQ(found.fault, "") << "after generation " << last;
        ASSERT_TRUE(found.generation == last || found.generation == last + 1)
            << "found generation " << found.generation << ", last acknowledged " << last;
        inFlightHits += found.generation == last + 1;
        acknowledged = found.generation;
    }
    fs::remove_all(dir);
    RecordProperty("generations", static_cast<int>(acknowledged));
    std::printf("%s: %d trials, %lld generations saved, the in-flight one found after %lld kills\n", subject.name,
                gTrials, static_cast<long long>(acknowledged), static_cast<long long>(inFlightHits));
}

INSTANTIATE_TEST_SUITE_P(EveryFile, CrashTrials,
                         ::testing::Values(&kSubjects[0]),
                         [](const ::testing::TestParamInfo<const Subject*>& info) {
                             std::string name;
                             for (const char* c = info.param->name; *c; ++c)
                                 if (*c != ' ') name += *c;
                             return name;
                         });

}  // namespace

// Its own main: --trials N and --seed N come before GoogleTest's options.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trials") gTrials = std::max(1, std::atoi(argv[i + 1]));
        if (arg == "--seed") gSeed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    }
    return RUN_ALL_TESTS();
}
