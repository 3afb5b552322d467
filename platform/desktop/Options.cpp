/*
 * Turns a list of arguments into a filled Options, or into a one-line error. parseOptions puts in
 * the defaults, then looks each name up in the kOptions table, finds its value and lets the row's
 * function check and store it. Only when the list is used up does checkCombination look at the
 * options together, so a rule such as "--patient needs --autoplay" does not depend on the order
 * they came in. The usage text is built from the same table, so what is printed and what is
 * accepted share their names.
 */
#include "platform/desktop/Options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#ifndef PLUMBRIX_ASSET_DIR
// Used when the build defines no folder; being relative, it is looked up from the working
// directory.
#define PLUMBRIX_ASSET_DIR "assets"
#endif
#ifndef PLUMBRIX_VERSION
#define PLUMBRIX_VERSION "0.0.0"
#endif

namespace desktop {
namespace {

// Sets one option from its value (empty for flags); returns an error message or "".
using Apply = std::string (*)(Options&, std::string_view value);

// One option as both the parser and the help text see it. An empty `argument` is what makes it a
// flag: parseOptions then refuses a value and calls `apply` with an empty one.
struct OptionRow {
    std::string_view name;
    std::string_view argument;  ///< "" for a flag
    std::string_view help;
    Apply apply;
};

std::string setHeadless(Options& o, std::string_view) {
    o.headless = true;
    return {};
}

std::string setAssets(Options& o, std::string_view v) {
    // With an error_code, a path that is missing or cannot be looked at comes back as false; the
    // overload without one could throw.
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(v), ec))
        return "--assets: '" + std::string(v) + "' is not a folder";
    o.assets = v;
    return {};
}

std::string setSettings(Options& o, std::string_view v) {
    o.settings = v;
    return {};
}

// from_chars skips no blanks and takes no sign for an unsigned number, so " 5", "+5" and "-5"
// fail. Comparing `end` catches a good start with a bad tail: "12x" reads 12 and stops at the 'x'.
// A number of 2^64 or more fails through `ec`.
std::string setSeed(Options& o, std::string_view v) {
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size())
        return "--seed: '" + std::string(v) + "' is not a whole number from 0 to 2^64-1";
    o.seed = n;
    return {};
}

std::string setScript(Options& o, std::string_view v) {
    o.script = v;
    return {};
}

std::string setTrace(Options& o, std::string_view v) {
    o.trace = v;
    return {};
}

std::string setSeconds(Options& o, std::string_view v) {
    double s = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
    // from_chars reads "inf" and "nan" as numbers, so isfinite has to turn them away; 0 is let
    // through.
    if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(s) || s < 0)
        return "--seconds: '" + std::string(v) + "' is not a number of seconds (0 or more)";
    o.seconds = s;
    return {};
}

std::string setLog(Options& o, std::string_view) {
    o.log = true;
    return {};
}

std::string setAutoplay(Options& o, std::string_view) {
    o.autoplay = true;
    return {};
}

std::string setPatient(Options& o, std::string_view v) {
    if (v != "1" && v != "2") return "--patient: '" + std::string(v) + "' is not 1 or 2";
    o.patient = v == "1" ? 1 : 2;
    return {};
}

std::string setMonkey(Options& o, std::string_view v) {
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole-word check of setSeed, with 0 refused as well: a `monkey` that is set holds at
    // least 1.
    if (ec != std::errc() || end != v.data() + v.size() || n == 0)
        return "--monkey: '" + std::string(v) + "' is not a number of events (1 or more)";
    o.monkey = n;
    return {};
}

std::string setRecord(Options& o, std::string_view v) {
    o.record = v;
    return {};
}

std::string setGallery(Options& o, std::string_view v) {
    o.gallery = v;
    return {};
}

std::string setCheckAssets(Options& o, std::string_view v) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(v), ec))
        return "--check-assets: '" + std::string(v) + "' is not a folder";
    o.checkAssets = v;
    return {};
}

std::string setDraw(Options& o, std::string_view) {
    o.draw = true;
    return {};
}

std::string setFrameTimes(Options& o, std::string_view v) {
    o.frameTimes = v;
    return {};
}

