#pragma once
// The hair style choice as data: the two patients' card and hair sets, the strip of cards,
// the fixed pieces and the sounds.
#include <array>
#include <cstdint>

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
    eng::Vec2 at{0, -0.08f};  ///< of the window
    int z = 1;
    int cardZ = 1;  ///< in the content
    eng::Vec2 cardAnchor{0.5f, 0};
    float firstCardX = 0.1f;  ///< of the window width
    float cardGap = 30;       ///< points after a card's width
};
inline constexpr Strip kStrip{};

/// A touched card grows at once and shrinks back when the finger lifts over it.
struct CardScale {
    float touched = 1.1f;
    float growTime = 0;
    float released = 1.0f;
    float shrinkTime = 0.1f;
};
inline constexpr CardScale kCardScale{};

struct Piece {
    const char* image;
    eng::Vec2 at;  ///< of the window
    int z;
};
// clang-format off
inline constexpr Piece kBackground{"curescene/bg.png",            {0.5f, 0.5f},             0};
inline constexpr Piece kBook{"hairchangescene/book.png",          {0.460938f, 0.104167f},   0};
inline constexpr Piece kBookMiddle{"hairchangescene/mid-book.png", {0.370313f, 0.102083f},  2};
/// x is the window's right edge less half the button's own width.
inline constexpr Piece kNextButton{"selection/next.png",          {1.0f, 0.8f},             2};
// clang-format on

inline constexpr int kFigureZ = 0;
inline constexpr uint8_t kOpaque = 255;

inline constexpr float kAdDelay = 0.2f;
inline constexpr const char* kAdPlacement = "last";

inline constexpr const char* kSparkle = "sounds/sparkle.wav";
inline constexpr const char* kNextClick = "sounds/nextbtnclick.mp3";

}  // namespace plumbrix::hairchange
