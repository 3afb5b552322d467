#pragma once
// The hair dots station as data: its pieces, the jab areas around the four dots and the
// timings of the jabs, the dots' fade and the injector's exit.
#include <array>
#include <cstdint>

#include "engine/base/Geometry.h"

namespace plumbrix::hairdots {

/// y given as `halfOwnHeight` stands on the bottom edge; otherwise positions are fractions of
/// the window.
struct Piece {
    const char* image;
    eng::Vec2 at;
    int z;
    bool halfOwnHeight = false;
};

inline constexpr Piece kBackground{"curescene/bg.png", {0.5f, 0.5f}, 0};
inline constexpr Piece kTable{"curescene/tool/tabel.png", {0.5f, 0}, 0, true};
inline constexpr Piece kTray{"curescene/tool/tray.png", {0.5f, 0}, 0, true};
inline constexpr Piece kTableInjector{"hairdotingscene/injetor-tabel.png", {0.5f, 0.070417f}, 2};
inline constexpr Piece kInjector{"hairdotingscene/injetor.png", {0.5f, 0.070417f}, 2};
/// The needle's tip, the injector's bottom-right corner, sits on its position.
inline constexpr eng::Vec2 kInjectorAnchor{1, 0};
inline constexpr Piece kHandHint{"curescene/hand.png", {0.421875f, 0.808333f}, 0};
inline constexpr Piece kNextButton{"curescene/tool/1.png", {0.50312f, 0.789583f}, 0};

/// Where the jabs around a dot land: fractions of the window, x from-to, y from-to.
struct JabArea {
    int spot;
    float x0, x1;
    float y0, y1;
};
inline constexpr std::array<JabArea, 4> kJabAreas{{
    {0, 0.35f, 0.45f, 0.8f, 0.85f},
    {1, 0.5f, 0.6f, 0.78f, 0.83f},
    {2, 0.55f, 0.65f, 0.7f, 0.75f},
    {3, 0.35f, 0.45f, 0.7f, 0.78f},
}};
static_assert([] {
    for (std::size_t i = 0; i < kJabAreas.size(); ++i)
        if (kJabAreas[i].spot != int(i)) return false;
    return true;
}());
inline constexpr int kLastSpot = int(kJabAreas.size()) - 1;

/// Seconds, points and counts of the flow.
struct Timings {
    int jabs = 9;          ///< per spot
    float jabDown = 0.1f;  ///< move to the jab point
    float jabUp = 0.1f;    ///< move back up by `lift`
    eng::Vec2 lift{0, 50};
    float dotDelay = 2;  ///< after the injector arrives
    float dotFade = 2;
    float leave = 1;    ///< the injector's exit to the left
    float spin = 0.3f;  ///< one turn during the exit
    int spins = 3;
};
inline constexpr Timings kTimes{};

inline constexpr const char* kClick = "sounds/btnclick.wav";
inline constexpr const char* kStitch = "sounds/stitch.wav";

}  // namespace plumbrix::hairdots
