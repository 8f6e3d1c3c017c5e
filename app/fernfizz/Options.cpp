/*
 * Turns the command line into an Options value, or into the first error met. ParseOptions walks
 * the arguments once from left to right, splits off an inline =value, and sends window sizes and
 * numbers through small parsers that refuse a text they cannot use up to its end. Which options
 * may be combined is checked after the walk, so the order they were typed in does not matter
 * there. An option that was not given keeps its default (0, empty or unset), and both the checks
 * here and the start-up code read those defaults as "not given".
 */
#include "app/fernfizz/Options.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace fizz::app {

namespace {

// Succeeds only when from_chars used the whole text: "12" passes, while "12x", " 12" and "+12"
// fail, as does a number too large for T. On "12x" out is already 12 when false comes back, so
// callers must test the result and not out.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// Splits at the first 'x': 540x960 gives 540 and 960, and 540x960x2 fails because "960x2" is not a
// whole number. The Options are written only after both checks have passed.
fern::Result<void> ParseWindow(std::string_view v, Options& o) {
    const auto x = v.find('x');
    int w = 0, h = 0;
    // The npos test must come first: npos + 1 wraps to 0, so without it a plain "540" would be
    // read as both sides and accepted as 540x540.
    if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h))
        return fern::Error{"--window wants WIDTHxHEIGHT, e.g. 540x960 (got '" + std::string(v) + "')"};
    // Negative numbers parse well enough as int, so -540x960 gets this far and is refused by the
    // lower limit.
    if (w < 64 || h < 64 || w > 16384 || h > 16384)
        return fern::Error{"--window " + std::string(v) + ": each side must be 64 to 16384"};
    o.width = w;
    o.height = h;
    // Set even when the size equals the default, because main shrinks the window to the display
    // only when no size was asked for.
    o.windowGiven = true;
    return fern::Ok();
}

// Refuses 0 as well as negatives, since 0 in Options::level and Options::frames means the option
// was absent. It parses straight into out, so out may have changed when an error is returned;
// ParseOptions drops its Options in that case.
fern::Result<void> ParsePositive(std::string_view name, std::string_view v, int& out) {
    if (!ParseNumber(v, out) || out < 1)
        return fern::Error{std::string(name) + " wants a whole number of at least 1 (got '" +
                           fern::Escaped(v) + "')"};
    return fern::Ok();
}

// A day of frames at 60 per second: a longer run is a typing slip, not a plan.
constexpr int kMaxFrames = 60 * 60 * 60 * 24;

}  // namespace

