// Crash trials: a child process saves the player store generation after generation and is
// killed with SIGKILL at a random moment; a fresh open must then give exactly the last
// generation the child saw saved, or the one it was saving, and never a mix or a damaged file.
//   test_crash                  50 trials (the suite's run)
//   test_crash --trials 1000    the longer run
// Every file whose saves must survive a crash is one subject below: the player store, and the
// shop's purchase record with the store's "PurchasesGranted", where a purchase the child saw
// granted, or one it was buying, must be granted exactly once by the next start.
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

#include <fstream>
#include <iterator>
#include <map>

#include "app/sim/Session.h"
#include "engine/base/Base.h"
#include "engine/io/Prefs.h"
#include "game/progress/InitScript.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/shop/PurchaseRecord.h"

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
    /// The child acknowledges its start with the generation it found before saving any: the
    /// kill's random moment counts from then (a start longer than the kill's window would
    /// otherwise take most kills).
    bool slowStart = false;
    /// The kill comes at a random moment within this many milliseconds (of the start, or of the
    /// acknowledged start): a few of its saves, so that every part of one is hit.
    int killWithinMs = 30;
    /// Between the kill and the open: may damage the files as a stop in the middle of a write
    /// could (a power cut, not a kill, can leave a write half done); true when it did, and then
    /// the generation in flight must count for nothing.
    std::function<bool(const fs::path& dir, std::mt19937& rng)> tear;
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

// ---- The purchase record ----

// The products the child buys in turn, with the gems each grants in the shop's scene.
struct Product {
    const char* id;
    int gems;
};
constexpr Product kProducts[] = {{"gems_100", 100}, {"gems_250", 250}};

int GemsOf(const std::string& product) {
    for (const Product& p : kProducts)
        if (product == p.id) return p.gems;
    return -1;
}

// The player's gems before the first purchase: the returning player the first start writes.
constexpr int kGemsAtFirst = 20;

// A game started on the folder the way the program starts it; it grants what was recorded and
// not granted. A first start writes a returning player who took today's calendar prize, so the
// map is the first thing shown and no gems come from elsewhere.
std::unique_ptr<fizz::sim::Session> StartGame(const fs::path& dir) {
    // Lean: the same game without what only shows, so a purchase takes a few milliseconds.
    auto session = std::make_unique<fizz::sim::Session>(7, dir, true);
    if (!fs::exists(dir / "prefs.json"))
        session->WriteStore({{"Level.001.StarsCount", 3},
                             {"Gems", kGemsAtFirst},
                             {"LastRewardTime", session->engine().clock.Now().ToStampText()}});
    if (!session->StartApp(std::nullopt).ok() || !session->Settle()) return nullptr;
    return session;
}

std::string FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void ChildFails(const std::string& why) {
    std::fprintf(stderr, "the buying child: %s\n", why.c_str());
    ::_exit(3);
}

// The child: a started game, then purchase after purchase through the shop's buttons and the
// desktop store's dialog; each is acknowledged once its grant is saved.
void BuyForever(const fs::path& dir, int ack) {
    auto game = StartGame(dir);
    if (!game) ChildFails("the game did not start");
    fern::Engine& engine = game->engine();
    WriteAck(ack, engine.prefs.GetInt(fizz::PrefKeys::kPurchasesGranted));
    for (std::size_t i = 0;; ++i) {
        // The map's gem button opens the shop; the back key leaves it, as a player does.
        if (auto opened = game->PressButton("", "BuyGems"); !opened.ok()) ChildFails(opened.error().message);
        if (!game->Settle()) ChildFails("the shop did not open");
        if (auto bought = game->Buy(kProducts[i % std::size(kProducts)].id); !bought.ok())
            ChildFails(bought.error().message);
        if (!game->Settle()) ChildFails("the purchase did not settle");
        game->PressBack();
        if (!game->Settle()) ChildFails("the shop did not close");
        WriteAck(ack, engine.prefs.GetInt(fizz::PrefKeys::kPurchasesGranted));
    }
}

