#pragma once
// The hair oil station as data: its pieces, the bottle's flight and the drop, the rubbing,
// the steam and the tablet's way to the mouth.
#include <array>
#include <cstdint>

#include "app/PieceTable.h"
#include "app/Room.h"
#include "engine/base/Geometry.h"

namespace plumbrix::oil {

/// The station's pieces, in building order.
enum class Part { Background, Figure, Table, Tray, Bottle, Tablet, Count };

using pieces::Place;
using pieces::Source;
// clang-format off
inline constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    room::background(Part::Background),
    room::figure(Part::Figure),
    room::table(Part::Table),
    room::tray(Part::Tray),
    {.id = Part::Bottle, .image = "oilscene/bottle.png", .place = Place::OnFloor,
     .at = {0.5f, 0}, .look = {.pulses = true}},
    // Shown once the oil is rubbed in; its foot one own height up.
    {.id = Part::Tablet, .image = "oilscene/tablate.png", .place = Place::AboveFloor,
     .at = {0.5f, 1}, .look = {.visible = false, .pulses = true}},
}};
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

/// The oil drop the bottle lets fall, and its fall.
inline constexpr pieces::Piece kDrop{.image = "oilscene/drop.png", .at = {0.614062f, 0.899583f}};
struct Fall {
    eng::Vec2 by{0, -0.1f};  ///< of the window
    float time = 1.0f;
};
inline constexpr Fall kDropFall{};

/// Each move takes this much off a drop and puts it on each oil patch: 85 moves soak it.
inline constexpr int kRubStep = 3;
inline constexpr uint8_t kOpaque = 255;
/// A tablet taken on its way: no second move starts it again.
inline constexpr uint8_t kTabletTaken = 250;

/// The oiled patches fade out while the new hair fades in; the steam rises meanwhile.
inline constexpr float kSoakFade = 3.0f;
inline constexpr float kSteamTime = 3.0f;

/// Three emitters over the head, made stopped.
inline constexpr pieces::Piece kSteam{
    .source = Source::Particles, .image = "oilscene/steam.plist", .z = 3};
inline constexpr std::array<eng::Vec2, 3> kSteamAt{
    {{0.5f, 0.715625f}, {0.3f, 0.715625f}, {0.71f, 0.715625f}}};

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
inline constexpr const char* kDropSound = "sounds/dropsound.mp3";

}  // namespace plumbrix::oil
