// fernfizz: the game in a window (or offscreen for --screenshot).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "app/fernfizz/Options.h"
#include "app/fernfizz/Start.h"
#include "app/fernfizz/Watch.h"
#include "app/sim/Recording.h"
#include "game/board/DevelopmentLevel.h"
#include "engine/sdl/Sdl.h"

namespace {

using Clock = std::chrono::steady_clock;
using fizz::app::Options;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Work time of frames (drawing included, waiting for the display excluded), for --verbose.
class FrameTimes {
public:
    void Add(double seconds) { samples_.push_back(seconds); }
    std::size_t count() const { return samples_.size(); }
    void Clear() { samples_.clear(); }
    // Sorts a copy, which leaves the samples in the order they were taken; the longest time is
    // then the last element.
    std::string Summary() const {
        if (samples_.empty()) return "no frames";
        std::vector<double> s = samples_;
        std::sort(s.begin(), s.end());
        double sum = 0;
        for (double v : s)
            sum += v;
        // Picks the sample at the rounded-down index q * n, held to the last one: with 250 samples
        // p50 is index 125 and p99 is index 247.
        auto at = [&](double q) {
            return s[std::min(s.size() - 1, static_cast<std::size_t>(q * static_cast<double>(s.size())))];
        };
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "frame work avg %.2f ms, p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu frames)",
                      1e3 * sum / static_cast<double>(s.size()), 1e3 * at(0.5), 1e3 * at(0.99),
                      1e3 * s.back(), s.size());
        return buf;
    }

private:
    std::vector<double> samples_;
};

fern::SdlOptions PlatformOptions(const Options& o) {
    fern::SdlOptions p;
    p.width = o.width;
    p.height = o.height;
    p.fullscreen = o.fullscreen;
    p.software = o.software;
    p.muted = o.mute;
    // A screenshot needs no display and no sound; its size is exactly the one asked for.
    p.headless = !o.screenshot.empty();
    p.audio = o.screenshot.empty() && !o.mute;
    // Offscreen without an end nobody would see the game, and it would never stop.
    p.requireDisplay = o.screenshot.empty() && o.frames == 0;
    // A size the player asked for is kept; only the default one may be made smaller to fit the
    // display.
    p.shrinkToDisplay = !o.windowGiven;
    p.scaleToRenderingResolution = true;
    return p;
}

// Runs one frame; returns its work time (presenting excluded).
double RunFrame(fern::Engine& engine, fern::SdlPlatform& platform, double dt,
                fizz::sim::Recorder* recorder = nullptr) {
    // Events are handled before the timer starts, so they do not count as work.
    platform.PollEvents();
    const auto start = Clock::now();
    engine.Frame(dt);
    if (recorder) recorder->AfterFrame();
    // Presenting can include the wait for the display: a frame of 16.7 ms with 12 ms of presenting
    // counts as 4.7 ms of work.
    return Seconds(Clock::now() - start) - platform.renderer().stats().presentSeconds;
}

// The game written down as it is played: to --record's file, else to the data folder's
// recordings/, which keeps the last three games.
std::unique_ptr<fizz::sim::Recorder> StartRecording(fern::Engine& engine, const Options& o, bool stored,
                                                    std::uint64_t seed) {
    // Null means that nothing is recorded, and RunFrame accepts it. Development levels, the
    // showcase and screenshots are left out.
    if (o.level > 0 || o.showcase || !o.screenshot.empty()) return nullptr;
    std::filesystem::path file = o.record;
    if (file.empty()) {
        // With the store in memory only, the data folder could not be used, so no recording is
        // tried there. A file named with --record does not depend on this.
        if (!stored) return nullptr;
        std::string stamp = engine.clock.Now().ToLocalText();
        // Spaces and colons are replaced to make the time fit for a file name: 12:30:05 becomes
        // 12-30-05.
        std::replace(stamp.begin(), stamp.end(), ' ', '_');
        std::replace(stamp.begin(), stamp.end(), ':', '-');
        file = fizz::sim::NextRecordingPath(fizz::app::DataDir(o) / "recordings", stamp);
    }
    auto created = fizz::sim::RecordingFile::Create(file, fizz::sim::Recorder::StartOf(engine, seed));
    if (!created.ok()) {
        // A file that cannot be created costs only the recording; the game goes on with a null
        // recorder.
        std::fprintf(stderr, "fernfizz: %s; the game is not recorded\n", created.error().message.c_str());
        return nullptr;
    }
    if (o.verbose) engine.log.Info("recording to " + file.string());
    return std::make_unique<fizz::sim::Recorder>(engine, std::move(*created));
}