// A fresh start, then: the record holds purchases 1, 2, … each once, every one of them granted
// (the gems are the first ones plus what every recorded purchase grants, no more, no less).
Found StartAndCount(const fs::path& dir) {
    auto game = StartGame(dir);
    if (!game) return Found{0, "the game did not start"};
    fern::Engine& engine = game->engine();
    for (const fern::Log::Line& line : engine.log.Lines())
        if (line.level == fern::LogLevel::Error) return Found{0, "the start said: " + line.text};
    const auto entries = engine.Module<fizz::PurchaseRecord>().Entries();
    Found found{static_cast<std::int64_t>(entries.size()), {}};
    long long gems = kGemsAtFirst;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].number != static_cast<int>(i) + 1)
            return Found{0, "line " + std::to_string(i + 1) + " records purchase " + std::to_string(entries[i].number)};
        if (GemsOf(entries[i].product) < 0) return Found{0, "a purchase of " + entries[i].product};
        gems += GemsOf(entries[i].product);
    }
    const int granted = engine.prefs.GetInt(fizz::PrefKeys::kPurchasesGranted);
    if (granted != found.generation)
        found.fault = std::to_string(found.generation) + " purchases recorded, " + std::to_string(granted) + " granted";
    else if (fizz::InitScript::Gems != gems)
        found.fault = std::to_string(fizz::InitScript::Gems) + " gems after " + std::to_string(found.generation) +
                      " purchases, not " + std::to_string(gems) +
                      (fizz::InitScript::Gems > gems ? " (granted twice)" : " (a grant lost)");
    return found;
}

// When the kill came between a purchase's line and its grant, cuts that line short half the
// time: the purchase then never happened, and the next one takes its number.
bool CutTheUngrantedLine(const fs::path& dir, std::mt19937& rng) {
    const fs::path file = dir / fizz::PurchaseRecord::kFileName;
    const std::string bytes = FileBytes(file);
    if (bytes.size() < 2 || bytes.back() != '\n') return false;
    const std::size_t start = bytes.find_last_of('\n', bytes.size() - 2) + 1;  // npos + 1 == 0
    fern::PlayerPrefs prefs;
    if (!prefs.Open(dir, nullptr).ok()) return false;
    const auto line = nlohmann::json::parse(bytes.substr(start), nullptr, false);
    if (!line.is_object() || line.value("purchase", 0) <= prefs.GetInt(fizz::PrefKeys::kPurchasesGranted)) return false;
    if (std::uniform_int_distribution<int>(0, 1)(rng) == 0) return false;
    // At least its closing brace goes: a line that lost only its line break is a whole purchase.
    const std::size_t lineLength = bytes.size() - start;
    const std::size_t keep = std::uniform_int_distribution<std::size_t>(1, lineLength - 2)(rng);
    fs::resize_file(file, start + keep);
    return true;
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
    {"purchase record", BuyForever, StartAndCount, true, 100, CutTheUngrantedLine},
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

// Reads one acknowledgement, waiting until `deadline` at most; false when none came.
bool ReadOneAck(int fd, std::int64_t& ack, std::chrono::steady_clock::time_point deadline) {
    char buffer[sizeof ack];
    std::size_t got = 0;
    while (got < sizeof buffer) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    std::memcpy(&ack, buffer, sizeof ack);
    return true;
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
    std::uniform_int_distribution<int> delayUs(0, subject.killWithinMs * 1000);
    std::int64_t acknowledged = 0, inFlightHits = 0, tears = 0;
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
        std::int64_t last = acknowledged;
        if (subject.slowStart) {
            const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            ASSERT_TRUE(ReadOneAck(fds[0], last, started)) << "the child did not start";
            ASSERT_EQ(last, acknowledged) << "the child started from another generation";
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(delayUs(rng));
        last = ReadAcks(fds[0], last, &deadline);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself (status " << status << ")";
        last = ReadAcks(fds[0], last, nullptr);
        ::close(fds[0]);

        const bool torn = subject.tear && subject.tear(dir, rng);
        tears += torn;
        const Found found = subject.open(dir);
        ASSERT_EQ(found.fault, "") << "after generation " << last << (torn ? ", the one in flight cut short" : "");
        if (torn) {
            ASSERT_EQ(found.generation, last) << "the generation cut short counted, last acknowledged " << last;
        } else {
            ASSERT_TRUE(found.generation == last || found.generation == last + 1)
                << "found generation " << found.generation << ", last acknowledged " << last;
        }
        inFlightHits += found.generation == last + 1;
        acknowledged = found.generation;
    }
    fs::remove_all(dir);
    RecordProperty("generations", static_cast<int>(acknowledged));
    std::printf("%s: %d trials, %lld generations saved, the in-flight one found after %lld kills", subject.name,
                gTrials, static_cast<long long>(acknowledged), static_cast<long long>(inFlightHits));
    if (subject.tear) std::printf(", cut short after %lld", static_cast<long long>(tears));
    std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(EveryFile, CrashTrials,
                         ::testing::Values(&kSubjects[0], &kSubjects[1]),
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
