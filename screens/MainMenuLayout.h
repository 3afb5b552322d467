#pragma once
// The main menu as data: its pieces in building order, the privacy button and the quit
// question's bounces.
#include <array>

#include "app/PieceTable.h"

namespace plumbrix::mainmenu {

// Each button is one image for all three pictures, alone in a menu at (0, 0).
enum class Part {
    Background,
    Title,
    PlayMenu,
    Play,
    MoreGamesMenu,
    MoreGames,
    RateMenu,
    Rate,
    Question,
    No,
    Yes,
    Count
};

using pieces::Place;
using pieces::Source;
inline constexpr pieces::Row<Part> menuRow(Part id) {
    return {.id = id, .source = Source::Given, .z = 2, .place = Place::Points};
}
// clang-format off
inline constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    {.id = Part::Background, .image = "main/bg.png", .at = {0.5f, 0.5f}},
    {.id = Part::Title, .image = "main/1.png", .z = 2, .at = {0.596938f, 0.786458f},
     .look = {.pulses = true}},
    menuRow(Part::PlayMenu),
    {.id = Part::Play, .source = Source::Given, .image = "main/5.png", .parent = Part::PlayMenu,
     .at = {0.1125f, 0.705f}, .look = {.pulses = true}},
    menuRow(Part::MoreGamesMenu),
    {.id = Part::MoreGames, .source = Source::Given, .image = "main/moregames.png",
     .parent = Part::MoreGamesMenu, .at = {0.115625f, 0.833333f}, .look = {.scale = 0.8f}},
    menuRow(Part::RateMenu),
    {.id = Part::Rate, .source = Source::Given, .image = "main/rate.png",
     .parent = Part::RateMenu, .at = {0.115625f, 0.580417f}},
    // The quit question, shut until the back key; the answers sit in its own coordinates.
    {.id = Part::Question, .image = "main/are-you-sure-you-to-quit.png", .z = 100,
     .at = {0.5f, 0.5f}, .look = pieces::kFlat},
    {.id = Part::No, .image = "main/no.png", .parent = Part::Question, .place = Place::Points,
     .at = {410.0f, 88.00009f}},
    {.id = Part::Yes, .image = "main/yes.png", .parent = Part::Question, .place = Place::Points,
     .at = {169.0f, 88.00009f}},
}};
// clang-format on

// The privacy button has a picture for normal and selected only, alone in its menu; its tag
// is the publisher account whose page it opens.
inline constexpr pieces::Piece kPrivacyMenu{.source = Source::Given, .place = Place::Points};
inline constexpr pieces::Piece kPrivacy{
    .source = Source::Given, .image = "main/quorvy.png", .at = {0.92f, 0.05f}, .tag = 1};

inline constexpr float kMusicVolume = 0.1f;

// Pop open: 1.1, 0.9, 1 in 0.1 s each. Close: swell to 1.2, then shrink away, 0.1 s each.
inline constexpr float kBounceStep = 0.1f;
inline constexpr std::array<float, 3> kOpenScales{1.1f, 0.9f, 1.0f};
inline constexpr std::array<float, 2> kCloseScales{1.2f, 0.0f};

}  // namespace plumbrix::mainmenu
