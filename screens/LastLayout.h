#pragma once
// The closing screen as data: the treated patient, smaller and tilted, the replay button and
// the rainbow.
#include <array>

#include "app/PieceTable.h"
#include "app/Sounds.h"

namespace plumbrix::closing {

enum class Part { Background, ReplayMenu, Replay, Figure, Rainbow, Count };

using pieces::Place;
using pieces::Source;
// clang-format off
inline constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    {.id = Part::Background, .image = "lastscene/bg1.png", .image2 = "lastscene/bg2.png",
     .at = {0.5f, 0.5f}},
    // The replay button is one image for all three pictures, alone in a menu at (0, 0).
    {.id = Part::ReplayMenu, .source = Source::Given, .place = Place::Points},
    {.id = Part::Replay, .source = Source::Given, .image = "lastscene/btn_replay.png",
     .parent = Part::ReplayMenu, .at = {0.894719f, 0.839583f}, .look = {.pulses = true}},
    // The treated patient, smaller and tilted.
    {.id = Part::Figure, .source = Source::Given, .at = {0.379687f, -0.014583f},
     .look = {.scale = 0.625f, .rotation = -7.0f}},
    {.id = Part::Rainbow, .source = Source::Particles, .image = "rainbow magicals.plist", .z = 5,
     .at = {0.5f, 0.5f}},
}};
// clang-format on

inline constexpr const char* kReplaySounds[] = {sounds::kButtonClick, "sounds/next_patient.mp3"};

}  // namespace plumbrix::closing