std::string setCoveredPixels(Options& o, std::string_view) {
    o.coveredPixels = true;
    return {};
}

std::string setHelp(Options& o, std::string_view) {
    o.help = true;
    return {};
}

std::string setVersion(Options& o, std::string_view) {
    o.version = true;
    return {};
}

// usageText prints the rows in this order. A row with an argument has its function called only
// with a non-empty value, so the setters do not test for "".
constexpr std::array kOptions = {
    OptionRow{"--headless", "", "no window: fixed 1/60 s frames as fast as possible", setHeadless},
    OptionRow{"--assets", "DIR", "asset folder (default: the pack built with the program)",
              setAssets},
    OptionRow{"--settings", "DIR",
              "settings folder (default: $XDG_CONFIG_HOME/plumbrix, else ~/.config/plumbrix)",
              setSettings},
    OptionRow{"--seed", "N", "seed of the random source (default: from the clock)", setSeed},
    OptionRow{"--script", "FILE", "input commands, one a line ('-': standard input)", setScript},
    OptionRow{"--trace", "FILE", "what the game did, one JSON object a line ('-': standard output)",
              setTrace},
    OptionRow{"--seconds", "S", "stop after S seconds of game time", setSeconds},
    OptionRow{"--log", "", "the game's debug log lines to standard error", setLog},
    OptionRow{"--autoplay", "", "the game plays itself through every screen, again and again",
              setAutoplay},
    OptionRow{"--patient", "N", "1 or 2: the patient the autoplay picks (default: both in turn)",
              setPatient},
    OptionRow{"--monkey", "N",
              "N random touches, drags, back presses and pauses, checking the game every frame",
              setMonkey},
    OptionRow{"--record", "FILE", "write the session's input as a script ('-': standard output)",
              setRecord},
    OptionRow{"--gallery", "DIR",
              "with --autoplay: a picture of every screen into DIR, then stop (settings "
              "fresh, in memory)",
              setGallery},
    OptionRow{"--check-assets", "DIR",
              "check the art pack in DIR as the game reads it, print what is wrong, and exit",
              setCheckAssets},
    OptionRow{"--draw", "", "headless: draw every frame into an offscreen 640 x 960 surface",
              setDraw},
    OptionRow{"--frame-times", "FILE",
              "a line a frame: frame, screen, update ms, drawing ms ('-': standard output)",
              setFrameTimes},
    OptionRow{"--covered-pixels", "",
              "with --frame-times: two more fields, the target pixels the frame's quads cover "
              "and the pictures it uploads",
              setCoveredPixels},
    OptionRow{"--version", "", "print the version and exit", setVersion},
    OptionRow{"--help", "", "print this help and exit", setHelp},
};

const OptionRow* findOption(std::string_view name) {
    for (const OptionRow& row : kOptions)
        if (row.name == name) return &row;
    return nullptr;
}

// XDG_CONFIG_HOME "/cfg" gives "/cfg/plumbrix". With "cfg" or nothing there, HOME "/h" gives
// "/h/.config/plumbrix". With neither, the result is empty.
std::string defaultSettingsFolder(const OptionDefaults& d) {
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (!d.xdgConfigHome.empty() && d.xdgConfigHome.front() == '/')
        return d.xdgConfigHome + "/plumbrix";
    if (!d.home.empty()) return d.home + "/.config/plumbrix";
    return {};
}

// Starts from a fresh ParsedOptions, so options read before the error are dropped and only default
// values stand beside the message.
ParsedOptions usageError(std::string message) {
    ParsedOptions p;
    p.outcome = ParseOutcome::UsageError;
    p.error = std::move(message);
    return p;
}

// Frame lines are read by tools: they get standard output to themselves.
std::string checkFrameTimes(const Options& o) {
    if (o.coveredPixels && o.frameTimes.empty())
        return "--covered-pixels is a field of the frame times: add --frame-times FILE";
    if (o.frameTimes != "-") return {};
    if (o.trace == "-")
        return "--frame-times and --trace both want standard output: give one a file";
    if (o.record == "-")
        return "--frame-times and --record both want standard output: give one a file";
    return {};
}

