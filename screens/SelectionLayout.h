#pragma once
// Patient selection as data: the television with the chosen patient, the two arrows and the
// done button.
#include <array>

#include "app/PieceTable.h"

namespace plumbrix::selection {

enum class Part { Background, Character, Tv, RightArrow, LeftArrow, Done, Count };

// clang-format off
inline constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    {.id = Part::Background, .image = "selection/bg.png", .at = {0.5f, 0.5f}},
    // The chosen patient's picture, under the television frame.
    {.id = Part::Character, .image = "selection/1.png", .image2 = "selection/2.png",
     .at = {0.50312f, 0.497916f}},
    {.id = Part::Tv, .image = "selection/tv.png", .z = 1, .at = {0.49687f, 0.497916f}},
    {.id = Part::RightArrow, .image = "selection/next.png", .z = 1, .at = {0.80625f, 0.197916f}},
    {.id = Part::LeftArrow, .image = "selection/next.png", .z = 1, .at = {0.2f, 0.197916f},
     .look = {.flipX = true}},
    // Shown once a patient is picked.
    {.id = Part::Done, .image = "selection/done.png", .z = 1, .at = {0.5f, 0.079166f},
     .look = pieces::kHidden},
}};
// clang-format on

inline constexpr const char* kChooseSound = "sounds/choose_your_patient.mp3";
inline constexpr float kAdDelay = 0.2f;
inline constexpr float kToCureFade = 0.0f;

}  // namespace plumbrix::selection
