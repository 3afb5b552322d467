#pragma once
// The hair transplant station as data: its pieces, the 44 planting spots, the bowl's hairs,
// the lice, the countdown and the sounds.
#include <array>
#include <cstdint>

#include "app/Layout.h"
#include "app/PieceTable.h"
#include "engine/base/Geometry.h"

namespace plumbrix::transplant {

/// The station's fixed pieces, in building order: the spots come after the skin, the bowl's
/// hairs and the lice after the bowl.
enum class Part {
    Background,
    Skin,
    Bowl,
    Tweezers,
    HeldHair,
    TimerImage,
    TimerLabel,
    TryAgain,
    Skip,
    Count
};

using pieces::Place;
using pieces::Source;
// clang-format off
inline constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    {.id = Part::Background, .image = "hairtransplantscene/bg.png", .at = {0.5f, 0.5f}},
    {.id = Part::Skin, .image = "hairtransplantscene/skin.png", .z = 2, .at = {0.5f, 0.5f}},
    {.id = Part::Bowl, .image = "hairtransplantscene/bowle.png", .z = 4,
     .at = {0.420312f, 0.132292f}},
    // Held by its left end; tag 1 while a finger holds it.
    {.id = Part::Tweezers, .image = "hairtransplantscene/tool.png", .z = 4, .at = {0.5f, 0.5f},
     .anchor = {0, 0.5f}, .tag = 0},
    // The hair in the tweezers, behind them: shown while they hold one.
    {.id = Part::HeldHair, .image = "hairtransplantscene/hair.png", .parent = Part::Tweezers,
     .z = -1, .place = Place::OfParent, .at = {0.038732f, 0.589041f}, .look = pieces::kHidden},
    {.id = Part::TimerImage, .image = "hairtransplantscene/timer.png", .z = 2,
     .at = {0.829687f, 0.807292f}},
    // The countdown, a label of kTimerFont on the timer image.
    {.id = Part::TimerLabel, .source = Source::Given, .z = 2, .at = {0.764063f, 0.796875f},
     .anchor = {0, 0.5f}},
    // The end buttons count as shown at opacity 255 and hidden at 0.
    {.id = Part::TryAgain, .image = "minigame/btn_try_again.png", .z = 10,
     .place = Place::Points, .at = {44, 800}, .look = pieces::kClear},
    {.id = Part::Skip, .image = "minigame/btn_skip.png", .z = 10, .place = Place::Points,
     .at = {592, 800}, .look = pieces::kClear},
}};
// clang-format on
inline constexpr const char* kTimerFont = "hairtransplantscene/timerfont.fnt";

// ---- planting spots ----
inline constexpr const char* kCircleImage = "hairtransplantscene/circle.png";
/// A spot's circle, at each of kSpots; hidden once planted.
inline constexpr pieces::Piece kCircle{.image = kCircleImage, .z = 3};
/// What a planted spot keeps: a circle of its own at the spot (in points).
inline constexpr pieces::Piece kMark{.image = kCircleImage, .z = 3, .place = Place::Points};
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
inline constexpr pieces::Piece kPlantedHair{
    .image = "hairtransplantscene/hair.png", .z = 1, .place = Place::Points};
struct Planted {
    eng::Vec2 offset{-0.01f, 0.1f};  ///< of the window, from the spot
    eng::Vec2 sink{0, -0.05f};       ///< of the window
    float sinkTime = 0.5f;
};
inline constexpr Planted kPlanted{};

// ---- bowl ----
/// A hair in the bowl, at each of kBowlHairs.
inline constexpr pieces::Piece kBowlHair{
    .image = "hairtransplantscene/hair.png", .z = 4, .look = {.scale = 0.6f, .rotation = 45}};
inline constexpr std::array<eng::Vec2, 6> kBowlHairs{{
    {0.480937f, 0.218961f},
    {0.351562f, 0.162083f},
    {0.264062f, 0.188125f},
    {0.489062f, 0.149583f},
    {0.598437f, 0.14125f},
    {0.374687f, 0.096044f},
}};

// ---- lice ----
/// A louse, at a random point; its tag is its number, from 1.
inline constexpr pieces::Piece kLouse{
    .image = "liceminigame/1.png", .z = 4, .place = Place::Points, .look = {.scale = 0.7f}};
struct Lice {
    int count = 4;
    float pulseScale = 0.5f;  ///< and back to the louse's own scale
    float pulseIn = 0.35f;
    float pulseOut = 0.25f;
    float moveMax = 3.0f;  ///< a move takes u times this
    float turn = 1.0f;
};
inline constexpr Lice kLice{};

/// 40 % beyond each edge.
inline constexpr RandomArea kLiceArea{{-0.4f, -0.4f}, {1.8f, 1.8f}};

/// A louse that starts a move from outside this box (design points) drops its stolen hair.
struct Edges {
    float left = -100, right = 700, bottom = -100, top = 1000;
};
inline constexpr Edges kDropEdges{};

/// A hair a louse took: placed at fractions of the louse's height (x) and width (y).
inline constexpr pieces::Piece kStolenHair{.image = "hairtransplantscene/hair.png",
                                           .z = 3,
                                           .place = Place::Points,
                                           .look = {.scale = 1.1f, .rotation = -90}};
struct Stolen {
    float xOfHeight = 0.5f;
    float yOfWidth = 0.25f;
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
inline constexpr const char* kPlantSound = "sounds/hairdropsound.mp3";

}  // namespace plumbrix::transplant
