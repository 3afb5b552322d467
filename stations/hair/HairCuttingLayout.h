#pragma once
// The hair cutting station as data: its pieces in creation order, the marker's, cutter's and
// second cutter's steps, the machine hairs' moves and the timings of the flow.
#include <array>

#include "app/PieceTable.h"
#include "app/Room.h"
#include "app/Sounds.h"
#include "engine/base/Geometry.h"

namespace plumbrix::haircut {

/// The station's pieces, in the order they are created (equal z draws in this order).
enum class Piece {
    Background,
    PatientPicture,
    HairPatch,
    Table,
    Tray,
    TableMarker,
    Marker,
    MarkerCap,
    Outline1,
    Outline2,
    Outline3,
    Outline4,
    Cutter,
    Tweezers,
    HeldHair,
    Bowl,
    Machine,
    MachineLight,
    MachineHair1,
    MachineHair2,
    MachineHair3,
    MachineHair4,
    MachineHair5,
    MachineHair6,
    SecondCutter,
    HandHint,
    Count
};

using pieces::kClear;
using pieces::kHidden;
using pieces::Place;

inline constexpr int kFree = 0;  ///< a dragged tool's tag while it is not held

inline constexpr std::array<eng::Vec2, 4> kOutlinePoints{{
    {0.509062f, 0.453335f},
    {0.59375f, 0.440208f},
    {0.509375f, 0.427292f},
    {0.426563f, 0.439791f},
}};
/// Fractions of the window size, in the machine's own space.
inline constexpr std::array<eng::Vec2, 6> kMachineHairPoints{{
    {0.3825f, 0.192918f},
    {0.426562f, 0.199583f},
    {0.459375f, 0.193958f},
    {0.51875f, 0.202291f},
    {0.579687f, 0.200208f},
    {0.628125f, 0.198125f},
}};

// clang-format off
inline constexpr std::array<pieces::Row<Piece>, std::size_t(Piece::Count)> kRows{{
    room::background(Piece::Background),
    {.id = Piece::PatientPicture, .image = "haircutscene/chracter.png", .image2 = "haircutscene/chracter2.png", .at = {0.5f, 0.5f}},
    {.id = Piece::HairPatch, .image = "haircutscene/hair.png", .image2 = "haircutscene/hair2.png", .at = {0.515625f, 0.440625f}},
    room::table(Piece::Table),
    room::tray(Piece::Tray),
    {.id = Piece::TableMarker, .image = "curescene/marker/tabel-marker.png", .z = 2, .at = {0.5f, 0.070417f}},
    {.id = Piece::Marker, .image = "haircutscene/marker/marker.png", .z = 2, .at = {0.5f, 0.070417f}, .look = kHidden, .tag = kFree},
    {.id = Piece::MarkerCap, .image = "curescene/marker/cap.png", .parent = Piece::Marker, .z = 2, .place = Place::OfParent, .at = {0.116279f, 0.908f}},
    {.id = Piece::Outline1, .image = "haircutscene/marker/1.png", .at = kOutlinePoints[0], .look = kClear},
    {.id = Piece::Outline2, .image = "haircutscene/marker/2.png", .at = kOutlinePoints[1], .look = kClear},
    {.id = Piece::Outline3, .image = "haircutscene/marker/3.png", .at = kOutlinePoints[2], .look = kClear},
    {.id = Piece::Outline4, .image = "haircutscene/marker/4.png", .at = kOutlinePoints[3], .look = kClear},
    {.id = Piece::Cutter, .image = "curescene/tool/newtools/cutter.png", .z = 2, .at = {0.5f, 0.091667f}, .look = kHidden, .tag = kFree},
    {.id = Piece::Tweezers, .image = "hairtransplantscene/tool.png", .z = 2, .at = {0.5f, 0.091667f}, .look = kHidden, .tag = kFree},
    // The held piece is patient 1's patch for both patients.
    {.id = Piece::HeldHair, .image = "haircutscene/hair.png", .parent = Piece::Tweezers, .place = Place::OfParent, .at = {0.03662f, 0.136986f}, .look = kHidden},
    {.id = Piece::Bowl, .image = "hairtransplantscene/bowle.png", .at = {0.420312f, 0.132292f * 0.5f}, .look = {.visible = false, .scale = 0.5f}},
    // Starts off-screen to the right.
    {.id = Piece::Machine, .image = "haircutscene/machine/machine.png", .z = 2, .at = {1.5f, 0.5f}},
    {.id = Piece::MachineLight, .image = "haircutscene/machine/1.png", .parent = Piece::Machine, .z = 2, .at = {0.473437f, 0.551042f}, .look = kHidden},
    {.id = Piece::MachineHair1, .image = "haircutscene/machine/hair/1.png", .parent = Piece::Machine, .at = kMachineHairPoints[0]},
    {.id = Piece::MachineHair2, .image = "haircutscene/machine/hair/2.png", .parent = Piece::Machine, .at = kMachineHairPoints[1]},
    {.id = Piece::MachineHair3, .image = "haircutscene/machine/hair/3.png", .parent = Piece::Machine, .at = kMachineHairPoints[2]},
    {.id = Piece::MachineHair4, .image = "haircutscene/machine/hair/4.png", .parent = Piece::Machine, .at = kMachineHairPoints[3]},
    {.id = Piece::MachineHair5, .image = "haircutscene/machine/hair/5.png", .parent = Piece::Machine, .at = kMachineHairPoints[4]},
    {.id = Piece::MachineHair6, .image = "haircutscene/machine/hair/6.png", .parent = Piece::Machine, .at = kMachineHairPoints[5]},
    {.id = Piece::SecondCutter, .image = "curescene/tool/newtools/cutter.png", .z = 2, .at = {0.5f, 0.11667f}, .look = kHidden},
    {.id = Piece::HandHint, .image = "curescene/hand.png", .at = {0.5625f, 0.417708f}, .look = {.visible = false, .pulses = true}},
}};
// clang-format on

/// The piece lifted into the bowl, for both patients.
inline constexpr const char* kBowlHair = "haircutscene/hair.png";

// ---- marker ----
struct MarkerStep {
    int step;
    const char* sound;  ///< played besides the click, or none
    eng::Vec2 to;
    int stroke;  ///< outline stroke faded in (1-4), 0 for none
    float fade;  ///< seconds
};
inline constexpr std::array<MarkerStep, 5> kMarkerSteps{{
    {1, sounds::kToolSelect, {0.49375f, 0.391667f}, 0, 0},
    {2, nullptr, {0.659375f, 0.392709f}, 1, 2},
    {3, nullptr, {0.654688f, 0.365625f}, 2, 1},
    {4, nullptr, {0.490625f, 0.367708f}, 3, 2},
    {5, nullptr, {0.490625f, 0.390625f}, 4, 1},
}};

// ---- cutter ----
struct CutterStep {
    int step;
    const char* sound;  ///< played besides the cutting sound, or none
    eng::Vec2 to;
};
inline constexpr std::array<CutterStep, 5> kCutterSteps{{
    {1, sounds::kToolSelect, {0.4625f, 0.372917f}},
    {2, nullptr, {0.629687f, 0.371875f}},
    {3, nullptr, {0.626562f, 0.345834f}},
    {4, nullptr, {0.465626f, 0.344792f}},
    {5, nullptr, {0.465626f, 0.370834f}},
}};

// ---- second cutter: an eased move, then for some steps a jump to the next strand ----
struct TrimStep {
    int step;
    eng::Vec2 to;
    bool jumps;
    eng::Vec2 jump;
};
inline constexpr std::array<TrimStep, 6> kTrimSteps{{
    {1, {0.453125f, 0.144795f}, false, {}},
    {2, {0.43125f, 0.096878f}, true, {0.49375f, 0.143753f}},
    {3, {0.473437f, 0.09167f}, true, {0.528125f, 0.139587f}},
    {4, {0.51875f, 0.087503f}, true, {0.584375f, 0.14792f}},
    {5, {0.592188f, 0.100003f}, true, {0.63125f, 0.145837f}},
    {6, {0.645312f, 0.108337f}, false, {}},
}};

/// After trim step `step` finishes, machine hair `hair` moves by `dx` points along x.
/// Machine hair 6 never moves.
struct HairShift {
    int step;
    int hair;
    float dx;
};
inline constexpr std::array<HairShift, 5> kHairShifts{{
    {2, 1, -25},
    {3, 2, -20},
    {4, 3, -15},
    {5, 4, -10},
    {6, 5, -5},
}};

template <std::size_t N, class T>
constexpr bool stepsInOrder(const std::array<T, N>& steps) {
    for (std::size_t i = 0; i < N; ++i) {
        if (steps[i].step != int(i) + 1) return false;
    }
    return true;
}
static_assert(stepsInOrder(kMarkerSteps) && stepsInOrder(kCutterSteps) && stepsInOrder(kTrimSteps));

// ---- timings (seconds) ----
struct Timings {
    float ad = 0.2f;      ///< "mid" interstitial after setup
    float toolMove = 1;   ///< each bounce-eased tool move
    float jump = 0;       ///< the second cutter's jump to the next strand
    float leave = 1;      ///< a finished tool's move off to the left
    float capFlight = 2;  ///< the cap's flight to the left
    float spin = 0.75f;   ///< one turn of the cap or the tweezers
    int spins = 3;        ///< turns of the cap or the tweezers
    float patchSink = 1;  ///< the cut patch sinking
    eng::Vec2 sinkBy{0, -15};
    float machineDelay = 1;  ///< after the drop, before the machine moves in
    float machineMove = 1;
    float hairShift = 1;  ///< a machine hair's move
    float blink = 3;      ///< the machine light's blinking before the change
    int blinks = 4;
};
inline constexpr Timings kTimes{};

// ---- sounds ----
inline constexpr const char* kCutSound = "sounds/skinopen cutting.wav";
inline constexpr const char* kMachineSound = "sounds/xray sound.wav";

inline constexpr const char* kAdPlacement = "mid";

}  // namespace plumbrix::haircut
