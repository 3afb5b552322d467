#pragma once
// The hair cutting station as data: its pieces in creation order, the marker's, cutter's and
// second cutter's steps, the machine hairs' moves and the timings of the flow.
#include <array>
#include <cstdint>
#include <span>

#include "engine/base/Geometry.h"

namespace plumbrix::haircut {

/// Patient 1's file, then patient 2's.
struct ByPatient {
    const char* p1;
    const char* p2;
    constexpr const char* of(int patient) const { return patient == 1 ? p1 : p2; }
};
constexpr ByPatient same(const char* file) {
    return {file, file};
}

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
    Outlines,
    Cutter,
    Tweezers,
    HeldHair,
    Bowl,
    Machine,
    MachineLight,
    MachineHairs,
    SecondCutter,
    HandHint,
    Count
};

enum class Parent { Layer, Marker, Tweezers, Machine };

/// How `at` reads: fractions of the window (in the parent's space); x of the window with y at
/// half the sprite's own height; or fractions of the parent's own size.
enum class Place { Window, OnTable, OfParent };

struct Look {
    bool visible = true;
    uint8_t opacity = 255;
    float scale = 1;
    bool pulses = false;
};
inline constexpr Look kShown{};
inline constexpr Look kHidden{false};
inline constexpr Look kClear{true, 0};

struct Row {
    Piece piece;
    ByPatient image;  ///< a "%d" takes the item number n = 1..points.size()
    Parent parent;
    Place place;
    eng::Vec2 at;
    int z;
    Look look;
    std::span<const eng::Vec2> points{};  ///< one item per point (lists); empty: one item at `at`
};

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
inline constexpr std::array<Row, std::size_t(Piece::Count)> kRows{{
    {Piece::Background, same("curescene/bg.png"), Parent::Layer, Place::Window, {0.5f, 0.5f}, 0,
     kShown},
    {Piece::PatientPicture, {"haircutscene/chracter.png", "haircutscene/chracter2.png"},
     Parent::Layer, Place::Window, {0.5f, 0.5f}, 0, kShown},
    {Piece::HairPatch, {"haircutscene/hair.png", "haircutscene/hair2.png"}, Parent::Layer,
     Place::Window, {0.515625f, 0.440625f}, 0, kShown},
    {Piece::Table, same("curescene/tool/tabel.png"), Parent::Layer, Place::OnTable, {0.5f, 0}, 0,
     kShown},
    {Piece::Tray, same("curescene/tool/tray.png"), Parent::Layer, Place::OnTable, {0.5f, 0}, 0,
     kShown},
    {Piece::TableMarker, same("curescene/marker/tabel-marker.png"), Parent::Layer, Place::Window,
     {0.5f, 0.070417f}, 2, kShown},
    {Piece::Marker, same("haircutscene/marker/marker.png"), Parent::Layer, Place::Window,
     {0.5f, 0.070417f}, 2, kHidden},
    {Piece::MarkerCap, same("curescene/marker/cap.png"), Parent::Marker, Place::OfParent,
     {0.116279f, 0.908f}, 2, kShown},
    {Piece::Outlines, same("haircutscene/marker/%d.png"), Parent::Layer, Place::Window, {}, 0,
     kClear, kOutlinePoints},
    {Piece::Cutter, same("curescene/tool/newtools/cutter.png"), Parent::Layer, Place::Window,
     {0.5f, 0.091667f}, 2, kHidden},
    {Piece::Tweezers, same("hairtransplantscene/tool.png"), Parent::Layer, Place::Window,
     {0.5f, 0.091667f}, 2, kHidden},
    // The held piece is patient 1's patch for both patients.
    {Piece::HeldHair, same("haircutscene/hair.png"), Parent::Tweezers, Place::OfParent,
     {0.03662f, 0.136986f}, 0, kHidden},
    {Piece::Bowl, same("hairtransplantscene/bowle.png"), Parent::Layer, Place::Window,
     {0.420312f, 0.132292f * 0.5f}, 0, {false, 255, 0.5f}},
    // Starts off-screen to the right.
    {Piece::Machine, same("haircutscene/machine/machine.png"), Parent::Layer, Place::Window,
     {1.5f, 0.5f}, 2, kShown},
    {Piece::MachineLight, same("haircutscene/machine/1.png"), Parent::Machine, Place::Window,
     {0.473437f, 0.551042f}, 2, kHidden},
    {Piece::MachineHairs, same("haircutscene/machine/hair/%d.png"), Parent::Machine,
     Place::Window, {}, 0, kShown, kMachineHairPoints},
    {Piece::SecondCutter, same("curescene/tool/newtools/cutter.png"), Parent::Layer,
     Place::Window, {0.5f, 0.11667f}, 2, kHidden},
    {Piece::HandHint, same("curescene/hand.png"), Parent::Layer, Place::Window,
     {0.5625f, 0.417708f}, 0, {false, 255, 1, true}},
}};
// clang-format on

constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        if (kRows[i].piece != Piece(i)) return false;
    }
    return true;
}
static_assert(rowsInOrder(), "rows are listed in creation order");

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
    {1, "sounds/toolselect.mp3", {0.49375f, 0.391667f}, 0, 0},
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
    {1, "sounds/toolselect.mp3", {0.4625f, 0.372917f}},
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
inline constexpr const char* kCapSound = "sounds/bottle opening sound.mp3";
inline constexpr const char* kMarkerClick = "sounds/btn_clicksound.wav";
inline constexpr const char* kCutSound = "sounds/skinopen cutting.wav";
inline constexpr const char* kToolSelect = "sounds/toolselect.mp3";
inline constexpr const char* kMachineSound = "sounds/xray sound.wav";
inline constexpr const char* kDropSound = "sounds/btnclick.wav";

inline constexpr const char* kAdPlacement = "mid";

}  // namespace plumbrix::haircut
