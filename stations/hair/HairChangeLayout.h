#pragma once
// The hair style choice as data: the two patients' card and hair sets, the strip of cards,
// the fixed pieces and the sounds.
#include <array>
#include <cstdint>

#include "app/PieceTable.h"
#include "app/Room.h"
#include "engine/base/Geometry.h"

namespace plumbrix::hairchange {

/// One patient's styles. A "%d" in a file takes the style number, 1 to kStyles. Hair
/// positions are fractions of the window in the figure's own space.
struct StyleSet {
    const char* card;
    const char* hair;
    float cardY;  ///< of the window height, in the strip's content
    eng::Vec2 chosenAt;
    int backStyle;  ///< put back, hidden, when the player goes back to the maze
    eng::Vec2 backAt;
};

// clang-format off
/// Indexed by patient - 1.
inline constexpr std::array<StyleSet, 2> kStyleSets{{
    {.card = "hairchangescene/grid/%d.png",  .hair = "hairchangescene/hairs/%d.png",
     .cardY = 0.04f, .chosenAt = {0.525f, 0.661458f},
     .backStyle = 1,  .backAt = {0.51875f, 0.567708f}},
    {.card = "hairchangescene/grid2/%d.png", .hair = "hairchangescene/hairs2/%d.png",
     .cardY = 0.08f, .chosenAt = {0.52035f, 0.46091f},
     .backStyle = 11, .backAt = {0.523475f, 0.49216f}},
}};
// clang-format on

inline constexpr int kStyles = 14;

/// The scrolling strip of cards: a 550 x 200 window onto content 3.3 window widths wide.
struct Strip {
    eng::Size view{550, 200};
    float contentWidths = 3.3f;  ///< of the window width
    float contentHeight = 200;
    float firstCardX = 0.1f;  ///< of the window width
    float cardGap = 30;       ///< points after a card's width
};
inline constexpr Strip kStrip{};
/// A card in the strip's content, standing on its x and its set's y; its tag is its style.
inline constexpr pieces::Piece kCard{.z = 1, .place = pieces::Place::Points, .anchor = {0.5f, 0}};

/// A touched card grows at once and shrinks back when the finger lifts over it.
struct CardScale {
    float touched = 1.1f;
    float growTime = 0;
    float released = 1.0f;
    float shrinkTime = 0.1f;
};
inline constexpr CardScale kCardScale{};

/// The screen's pieces, in building order: the cards go into the strip as it is added.
enum class Part { Background, Figure, Strip, Book, BookMiddle, NextButton, Count };

using pieces::Place;
using pieces::Source;
// clang-format off
inline constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    room::background(Part::Background),
    room::figure(Part::Figure),
    {.id = Part::Strip, .source = Source::Given, .z = 1, .at = {0, -0.08f}},
    {.id = Part::Book, .image = "hairchangescene/book.png", .at = {0.460938f, 0.104167f}},
    {.id = Part::BookMiddle, .image = "hairchangescene/mid-book.png", .z = 2,
     .at = {0.370313f, 0.102083f}},
    // Shown after the first choice.
    room::nextButton(Part::NextButton),
}};
// clang-format on

inline constexpr uint8_t kOpaque = 255;

inline constexpr float kAdDelay = 0.2f;
inline constexpr const char* kAdPlacement = "last";

}  // namespace plumbrix::hairchange
