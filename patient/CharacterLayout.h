#pragma once
// The patient figure's pieces as data: rows in building order, point lists and bandage strips.
// Every position is a fraction of the window; a pair holds patient 1's value, then patient 2's.
#include <array>

#include "app/PieceTable.h"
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

using pieces::kClear;
using pieces::kClearHidden;
using pieces::kHidden;
using pieces::kShown;
using pieces::Place;

struct Lice {
    float scale = 0.2f;
    float pulseScale = 0.15f;
    float pulseHalf = 0.25f;
    float wanderMax = 3.0f;  ///< a wander step lasts r times this
    float turn = 1.0f;
};
constexpr Lice kLice{};

constexpr eng::Vec2 kStripAnchor{0.0f, 0.5f};
constexpr PerPatient<eng::Vec2> kFacePosition{{0.530208f, 0.395833f}, {0.527083f, 0.383333f}};

using Rows = std::array<pieces::Row<Row>, int(Row::Count)>;
/// Patient 1's figure. A row placed at Points is a list: the figure makes one item for each
/// point of the row's list, a "%d" in the image takes the item number n and a tag counts up
/// from item 1's.
// clang-format off
constexpr Rows kPatient1{{
    {.id = Row::Body, .image = "curescene/character/1.png", .image2 = "curescene/character/2.png", .at = {0.5f, 0.5f}},
    {.id = Row::CryFace, .image = "curescene/cry.png", .image2 = "curescene/pain.png", .at = kFacePosition.p1, .look = kClear},
    {.id = Row::SmileFace, .image = "curescene/smile.png", .at = kFacePosition.p1, .look = kClear},
    {.id = Row::SimpleFace, .image = "curescene/simple.png", .at = kFacePosition.p1},
    {.id = Row::Eyes, .image = "curescene/eye2.png", .at = {0.5125f, 0.527083f}, .look = kHidden},
    {.id = Row::SadEyes, .image = "curescene/eye3.png", .at = {0.5125f, 0.527083f}, .look = kClearHidden},
    {.id = Row::Eyelids, .image = "curescene/shutter1.png", .image2 = "curescene/shutter2.png", .at = {0.515625f, 0.545833f}, .look = kClear},
    {.id = Row::Hair, .image = "hairchangescene/hairs/1.png", .image2 = "hairchangescene/hairs2/11.png", .at = {0.525f, 0.661458f}, .look = kClear},
    {.id = Row::EraserHair, .image = "curescene/tool/hair/%d.png", .place = Place::Points},
    {.id = Row::ScissorHair, .image = "curescene/tool/hair/sezorhair/%d.png", .image2 = "curescene/tool/hair/sezorhair2/%d.png", .place = Place::Points, .tag = 1},
    {.id = Row::BigWound, .image = "curescene/wound/wound.png", .at = {0.482812f, 0.714583f}},
    {.id = Row::Dandruff, .image = "curescene/dandrfuff/%d.png", .place = Place::Points},
    {.id = Row::PusSmall, .image = "curescene/pus/1.png", .z = 1, .place = Place::Points},
    {.id = Row::PusLarge, .image = "curescene/pus/2.png", .z = 1, .place = Place::Points},
    {.id = Row::Blisters, .image = "curescene/blister/%d.png", .z = 1, .place = Place::Points, .tag = 1},
    // The fourth blister goes on numbering the list of blisters.
    {.id = Row::FourthBlister, .image = "curescene/blister/2.png", .z = 1, .at = {0.625001f, 0.711667f}, .tag = 4},
    {.id = Row::MarkerDots, .image = "curescene/marker/%d.png", .place = Place::Points, .look = kClear},
    {.id = Row::Wounds, .image = "curescene/wound/%d.png", .place = Place::Points},
    // Strips start with no width (their x scale) and grow at the bandage station.
    {.id = Row::BandigePieces, .image = "bandigescene/bandige/%d.png", .z = 1, .place = Place::Points, .anchor = kStripAnchor},
    {.id = Row::HairDots, .image = "hairdotingscene/%d.png", .place = Place::Points, .look = kClear, .tag = 1},
    {.id = Row::OilPieces, .image = "oilscene/oil/%d.png", .place = Place::Points, .look = kClear},
    // Each louse on a random point of the head, wandering from the start.
    {.id = Row::Lice, .image = "liceminigame/1.png", .z = 3, .place = Place::Points, .look = {.opacity = 0, .scale = kLice.scale}, .tag = 1},
    {.id = Row::PlantedHair, .image = "oilscene/planted-hair.png", .z = 3, .at = {0.536f, 0.7f}, .look = kClear},
}};
// clang-format on

/// Patient 2's figure: patient 1's rows but for these places and looks.
constexpr Rows kPatient2 = [] {
    Rows rows = kPatient1;
    for (Row face : {Row::CryFace, Row::SmileFace, Row::SimpleFace})
        rows[int(face)].at = kFacePosition.p2;
    rows[int(Row::Eyes)].look = kShown;
    rows[int(Row::SadEyes)].look = kClear;
    rows[int(Row::Eyelids)].at = {0.5125f, 0.525f};
    rows[int(Row::Hair)].at = {0.52035f, 0.46091f};
    rows[int(Row::Lice)].look = {.scale = kLice.scale};
    return rows;
}();
constexpr PerPatient<Rows> kRows{kPatient1, kPatient2};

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

// ---- head area of the lice: x in [0.3, 0.8), y in [0.6, 0.7) of the window ----
constexpr float kHeadMinX = 0.3f, kHeadMaxX = 0.8f;
constexpr float kHeadMinY = 0.6f, kHeadMaxY = 0.7f;

// ---- timings (seconds), scales, sounds ----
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
