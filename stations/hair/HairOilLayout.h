#pragma once
// The hair oil station as data: its pieces, the bottle's flight and the drop, the rubbing,
// the steam and the tablet's way to the mouth.
#include <array>
#include <cstdint>

#include "engine/base/Geometry.h"

namespace plumbrix::oil {

/// Where a piece's y comes from: a fraction of the window, half the piece's own height (it
/// stands on the bottom edge) or its whole own height.
enum class Y { OfWindow, HalfOwnHeight, OwnHeight };

struct Piece {
    const char* image;
    eng::Vec2 at;  ///< of the window (y only where `y` says so)
    int z;
    Y y = Y::OfWindow;
};

// clang-format off
inline constexpr Piece kBackground{"curescene/bg.png",        {0.5f, 0.5f}, 0};
inline constexpr Piece kTable{"curescene/tool/tabel.png",     {0.5f, 0},    0, Y::HalfOwnHeight};
inline constexpr Piece kTray{"curescene/tool/tray.png",       {0.5f, 0},    0, Y::HalfOwnHeight};
inline constexpr Piece kBottle{"oilscene/bottle.png",         {0.5f, 0},    0, Y::HalfOwnHeight};
inline constexpr Piece kTablet{"oilscene/tablate.png",        {0.5f, 0},    0, Y::OwnHeight};
// clang-format on

/// The bottle's one trip: up over the head, tilt, the drop, tilt back; then it spins away.
struct Flight {
    eng::Vec2 to{0.667188f, 0.857813f};
    float fly = 1.0f;
    float tilt = -30;
    float tiltTime = 1.0f;
    float leaveTime = 1.0f;
    float spin = 0.3f;  ///< one turn of 360 degrees
    int spins = 3;
};
inline constexpr Flight kFlight{};

struct Drop {
    const char* image = "oilscene/drop.png";
    eng::Vec2 at{0.614062f, 0.899583f};
    int z = 0;
    eng::Vec2 fall{0, -0.1f};  ///< of the window
    float fallTime = 1.0f;
};
inline constexpr Drop kDrop{};

/// Each move takes this much off a drop and puts it on each oil patch: 85 moves soak it.
inline constexpr int kRubStep = 3;
inline constexpr uint8_t kOpaque = 255;
/// A tablet taken on its way: no second move starts it again.
inline constexpr uint8_t kTabletTaken = 250;

/// The oiled patches fade out while the new hair fades in; the steam rises meanwhile.
inline constexpr float kSoakFade = 3.0f;
inline constexpr float kSteamTime = 3.0f;

struct Steam {
    const char* description = "oilscene/steam.plist";
    int z = 3;
    std::array<eng::Vec2, 3> at{{{0.5f, 0.715625f}, {0.3f, 0.715625f}, {0.71f, 0.715625f}}};
};
inline constexpr Steam kSteam{};

/// The tablet's way to the mouth, shrinking as it goes.
struct ToMouth {
    eng::Vec2 to{0.5f, 0.38f};
    float time = 1.0f;
    float scale = 0.25f;
};
inline constexpr ToMouth kToMouth{};

inline constexpr float kAdDelay = 0.2f;
inline constexpr const char* kAdPlacement = "mid";

// ---- sounds ----
inline constexpr const char* kClick = "sounds/btnclick.wav";
inline constexpr const char* kDropSound = "sounds/dropsound.mp3";

}  // namespace plumbrix::oil