int RunWatch(const Options& o) {
    fizz::app::WatchOptions w;
    w.window = PlatformOptions(o);
    // Overrides PlatformOptions, which would ask for sound unless muted or taking a screenshot.
    w.window.audio = false;
    w.unpaced = !o.screenshot.empty();
    w.screenshot = o.screenshot;
    bool printed = false;
    // Prints while the window is still open, and flushes because the window may stay open for long
    // afterwards. The printed flag keeps the same text from being written again below.
    w.ended = [&printed](const std::string& end) {
        std::fputs(end.c_str(), stdout);
        std::fflush(stdout);
        printed = true;
    };
    const fizz::app::WatchOutcome out = fizz::app::Watch(o.watch, w);
    if (out.exitCode != 0) {
        std::fprintf(stderr, "fernfizz: %s\n", out.error.c_str());
        return out.exitCode;
    }
    // A watch the viewer ended early prints no end state but still exits with 0.
    if (!printed && !out.endedEarly) std::fputs(out.output.c_str(), stdout);
    return 0;
}

// Takes the current time as the end of the first frame, so it has to be called directly after that
// frame.
void ReportStart(const fern::SdlPlatform& platform, Clock::time_point start, Clock::time_point opened,
                 Clock::time_point loaded) {
    std::fprintf(stderr,
                 "fernfizz: first frame drawn %.1f ms after start (window and renderer %.1f ms, scene %.1f "
                 "ms); renderer %s%s%s\n",
                 1e3 * Seconds(Clock::now() - start), 1e3 * Seconds(opened - start),
                 1e3 * Seconds(loaded - opened), platform.rendererName().c_str(),
                 platform.vsync() ? ", vsync" : "", platform.headless() ? ", offscreen" : "");
}

// Steps the game by a fixed 1/60 s whatever the real time, so the default 30 frames are half a
// second of play. The first frame is reported by itself and kept out of the summary, which then
// covers 29. If the game asks to quit, the loop stops early and the last frame is still saved.
int RunScreenshot(fern::Engine& engine, fern::SdlPlatform& platform, const Options& o,
                  Clock::time_point start, Clock::time_point opened, Clock::time_point loaded) {
    FrameTimes times;
    for (int i = 0; i < o.frames && !engine.quitRequested; ++i) {
        const double work = RunFrame(engine, platform, 1.0 / 60.0);
        if (i == 0 && o.verbose) {
            ReportStart(platform, start, opened, loaded);
            std::fprintf(stderr, "fernfizz: first frame %.2f ms (%d sprites rasterised)\n", 1e3 * work,
                         platform.renderer().stats().rasterised);
        } else if (i > 0) {
            times.Add(work);
        }
    }
    if (o.verbose) std::fprintf(stderr, "fernfizz: after the first: %s\n", times.Summary().c_str());
    auto saved = platform.SavePng(o.screenshot);
    if (!saved.ok()) {
        std::fprintf(stderr, "fernfizz: %s\n", saved.error().message.c_str());
        return 1;
    }
    return 0;
}

