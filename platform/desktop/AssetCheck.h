#pragma once
// `plumbrix --check-assets DIR`: reads an art pack the way the game does (through the engine's
// own readers, without a window or a screen) and prints one line per problem, naming the file
// by its path in the pack, then a summary of what was checked by kind. The files come from
// the manifest built into the program (assets/PackManifest.h); the texts, frames and sizes the
// game relies on are the tables below.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace desktop {

enum class Severity { Error, Warning };

/// A text the game writes with a bitmap font: `count` texts, text(i) for i in [0, count).
/// Every character of every text must be in the font, and the widest must fit `room` points.
struct FontText {
    std::string_view font;
    std::string_view what;
    int count;
    std::string (*text)(int i);
    float room;
    std::string_view roomWhy;
};

inline std::string scoreText(int i) {
    // "Score: 00" stands until the first cell; then "Score: N", up to the 50 cells of the maze.
    return i == 0 ? std::string("Score: 00") : "Score: " + std::to_string(i - 1);
}
inline std::string countdownText(int seconds) {
    // The transplant's clock, "M:S" without padding, from 1:30 down to 0:0.
    return std::to_string(seconds / 60) + ":" + std::to_string(seconds % 60);
}

inline constexpr std::array<FontText, 2> kFontTexts{{
    {"minigame/timerfont.fnt", "the capsule maze's score", 52, scoreText, 116,
     "the score bar under it spans x 0-118 and the label starts at x 2"},
    {"hairtransplantscene/timerfont.fnt", "the hair transplant's countdown", 91, countdownText, 68,
     "the timer panel keeps x 38-106 for it, left of its clock"},
}};

/// A size the game's aims depend on: a picture (one %d over [first, last]) or, with `frames`,
/// every frame of the sheet `files` that the game names. Bounds of 0 are not checked.
struct SizeAim {
    std::string_view files;
    int first, last;
    bool frames;
    int minWidth, minHeight, maxWidth, maxHeight;
    Severity severity;
    std::string_view why;
};

inline constexpr std::string_view kWindowSized =
    "the game lays it out on the 640 x 960 window; at another size it leaves gaps or misplaces "
    "what the game sets on it";
inline constexpr std::string_view kTrayTool =
    "the tools stand 50-65 points apart on the tray: a wider one covers its neighbour and a "
    "touch takes the wrong tool";

// clang-format off
inline constexpr std::array<SizeAim, 27> kSizeAims{{
    {"minigame/life/p-%d.png", 1, 3, false, 0, 0, 85, 30, Severity::Error,
     "the capsule (this picture at x scale 0.7) must fit the 30-point tubes across and turn "
     "their corners (60 points)"},
    {"minigame/particle.png", 0, 0, false, 40, 40, 156, 156, Severity::Error,
     "the pipe mouths are this picture at scale 0.5: under 40 a capsule pushed to a tube's end "
     "misses the mouth there, over 156 the start point (322, 802) lies in a mouth of its tube"},
    {"minigame/lines.png", 0, 0, false, 640, 912, 640, 912, Severity::Warning,
     "the maze drawing lies over the tubes from (0, 0): at another size the tubes are not where "
     "it shows them"},
    {"main/bg.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning, kWindowSized},
    {"selection/bg.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning, kWindowSized},
    {"curescene/bg.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning, kWindowSized},
    {"curescene/character/%d.png", 1, 2, false, 640, 960, 640, 960, Severity::Warning,
     kWindowSized},
    {"germminigame/minigame/bg.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning,
     kWindowSized},
    {"haircutscene/chracter.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning,
     kWindowSized},
    {"haircutscene/chracter2.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning,
     kWindowSized},
    {"haircutscene/machine/machine.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning,
     kWindowSized},
    {"hairtransplantscene/bg.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning,
     kWindowSized},
    {"hairtransplantscene/skin.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning,
     kWindowSized},
    {"minigame/bg.png", 0, 0, false, 640, 960, 640, 960, Severity::Warning, kWindowSized},
    {"lastscene/bg%d.png", 1, 2, false, 640, 960, 640, 960, Severity::Warning, kWindowSized},
    {"curescene/tool/newtools/%d.png", 1, 2, false, 0, 0, 56, 0, Severity::Warning, kTrayTool},
    {"curescene/tool/newtools/picker2.png", 0, 0, false, 0, 0, 56, 0, Severity::Warning,
     kTrayTool},
    {"curescene/tool/newtools/tuzer%d.png", 1, 2, false, 0, 0, 56, 0, Severity::Warning,
     kTrayTool},
    {"curescene/tool/newtools/cutter.png", 0, 0, false, 0, 0, 56, 0, Severity::Warning,
     kTrayTool},
    {"curescene/injectionsheet.plist", 0, 0, true, 0, 0, 80, 0, Severity::Warning,
     "the injection stands on the tray at scale 0.7 with the other tools 50-65 points apart: "
     "a frame wider than 80 covers its neighbour"},
    {"hairchangescene/grid/%d.png", 1, 14, false, 0, 0, 122, 200, Severity::Warning,
     "the 14 style cards stand 30 apart in a 2112-wide, 200-high strip: wider ones overlap"},
    {"hairchangescene/grid2/%d.png", 1, 14, false, 0, 0, 122, 200, Severity::Warning,
     "the 14 style cards stand 30 apart in a 2112-wide, 200-high strip: wider ones overlap"},
    {"curescene/wound/%d.png", 1, 4, false, 20, 20, 0, 0, Severity::Warning,
     "the cutter's top centre must land in each small wound: smaller ones are hard to hit"},
    {"curescene/pus/%d.png", 1, 2, false, 20, 20, 0, 0, Severity::Warning,
     "the picker's point must land in a pus drop: smaller ones are hard to hit"},
    {"curescene/blister/%d.png", 1, 3, false, 30, 30, 0, 0, Severity::Warning,
     "the syringe's and the injection's 30 x 30 tips must land in each blister"},
    {"hairdotingscene/%d.png", 1, 4, false, 20, 20, 0, 0, Severity::Warning,
     "the injector's box must cover a dot's centre: smaller dots are hard to find"},
    {"bandigescene/bubble.png", 0, 0, false, 24, 24, 0, 0, Severity::Warning,
     "the shower must pass over each of 199 bubbles: smaller ones take long to wash away"},
}};
// clang-format on

/// Checks the pack in `dir`, writing its lines and summary to `out`. kExitOk (0) when the pack
/// is usable (warnings allowed), kExitFailure (1) when it is not.
int checkAssets(const std::string& dir, std::FILE* out);

}  // namespace desktop