// A value option given twice keeps the last value, and a flag can only be switched on. The views
// made here point into argv, and what is kept is copied into the strings and paths of Options.
fern::Result<Options> ParseOptions(int argc, const char* const* argv) {
    Options o;
    // With argc 0 there is no program name to skip, and starting at argv + 1 would put the
    // beginning past the end.
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        if (name.starts_with("--"))
            if (const auto eq = name.find('='); eq != std::string_view::npos) {
                // Cut at the first '=' only, so a value may hold more of them: --promo-url=a?b=c
                // gives the value a?b=c. The value is taken before name is shortened, because eq
                // counts from the start of the full argument.
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
        // Prefers the inline value and otherwise consumes the next argument by advancing the
        // loop's i, so it must be called at most once for an option. The next argument is taken as
        // it is, even when it starts with dashes.
        auto value = [&]() -> fern::Result<std::string_view> {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) return fern::Error{std::string(name) + " needs a value"};
            return args[++i];
        };
        // Refuses --mute=1 and the like. The callers set their field regardless, which has no
        // effect because the error is returned at the end of the same pass.
        auto flag = [&]() -> fern::Result<void> {
            if (inlineValue) return fern::Error{std::string(name) + " takes no value"};
            return fern::Ok();
        };
        fern::Result<void> r = fern::Ok();
        if (name == "--help" || name == "-h") {
            r = flag();
            o.help = true;
        } else if (name == "--fullscreen") {
            r = flag();
            o.fullscreen = true;
        } else if (name == "--showcase") {
            r = flag();
            o.showcase = true;
        } else if (name == "--mute") {
            r = flag();
            o.mute = true;
        } else if (name == "--store-fails") {
            r = flag();
            o.storeFails = true;
        } else if (name == "--software") {
            r = flag();
            o.software = true;
        } else if (name == "--verbose") {
            r = flag();
            o.verbose = true;
        } else if (name == "--no-ads") {
            r = flag();
            o.noAds = true;
        } else if (name == "--window" || name == "--seed" || name == "--data-dir" || name == "--level" ||
                   name == "--pieces" || name == "--screenshot" || name == "--frames" || name == "--settings-url" ||
                   name == "--promo-url" || name == "--record" || name == "--watch") {
            auto v = value();
            if (!v.ok()) return v.error();
            const std::string_view text = *v;
            if (name == "--window") {
                r = ParseWindow(text, o);
            } else if (name == "--seed") {
                // Parsing as unsigned makes from_chars refuse a minus sign, so "-1" is an error
                // and not a huge seed. A seed of 0 counts as given, since Options::seed is an
                // optional.
                std::uint64_t seed = 0;
                if (!ParseNumber(text, seed))
                    r = fern::Error{"--seed wants a whole number of 0 or more (got '" + std::string(text) +
                                    "')"};
                o.seed = seed;
            } else if (name == "--level") {
                r = ParsePositive(name, text, o.level);
            } else if (name == "--frames") {
                r = ParsePositive(name, text, o.frames);
                // Tested only after a successful parse, so that the parser's own message is not
                // replaced. The limit works out at 5184000 frames.
                if (r.ok() && o.frames > kMaxFrames)
                    r = fern::Error{"--frames " + std::string(text) + " is more than a day of frames (" +
                                    std::to_string(kMaxFrames) + ")"};
            } else if (text.empty()) {
                // An empty path or address in Options means "not given", so --data-dir= would
                // otherwise be ignored silently. The branches above need no such test because
                // their parsers refuse an empty text.
                r = fern::Error{std::string(name) + " needs a non-empty value"};
            } else if (name == "--data-dir") {
                o.dataDir = std::string(text);
            } else if (name == "--pieces") {
                o.pieces = std::string(text);
            } else if (name == "--settings-url") {
                o.settingsUrl = std::string(text);
            } else if (name == "--promo-url") {
                o.promoUrl = std::string(text);
            } else if (name == "--record") {
                o.record = std::string(text);
            } else if (name == "--watch") {
                o.watch = std::string(text);
            } else {
                // Only --screenshot is left here. A new name added to the outer condition needs
                // its own branch above, or its value would end up in this field.
                o.screenshot = std::string(text);
            }
        } else {
            // Quotes the argument as typed, including any =value that was cut from name.
            r = fern::Error{"unknown option '" + std::string(args[i]) + "'"};
        }
        if (!r.ok()) return r.error();
    }
    // ParsePositive never lets a 0 through, so a level of 0 here means that --level was not given.
    if (!o.pieces.empty() && o.level == 0)
        return fern::Error{"--pieces needs --level N: the pieces are placed on the level it opens"};
    if (!o.record.empty() && (o.level > 0 || o.showcase || !o.watch.empty() || !o.screenshot.empty()))
        return fern::Error{"--record records a game played as a player starts it (not with --level, --showcase, "
                           "--watch or --screenshot)"};
    if (!o.watch.empty() && (o.level > 0 || o.showcase))
        return fern::Error{"--watch plays its file's own start (not with --level or --showcase)"};
    // Filled in after the walk, so an explicit --frames wins on either side of --screenshot.
    if (!o.screenshot.empty() && o.frames == 0) o.frames = 30;
    return o;
}

// The defaults quoted in this text (540x960, 30 frames) are typed by hand and have to be changed
// together with Options and ParseOptions.
std::string Usage() {
    return R"(Usage: fernfizz [options]

Fern Fizz: draw a chain through three or more pieces of one colour to clear them.

Options:
  --window WxH        window size in points (default 540x960)
  --fullscreen        fill the screen
  --seed N            seed of the game's random source (default: from the clock)
  --data-dir DIR      where the player's progress is kept
                      (default $XDG_DATA_HOME/fernfizz or ~/.local/share/fernfizz)
  --level N           open level N's pre-play popup straight away (development)
  --pieces FILE       the first pieces of the level opened with --level (development)
  --promo-url URL     address of the cross-promotion catalogue (games.json) whose games
                      the map's widget shows (default $FERNFIZZ_PROMO_URL; none: no download)
  --showcase          show the art showcase instead of the game
  --mute              no sound or music (the sound device is not opened)
  --screenshot FILE   render --frames frames (default 30) at a fixed 1/60 s step with no
                      display needed, save the last one as a PNG and exit
  --frames N          stop after N frames (with --screenshot: how many to render); without
                      a display the game runs offscreen only with --screenshot or --frames
  --store-fails       the in-app store declines every purchase (to try the failure path)
  --record FILE       write the game as it is played to FILE, a scenario that
                      fernfizz-sim replay and --watch play again (every game is also kept
                      in the data folder's recordings/, the last three of them)
  --watch FILE        play a scenario, a recording or one line of fernfizz-sim play output
                      in the window: Space pauses, Right plays one move, + and - change the
                      speed, Escape ends; prints the end state as fernfizz-sim replay does
                      (with --screenshot: offscreen at full speed, the last frame saved)
  --software          use the software renderer even when a GPU one works
  --verbose           log to stderr; report start-up time, frame rate and frame times
  --no-ads            no video is ever ready (every video button stays hidden)
  --settings-url URL  where the settings file is downloaded from at start (default: the
                      FERNFIZZ_SETTINGS_URL environment variable; none: nothing is downloaded)
  --help              this text

Exit status: 0 done, 1 the game could not start, 2 a bad option.
)";
}

}  // namespace fizz::app
