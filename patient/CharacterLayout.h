#pragma once
// The patient figure's pieces as data: rows in building order, point lists and bandage strips.
// Every position is a fraction of the window; a pair holds patient 1's value, then patient 2's.
#include <array>
#include <cstdint>

#include "engine/base/Geometry.h"

namespace plumbrix::layout {

template <class T>
struct PerPatient {
    T p1;
    T p2;
    constexpr const T& of(int patient) const { return patient == 2 ? p2 : p1; }
};

/// Rows of the figure, in building order.
enum class Row {
    Body,
    CryFace,
    SmileFace,
    SimpleFace,
    Eyes,
    SadEyes,
    Eyelids,
    Hair,
    EraserHair,
    ScissorHair,
    BigWound,
    Dandruff,
    PusSmall,
    PusLarge,
    Blisters,
    FourthBlister,
    MarkerDots,
    Wounds,
    BandigePieces,
    HairDots,
    OilPieces,
    Lice,
    PlantedHair,
    Count
};

/// Where a row's sprites go: one fixed position, the n-th point of a list, a bandage strip,
/// or a random point on the head.
enum class Place {
    Fixed,
    EraserHair,
    ScissorHair,
    Dandruff,
    Pus,
    Blisters,
    MarkerDots,
    Wounds,
    HairDots,
    OilPieces,
    Bandage,
    Head
};

struct Look {
    uint8_t opacity = 255;
    bool visible = true;
};

struct RowSpec {
    Row row;
    PerPatient<const char*> image;  ///< a "%d" takes the item number n
    int count;                      ///< items n = 1..count
    Place place;
    int firstPoint;                  ///< index of item 1 in its point list
    PerPatient<eng::Vec2> position;  ///< for Place::Fixed
    int z;
    PerPatient<Look> look;
    bool tagged;  ///< tag n on the n-th item of its list
};

constexpr Look kShown{255, true};
constexpr Look kClear{0, true};
constexpr Look kHidden{255, false};
constexpr Look kClearHidden{0, false};
constexpr PerPatient<Look> kBoth(Look l) {
    return {l, l};
}
constexpr PerPatient<eng::Vec2> kAt(float x, float y) {
    return {{x, y}, {x, y}};
}
constexpr PerPatient<eng::Vec2> kListed{};
constexpr PerPatient<const char*> kSame(const char* file) {
    return {file, file};
}

constexpr PerPatient<eng::Vec2> kFacePosition{{0.530208f, 0.395833f}, {0.527083f, 0.383333f}};

// clang-format off
constexpr std::array<RowSpec, static_cast<int>(Row::Count)> kRows{{
    {Row::Body, {"curescene/character/1.png", "curescene/character/2.png"}, 1, Place::Fixed, 0,
     kAt(0.5f, 0.5f), 0, kBoth(kShown), false},
    {Row::CryFace, {"curescene/cry.png", "curescene/pain.png"}, 1, Place::Fixed, 0,
     kFacePosition, 0, kBoth(kClear), false},
    {Row::SmileFace, kSame("curescene/smile.png"), 1, Place::Fixed, 0,
     kFacePosition, 0, kBoth(kClear), false},
    {Row::SimpleFace, kSame("curescene/simple.png"), 1, Place::Fixed, 0,
     kFacePosition, 0, kBoth(kShown), false},
    {Row::Eyes, kSame("curescene/eye2.png"), 1, Place::Fixed, 0,
     kAt(0.5125f, 0.527083f), 0, {kHidden, kShown}, false},
    {Row::SadEyes, kSame("curescene/eye3.png"), 1, Place::Fixed, 0,
     kAt(0.5125f, 0.527083f), 0, {kClearHidden, kClear}, false},
    {Row::Eyelids, {"curescene/shutter1.png", "curescene/shutter2.png"}, 1, Place::Fixed, 0,
     {{0.515625f, 0.545833f}, {0.5125f, 0.525f}}, 0, kBoth(kClear), false},
    {Row::Hair, {"hairchangescene/hairs/1.png", "hairchangescene/hairs2/11.png"}, 1,
     Place::Fixed, 0, {{0.525f, 0.661458f}, {0.52035f, 0.46091f}}, 0, kBoth(kClear), false},
    {Row::EraserHair, kSame("curescene/tool/hair/%d.png"), 6, Place::EraserHair, 0,
     kListed, 0, kBoth(kShown), false},
    {Row::ScissorHair,
     {"curescene/tool/hair/sezorhair/%d.png", "curescene/tool/hair/sezorhair2/%d.png"}, 4,
     Place::ScissorHair, 0, kListed, 0, kBoth(kShown), true},
    {Row::BigWound, kSame("curescene/wound/wound.png"), 1, Place::Fixed, 0,
     kAt(0.482812f, 0.714583f), 0, kBoth(kShown), false},
    {Row::Dandruff, kSame("curescene/dandrfuff/%d.png"), 3, Place::Dandruff, 0,
     kListed, 0, kBoth(kShown), false},
    {Row::PusSmall, kSame("curescene/pus/1.png"), 3, Place::Pus, 0,
     kListed, 1, kBoth(kShown), false},
    {Row::PusLarge, kSame("curescene/pus/2.png"), 3, Place::Pus, 3,
     kListed, 1, kBoth(kShown), false},
    {Row::Blisters, kSame("curescene/blister/%d.png"), 3, Place::Blisters, 0,
     kListed, 1, kBoth(kShown), true},
    {Row::FourthBlister, kSame("curescene/blister/2.png"), 1, Place::Fixed, 0,
     kAt(0.625001f, 0.711667f), 1, kBoth(kShown), true},
    {Row::MarkerDots, kSame("curescene/marker/%d.png"), 5, Place::MarkerDots, 0,
     kListed, 0, kBoth(kClear), false},
    {Row::Wounds, kSame("curescene/wound/%d.png"), 4, Place::Wounds, 0,
     kListed, 0, kBoth(kShown), false},
    {Row::BandigePieces, kSame("bandigescene/bandige/%d.png"), 8, Place::Bandage, 0,
     kListed, 1, kBoth(kShown), false},
    {Row::HairDots, kSame("hairdotingscene/%d.png"), 4, Place::HairDots, 0,
     kListed, 0, kBoth(kClear), true},
    {Row::OilPieces, kSame("oilscene/oil/%d.png"), 4, Place::OilPieces, 0,
     kListed, 0, kBoth(kClear), false},
    {Row::Lice, kSame("liceminigame/1.png"), 3, Place::Head, 0,
     kListed, 3, {kClear, kShown}, true},
    {Row::PlantedHair, kSame("oilscene/planted-hair.png"), 1, Place::Fixed, 0,
     kAt(0.536f, 0.7f), 3, kBoth(kClear), false},
}};
// clang-format on

constexpr bool rowsInOrder() {
    for (int i = 0; i < static_cast<int>(Row::Count); ++i) {
        if (kRows[i].row != static_cast<Row>(i)) return false;
    }
    return true;
}
static_assert(rowsInOrder(), "rows are listed in building order");

// ---- point lists ----
constexpr PerPatient<std::array<eng::Vec2, 4>> kScissorHairPoints{
    {{{0.340312f, 0.68146f}, {0.726562f, 0.677708f}, {0.3125f, 0.609583f}, {0.74375f, 0.593958f}}},
    {{{0.3575f, 0.639793f}, {0.657812f, 0.64125f}, {0.275f, 0.5075f}, {0.729688f, 0.491875f}}},
};
constexpr std::array<eng::Vec2, 6> kEraserHairPoints{{{0.71375f, 0.634585f},
                                                      {0.590625f, 0.653125f},
                                                      {0.525f, 0.698958f},
                                                      {0.420313f, 0.692708f},
                                                      {0.357812f, 0.644792f},
                                                      {0.320312f, 0.622916f}}};
constexpr std::array<eng::Vec2, 3> kDandruffPoints{
    {{0.404375f, 0.677293f}, {0.526562f, 0.70375f}, {0.648438f, 0.660625f}}};
constexpr std::array<eng::Vec2, 6> kPusPoints{{{0.650001f, 0.68875f},
                                               {0.578124f, 0.72875f},
                                               {0.415626f, 0.72f},
                                               {0.578126f, 0.728333f},
                                               {0.489062f, 0.6975f},
                                               {0.590626f, 0.675208f}}};
constexpr std::array<eng::Vec2, 3> kBlisterPoints{
    {{0.418751f, 0.737708f}, {0.514062f, 0.755833f}, {0.690626f, 0.6575f}}};
constexpr std::array<eng::Vec2, 5> kMarkerPoints{{{0.374687f, 0.684585f},
                                                  {0.423437f, 0.654791f},
                                                  {0.526563f, 0.660625f},
                                                  {0.635938f, 0.650208f},
                                                  {0.682813f, 0.6825f}}};
constexpr std::array<eng::Vec2, 4> kWoundPoints{{{0.566875f, 0.745002f},
                                                 {0.646875f, 0.646458f},
                                                 {0.423438f, 0.702292f},
                                                 {0.473438f, 0.748125f}}};
constexpr std::array<eng::Vec2, 4> kHairDotPoints{{{0.452812f, 0.732502f},
                                                   {0.607812f, 0.721458f},
                                                   {0.615626f, 0.680416f},
                                                   {0.454688f, 0.692916f}}};
constexpr std::array<eng::Vec2, 4> kOilPoints{
    {{0.629688f, 0.711459f}, {0.632812f, 0.606251f}, {0.384376f, 0.709375f}, {0.3875f, 0.601042f}}};

// ---- bandage strips: left edge at x = (a - 0.02) of the width, middle at y = b of the height
// plus 10 points; they start with no width and the bandage station grows them ----
struct Strip {
    float a;
    float b;
};
constexpr std::array<Strip, 8> kBandageStrips{{{0.38125f, 0.74375f},
                                               {0.326562f, 0.721875f},
                                               {0.551562f, 0.711458f},
                                               {0.475f, 0.6875f},
                                               {0.33125f, 0.669792f},
                                               {0.301562f, 0.675f},
                                               {0.3f, 0.638542f},
                                               {0.296875f, 0.628125f}}};
constexpr float kStripLeftInset = 0.02f;
constexpr float kStripRaise = 10.0f;
constexpr eng::Vec2 kStripAnchor{0.0f, 0.5f};

// ---- head area of the lice: x in [0.3, 0.8), y in [0.6, 0.7) of the window ----
constexpr float kHeadMinX = 0.3f, kHeadMaxX = 0.8f;
constexpr float kHeadMinY = 0.6f, kHeadMaxY = 0.7f;

// ---- timings (seconds), scales, sounds ----
struct Lice {
    float scale = 0.2f;
    float pulseScale = 0.15f;
    float pulseHalf = 0.25f;
    float wanderMax = 3.0f;  ///< a wander step lasts r times this
    float turn = 1.0f;
};
constexpr Lice kLice{};

struct Blink {
    float wait = 3.0f;
    float close = 0.1f;
    float hold = 0.5f;
    float open = 0.1f;
};
constexpr Blink kBlink{};

struct Mood {
    float fade = 0.1f;
    float happyHold = 2.0f;
    float sadHold = 1.0f;
};
constexpr Mood kMood{};

struct Zoom {
    float duration = 1.0f;
    float scale = 1.3f;
    eng::Vec2 position{-0.198437f, -0.122917f};
};
constexpr Zoom kZoom{};

constexpr const char* kManCry = "sounds/mancrysound.wav";
constexpr const char* kGirlScream = "sounds/girlscream.wav";
constexpr const char* kItHurts = "sounds/It Hurts.wav";

}  // namespace plumbrix::layout