// Steps the game by real elapsed time until it asks to quit or --frames is reached. Waiting is
// left to vsync as long as that holds the loop back, and to sleeping otherwise.
int RunWindow(fern::Engine& engine, fern::SdlPlatform& platform, const Options& o, Clock::time_point start,
              Clock::time_point opened, Clock::time_point loaded, fizz::sim::Recorder* recorder) {
    // The rate the game asked for at start-up (60 frames per second).
    const double periodSeconds = 1.0 / std::max(engine.graphics.targetFrameRate, 1);
    // The rate is held to at least 1 above, so a target of 0 cannot divide by zero; a target of 60
    // gives a period of about 16.7 ms.
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(periodSeconds));
    // Without vsync, or where it does not hold the loop back (no display refresh, a fast
    // monitor), the loop sleeps to 60 frames per second.
    bool pace = !platform.vsync();
    FrameTimes times;
    auto last = Clock::now();
    auto next = last;
    auto reportFrom = last;
    int frames = 0, reportFrames = 0;
    while (!engine.quitRequested) {
        const auto now = Clock::now();
        // Measured from the start of one pass to the start of the next, sleep included, so the
        // game keeps real time. The first step is close to 0.
        const double dt = Seconds(now - last);
        last = now;
        times.Add(RunFrame(engine, platform, dt, recorder));
        ++frames;
        ++reportFrames;
        if (frames == 1) {
            if (o.verbose) ReportStart(platform, start, opened, loaded);
            // The counters restart after the first frame, so its loading cost spoils neither the
            // averages nor the vsync test below.
            reportFrom = Clock::now();
            reportFrames = 0;
            times.Clear();
        }
        // Vsync is trusted once 60 frames have taken about a second; a loop running faster
        // (no refresh to wait for, or a fast monitor) is paced by sleeping instead.
        if (!pace && frames == 61 && Seconds(Clock::now() - reportFrom) < 0.98) {
            pace = true;
            engine.log.Info("vsync does not hold the frames to 60 per second here: sleeping between frames");
        }
        if (o.verbose && Seconds(Clock::now() - reportFrom) >= 5.0) {
            // Divides by the time actually passed and not by a flat 5 s, since a report can only
            // come at the end of a frame.
            const double span = Seconds(Clock::now() - reportFrom);
            const auto& st = platform.renderer().stats();
            std::fprintf(stderr,
                         "fernfizz: %.1f fps; %s; %d commands, %d sprite and %d text textures (%.1f MB)\n",
                         reportFrames / span, times.Summary().c_str(), st.commands, st.spriteTextures,
                         st.textTextures, static_cast<double>(st.textureBytes) / (1 << 20));
            reportFrom = Clock::now();
            reportFrames = 0;
            times.Clear();
        }
        // Checked after the frame and before the sleep, so exactly N frames run unless the game
        // quits first, and the last one is not followed by a wait.
        if (o.frames > 0 && frames >= o.frames) break;
        // A minimised window is paced by sleeping even with vsync, as presenting may not hold the
        // loop back then.
        if (pace || platform.input().minimised()) {
            next += period;
            const auto after = Clock::now();
            // This also covers the moment sleeping takes over: next still stands near the start of
            // the loop, far behind, and is brought up to now.
            if (next < after - period) next = after;  // fell behind: do not rush to catch up
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

// Returns the exit status. The engine is declared before the platform and the recorder, so it is
// destroyed after both, and each of them works on it.
int Run(const Options& o, Clock::time_point start) {
    const bool screenshot = !o.screenshot.empty();
    // Screenshots fall back to a fixed seed, so repeated runs start from the same random sequence;
    // other runs take theirs from the clock.
    const std::uint64_t seed = o.seed.value_or(
        screenshot ? 1
                   : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    fern::Engine engine({.seed = seed, .echoLog = o.verbose});
    // The level is read before anything else is opened, so its problem is the first line.
    if (o.level > 0) {
        if (std::string missing = fizz::NoSuchLevel(fizz::LevelNumbers(engine.resources), o.level);
            !missing.empty()) {
            std::fprintf(stderr, "fernfizz: --level %d: %s\n", o.level, missing.c_str());
            // A level number that does not exist is a bad option, status 2; a level that exists
            // but fails its check is a failed start, status 1.
            return 2;
        }
        if (auto checked = fizz::CheckLevelForDevelopment(engine.resources, o.level); !checked.ok()) {
            std::fprintf(stderr, "fernfizz: %s\n", checked.error().message.c_str());
            return 1;
        }
    }
    if (o.verbose) engine.log.Info("seed " + std::to_string(seed));
    const auto prefsOpened = fizz::app::OpenPrefs(engine, o);
    const std::string& storeNotice = prefsOpened.notice;
    const bool stored = prefsOpened.stored;
    auto platform = fern::SdlPlatform::Open(engine, PlatformOptions(o));
    if (!platform.ok()) {
        // The hint depends on the wording of the platform's message: if "no display" changes
        // there, only the plain error below is printed.
        if (PlatformOptions(o).requireDisplay && platform.error().message.starts_with("no display"))
            std::fprintf(stderr,
                         "fernfizz: %s: there is nowhere to show the game; use --screenshot FILE to draw it "
                         "offscreen, or --frames N to run N frames offscreen\n",
                         platform.error().message.c_str());
        else
            std::fprintf(stderr, "fernfizz: %s\n", platform.error().message.c_str());
        return 1;
    }
    const auto opened = Clock::now();
    if (!screenshot) {
        // Reminders go to the desktop while the player is away from the window.
        const fern::SdlInput* input = &(*platform)->input();
        auto notes = std::make_unique<fern::DesktopNotifications>(
            engine.log, engine.clock, [input] { return input->minimised() || !input->focused(); });
        // Ownership moves to the engine's services on the next line, so the hook keeps a plain
        // pointer. It holds only while that service is not replaced.
        fern::DesktopNotifications* shown = notes.get();
        engine.services.notifications = std::move(notes);
        engine.frameStartHooks.push_back([shown] { shown->Poll(); });
    }
    fizz::app::RegisterTypes(engine);
    // The store as the game finds it, before its start-up writes anything.
    auto recorder = StartRecording(engine, o, stored, seed);
    auto started = fizz::app::StartGame(engine, o);
    if (!started.ok()) {
        std::fprintf(stderr, "fernfizz: %s\n", fern::Escaped(started.error().message).c_str());
        return 1;
    }
    fizz::app::ShowStoreNotice(engine, storeNotice);
    const auto loaded = Clock::now();
    return screenshot ? RunScreenshot(engine, **platform, o, start, opened, loaded)
                      : RunWindow(engine, **platform, o, start, opened, loaded, recorder.get());
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before anything else, so the reported start-up time includes reading the options.
    const auto start = Clock::now();
    auto options = fizz::app::ParseOptions(argc, argv);
    if (!options.ok()) {
        std::fprintf(stderr, "fernfizz: %s (see fernfizz --help)\n", options.error().message.c_str());
        return 2;
    }
    // Reached only when the whole command line was valid, so --help next to a bad option gives the
    // error.
    if (options->help) {
        std::fputs(fizz::app::Usage().c_str(), stdout);
        return 0;
    }
    if (!options->watch.empty()) {
        ::setenv("TZ", "UTC", 1);  // as the replay reads the recorded clock
        ::tzset();
        // This path does not go through Run, so options read only there, such as --seed, have no
        // effect on a watch.
        return RunWatch(*options);
    }
    return Run(*options, start);
}