// The first broken rule is the one reported. Optionals are tested for being present, not for their
// value: "--seconds 0" counts as given, both as a clash with --check-assets and as a stop for
// --headless.
std::string checkCombination(const Options& o) {
    if (!o.checkAssets.empty() &&
        (o.headless || !o.script.empty() || !o.trace.empty() || o.seconds || o.autoplay ||
         o.monkey || !o.record.empty() || !o.gallery.empty() || o.patient || o.draw ||
         !o.frameTimes.empty() || o.coveredPixels))
        return "--check-assets checks a pack and plays nothing: give it alone";
    if (!o.script.empty() && (o.autoplay || o.monkey))
        return "--script and --" + std::string(o.monkey ? "monkey" : "autoplay") +
               " both want the finger: use one";
    if (o.patient && !o.autoplay && !o.monkey)
        return "--patient picks the autoplay's patient: add --autoplay or --monkey N";
    if (!o.gallery.empty() && !o.autoplay)
        return "--gallery takes its pictures while the autoplay plays: add --autoplay";
    if (std::string error = checkFrameTimes(o); !error.empty()) return error;
    // Autoplay goes on again and again, so it does not count as a stop. --gallery does, and the
    // check above has already made sure that autoplay comes with it.
    if (o.headless && o.script.empty() && !o.seconds && !o.monkey && o.gallery.empty())
        return "--headless needs --script FILE, --seconds S, --monkey N or --gallery DIR to know "
               "when to stop";
    return {};
}

}  // namespace

// An unset variable and an empty one both become "", which defaultSettingsFolder takes as absent.
// The values must follow the member order of OptionDefaults.
OptionDefaults defaultsFromEnvironment() {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    return {PLUMBRIX_ASSET_DIR, env("XDG_CONFIG_HOME"), env("HOME")};
}

// The defaults go in first, so an option only has to overwrite its field, and a repeated one ends
// with the last value: "--seed 1 --seed 2" gives 2. The first error ends the parsing.
ParsedOptions parseOptions(const std::vector<std::string>& args, const OptionDefaults& defaults) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    o.assets = defaults.assets;
    o.settings = defaultSettingsFolder(defaults);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Cut at the first '=' only: "--script=a=b" is --script with the value "a=b". Without an
        // '=' the name is the whole argument, which is how inlineValue comes out false.
        std::string_view name = arg.substr(0, arg.find('='));
        const OptionRow* row = findOption(name);
        if (!row) return usageError("unknown option '" + std::string(arg) + "'");
        std::string_view value;
        bool inlineValue = name.size() < arg.size();
        if (row->argument.empty()) {
            if (inlineValue) return usageError(std::string(name) + " takes no value");
        } else if (inlineValue) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as it stands, even if it begins with dashes. Moving `i`
            // here keeps the loop from reading it again as an option.
            value = args[++i];
        } else {
            return usageError(std::string(name) + " needs a value " + std::string(row->argument));
        }
        if (!row->argument.empty() && value.empty())
            return usageError(std::string(name) + " needs a value " + std::string(row->argument));
        if (std::string error = row->apply(o, value); !error.empty()) return usageError(error);
        // Looked at after each option, so whichever of the two comes first decides and the rest is
        // not read: "--help --bogus" is Help, while "--bogus --help" is an error. The combination
        // rules are passed over too.
        if (o.help || o.version) {
            parsed.outcome = o.help ? ParseOutcome::Help : ParseOutcome::Version;
            return parsed;
        }
    }
    if (std::string error = checkCombination(o); !error.empty()) return usageError(error);
    return parsed;
}

std::string usageText() {
    std::string text = "usage: plumbrix [options]\n";
    for (const OptionRow& row : kOptions) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely on "literal" + string.
        std::string left = "  ";
        left += row.name;
        if (!row.argument.empty()) left.append(" ").append(row.argument);
        // The help begins at column 20, or two blanks after a longer left part. "  --seed N" has
        // 10 characters and is padded to 20; "  --check-assets DIR" has 20 and grows to 22. The
        // new size is larger than the old one, so nothing is cut off.
        left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
        text += left + std::string(row.help) + "\n";
    }
    return text;
}

std::string versionText() {
    return std::string("plumbrix ") + PLUMBRIX_VERSION + "\n";
}

}  // namespace desktop
