#pragma once
// The hair transplant station as data: its pieces, the 44 planting spots, the bowl's hairs,
// the lice, the countdown and the sounds.
#include <array>
#include <cstdint>

#include "engine/base/Geometry.h"

namespace plumbrix::transplant {

/// A picture placed at a fraction of the window (or, for `inPoints`, at design points).
struct Piece {
    const char* image;
    eng::Vec2 at;
    int z;
    bool inPoints = false;
};

// clang-format off
inline constexpr Piece kBackground{"hairtransplantscene/bg.png",      {0.5f, 0.5f},             0};
inline constexpr Piece kSkin{"hairtransplantscene/skin.png",          {0.5f, 0.5f},             2};
inline constexpr Piece kBowl{"hairtransplantscene/bowle.png",         {0.420312f, 0.132292f},   4};
inline constexpr Piece kTweezers{"hairtransplantscene/tool.png",      {0.5f, 0.5f},             4};
inline constexpr Piece kTimerImage{"hairtransplantscene/timer.png",   {0.829687f, 0.807292f},   2};
inline constexpr Piece kTryAgain{"minigame/btn_try_again.png",        {44, 800},               10, true};
inline constexpr Piece kSkip{"minigame/btn_skip.png",                 {592, 800},              10, true};
// clang-format on
inline constexpr eng::Vec2 kTweezersAnchor{0, 0.5f};

/// The hair in the tweezers: a child behind them, placed at a fraction of their size.
struct HeldHair {
    const char* image = "hairtransplantscene/hair.png";
    eng::Vec2 at{0.038732f, 0.589041f};
    int z = -1;
};
inline constexpr HeldHair kHeldHair{};

/// The countdown label on the timer image.
struct TimerLabel {
    const char* font = "hairtransplantscene/timerfont.fnt";
    eng::Vec2 at{0.764063f, 0.796875f};
    eng::Vec2 anchor{0, 0.5f};
    int z = 2;
};
inline constexpr TimerLabel kTimerLabel{};

// ---- planting spots ----
inline constexpr const char* kCircleImage = "hairtransplantscene/circle.png";
inline constexpr int kCircleZ = 3;
inline constexpr int kSpotCount = 44;
// clang-format off
inline constexpr std::array<eng::Vec2, kSpotCount> kSpots{{
    {0.624687f, 0.783544f},  //  1
    {0.051562f, 0.446458f},  //  2
    {0.596875f, 0.683958f},  //  3
    {0.529688f, 0.591875f},  //  4
    {0.66875f,  0.588125f},  //  5
    {0.639063f, 0.481459f},  //  6
    {0.773438f, 0.529375f},  //  7
    {0.829688f, 0.430417f},  //  8
    {0.701563f, 0.380417f},  //  9
    {0.5625f,   0.385f},     // 10
    {0.671875f, 0.27625f},   // 11
    {0.4875f,   0.485625f},  // 12
    {0.409375f, 0.437709f},  // 13
    {0.33125f,  0.537709f},  // 14
    {0.926563f, 0.477292f},  // 15
    {0.803126f, 0.323125f},  // 16
    {0.801562f, 0.632916f},  // 17
    {0.953125f, 0.579791f},  // 18
    {0.985937f, 0.376666f},  // 19
    {0.88125f,  0.67875f},   // 20
    {0.953125f, 0.27875f},   // 21
    {0.378125f, 0.645416f},  // 22
    {0.114063f, 0.855833f},  // 23
    {0.439063f, 0.6825f},    // 24
    {0.248438f, 0.596042f},  // 25
    {0.085938f, 0.5825f},    // 26
    {0.203125f, 0.484583f},  // 27
    {0.282813f, 0.737708f},  // 28
    {0.153125f, 0.687708f},  // 29
    {0.332813f, 0.843958f},  // 30
    {0.198438f, 0.791875f},  // 31
    {0.040625f, 0.781458f},  // 32
    {0.278125f, 0.392917f},  // 33
    {0.485938f, 0.791875f},  // 34
    {0.560937f, 0.85625f},   // 35
    {0.359375f, 0.334375f},  // 36
    {0.514063f, 0.282292f},  // 37
    {0.117188f, 0.38125f},   // 38
    {0.895312f, 0.170833f},  // 39
    {0.742188f, 0.221875f},  // 40
    {0.229687f, 0.283333f},  // 41
    {0.028125f, 0.170833f},  // 42
    {0.865625f, 0.063542f},  // 43
    {0.109375f, 0.239584f},  // 44
}};
// clang-format on

/// A planted hair: below the skin, placed off the spot, then sinking into it.
struct Planted {
    const char* image = "hairtransplantscene/hair.png";
    int z = 1;
    eng::Vec2 offset{-0.01f, 0.1f};  ///< of the window, from the spot
    eng::Vec2 sink{0, -0.05f};       ///< of the window
    float sinkTime = 0.5f;
};
inline constexpr Planted kPlanted{};

// ---- bowl ----
inline constexpr const char* kBowlHairImage = "hairtransplantscene/hair.png";
inline constexpr int kBowlHairZ = 4;
inline constexpr float kBowlHairScale = 0.6f;
inline constexpr float kBowlHairRotation = 45;
inline constexpr std::array<eng::Vec2, 6> kBowlHairs{{
    {0.480937f, 0.218961f},
    {0.351562f, 0.162083f},
    {0.264062f, 0.188125f},
    {0.489062f, 0.149583f},
    {0.598437f, 0.14125f},
    {0.374687f, 0.096044f},
}};

// ---- lice ----
struct Lice {
    int count = 4;
    const char* image = "liceminigame/1.png";
    int z = 4;
    float scale = 0.7f;
    float pulseScale = 0.5f;
    float pulseIn = 0.35f;
    float pulseOut = 0.25f;
    float moveMax = 3.0f;  ///< a move takes u times this
    float turn = 1.0f;
};
inline constexpr Lice kLice{};

/// x = from.x + u * span.x, y = from.y + v * span.y, of the window: 40 % beyond each edge.
struct RandomArea {
    eng::Vec2 from;
    eng::Vec2 span;
};
inline constexpr RandomArea kLiceArea{{-0.4f, -0.4f}, {1.8f, 1.8f}};

/// A louse that starts a move from outside this box (design points) drops its stolen hair.
struct Edges {
    float left = -100, right = 700, bottom = -100, top = 1000;
};
inline constexpr Edges kDropEdges{};

/// A hair a louse took: placed at fractions of the louse's height (x) and width (y).
struct Stolen {
    const char* image = "hairtransplantscene/hair.png";
    int z = 3;
    float xOfHeight = 0.5f;
    float yOfWidth = 0.25f;
    float rotation = -90;
    float scale = 1.1f;
    float settle = 0.1f;  ///< scale back to 1.0 in
};
inline constexpr Stolen kStolen{};

// ---- countdown and end ----
inline constexpr int kStartTime = 90;
inline constexpr float kTick = 1.0f;
inline constexpr const char* kTimeFormat = "%d:%d";
inline constexpr float kLiceFade = 0.5f;
inline constexpr float kChangeWait = 3.0f;
inline constexpr uint8_t kShown = 255;
inline constexpr uint8_t kHidden = 0;

// ---- sounds ----
inline constexpr const char* kMusic = "sounds/hairtransplantbg.wav";
inline constexpr const char* kPickSound = "sounds/tuzerpicksound.mp3";
inline constexpr const char* kPlantSound = "sounds/hairdropsound.mp3";
inline constexpr const char* kStealSound = "sounds/licekillsound.wav";
inline constexpr const char* kButtonSound = "sounds/nextbtnclick.mp3";

}  // namespace plumbrix::transplant
