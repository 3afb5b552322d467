#pragma once
// The bandage and wash station as data: its pieces, the soap and shower, the plaster pad's
// moves and returns, and the order the bandage strips grow in.
#include <array>

#include "app/PieceTable.h"
#include "app/Room.h"
#include "engine/base/Geometry.h"

namespace plumbrix::bandage {

/// Every node the station builds, in creation order.
enum class Part {
    Background,
    Figure,
    HeadArea,
    Table,
    Tray,
    Soap,
    Shower,
    ShowerWater,
    PlasterPad,
    NextButton,
    Count
};

using pieces::Place;
using pieces::Source;

/// The soap works inside this box only.
inline constexpr eng::Size kHeadAreaSize{400, 200};
inline constexpr int kFree = 0;  ///< a tool's tag until it is taken

using Parts = std::array<pieces::Row<Part>, int(Part::Count)>;
// clang-format off
inline constexpr Parts kParts{{
    room::background(Part::Background),
    room::figure(Part::Figure),
    {.id = Part::HeadArea, .source = Source::Blank, .blank = kHeadAreaSize, .at = {0.479688f, 0.763542f}, .look = pieces::kHidden},
    room::table(Part::Table),
    room::tray(Part::Tray),
    {.id = Part::Soap, .image = "bandigescene/soap.png", .z = 2, .at = {0.5f, 0.084375f}, .look = {.pulses = true}, .tag = kFree},
    {.id = Part::Shower, .image = "curescene/tool/newtools/shawer.png", .z = 2, .at = {0.5f, 0.145833f}, .look = pieces::kHidden, .anchor = {0.1f, 0.95f}, .tag = kFree},
    // The shower's water, from its nozzle; stopped until the shower is taken.
    {.id = Part::ShowerWater, .source = Source::Particles, .image = "bandigescene/showerParticle.plist", .parent = Part::Shower, .z = 1, .place = Place::OfParent, .at = {0.2f, 0.95417f}, .look = {.scale = 0.2f, .rotation = -10}},
    {.id = Part::PlasterPad, .image = "bandigescene/bandige/round.png", .z = 1, .place = Place::OnFloor, .at = {0.5f, 0}, .look = {.visible = false, .pulses = true}},
    room::nextButton(Part::NextButton),
}};
// clang-format on

/// The water's own settings over its description's.
struct Water {
    float startSize = 1;
    float endSize = 50;
    float rate = 200;
    eng::Vec2 gravity{-1000, 0};
    float radialAccel = 500;
};
inline constexpr Water kWater{};

// ---- soap ----
inline constexpr const char* kBubbleImage = "bandigescene/bubble.png";
/// Moves inside the head area: each of the first 199 leaves a bubble, the 200th ends it.
inline constexpr int kRubs = 200;
inline constexpr int kBubbles = kRubs - 1;
struct Spin {
    float turn = 0.75f;
    int turns = 3;
};
inline constexpr Spin kSoapSpin{};

// ---- plaster pad ----
enum class After { EnableAgain, Return, ShowNext };

/// One tap's move: grow the next strip first or not, where to, eased or not, what then.
struct PlasterTap {
    int tap;
    bool grows;
    eng::Vec2 to;
    bool bounce;
    After after;
};
inline constexpr float kPlasterMove = 1.0f;
inline constexpr std::array<PlasterTap, 9> kPlasterTaps{{
    {1, false, {0.15f, 0.702604f}, true, After::EnableAgain},
    {2, true, {0.767187f, 0.702604f}, true, After::Return},
    {3, true, {0.76875f, 0.713542f}, true, After::Return},
    {4, true, {0.784375f, 0.722396f}, true, After::Return},
    {5, true, {0.779687f, 0.744271f}, true, After::Return},
    {6, true, {0.746875f, 0.785937f}, true, After::Return},
    {7, true, {0.779687f, 0.8f}, false, After::Return},
    {8, true, {0.779687f, 0.84f}, true, After::Return},
    {9, true, {0.779687f, 0.840938f}, true, After::ShowNext},
}};
static_assert([] {
    for (std::size_t i = 0; i < kPlasterTaps.size(); ++i)
        if (kPlasterTaps[i].tap != int(i) + 1) return false;
    return true;
}());

/// Where the pad waits after a return: x, then y by the count of returns before it.
inline constexpr float kReturnX = 0.154687f;
inline constexpr std::array<float, 7> kReturnY{
    0.731771f,  // 0
    0.731771f,  // 1
    0.811771f,  // 2
    0.810938f,  // 3
    0.810938f,  // 4
    0.810938f,  // 5
    0.840938f,  // 6; from 7 on the pad is not moved
};

/// The strip each growth picks: piece 8 first, piece 1 last.
inline constexpr std::array<int, 8> kStripOrder{8, 7, 6, 5, 4, 3, 2, 1};
inline constexpr float kStripGrow = 1.0f;

// ---- sounds ----
inline constexpr const char* kShowerSound = "sounds/shower_sound.wav";
inline constexpr const char* kSoapSound = "sounds/soap rub.wav";

}  // namespace plumbrix::bandage
