#pragma once
// The command line of the plumbrix program. Every option is one row of a table (name,
// argument, help line, how it is applied), so a new option is one new row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

struct Options {
    bool headless = false;
    std::string assets;    ///< asset root; defaults to the pack built with the program
    std::string settings;  ///< settings folder; defaults under the user's config folder
    std::optional<uint64_t> seed;
    std::string script;  ///< "" none, "-" standard input
    std::string trace;   ///< "" none, "-" standard output
    std::optional<double> seconds;
    bool log = false;
    bool autoplay = false;           ///< the game plays itself, chain after chain
    std::optional<int> patient;      ///< 1 or 2 for the autoplay; none: both in turn
    std::optional<uint64_t> monkey;  ///< random input events to send, checking every frame
    std::string record;              ///< "" none, "-" standard output: the input as a script
    std::string gallery;             ///< "" none: folder for the autoplay's screen pictures
    std::string checkAssets;         ///< "" none: a pack to check instead of playing
    // Measuring frames: headless drawing, and a line a frame of what it cost.
    bool draw = false;           ///< headless: every frame drawn into an offscreen surface
    std::string frameTimes;      ///< "" none, "-" standard output: a line a frame
    bool coveredPixels = false;  ///< with frameTimes: a fifth field, the pixels drawn over
    bool help = false;
    bool version = false;
};

/// What the defaults come from, so parsing does not read the process environment itself.
struct OptionDefaults {
    std::string assets;
    std::string xdgConfigHome;
    std::string home;
};
OptionDefaults defaultsFromEnvironment();

enum class ParseOutcome { Run, Help, Version, UsageError };
struct ParsedOptions {
    ParseOutcome outcome = ParseOutcome::Run;
    Options options;
    std::string error;  ///< for UsageError: what was wrong, one line
};

/// `args` without the program name. Accepts "--name value" and "--name=value".
ParsedOptions parseOptions(const std::vector<std::string>& args, const OptionDefaults& defaults);

/// The usage text: a synopsis, then one line per option.
std::string usageText();
std::string versionText();

}  // namespace desktop
