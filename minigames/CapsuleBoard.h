#pragma once
// The capsule maze as data: the pictures and their places, the tubes (track bars) and germ
// zones as hit areas, the pipe mouths, the cells, the germs and their patrols, the steering
// rules with their pipe rides, the timings and the sounds. Points are design points (origin
// bottom-left), angles degrees clockwise, durations seconds.
#include <array>
#include <cstddef>
#include <optional>

#include "app/PieceTable.h"
#include "engine/base/Geometry.h"

namespace plumbrix::capsule {

/// Every capsule starts here, and the next one is put here after a loss.
inline constexpr eng::Vec2 kStart{322, 802};
/// Where every germ starts and goes back to after taking a capsule.
inline constexpr eng::Vec2 kGermHouse{302, 458};

using pieces::Place;
using pieces::Source;

// ---- single pictures and the score, in building order ----
// clang-format off
inline constexpr pieces::Piece kBackground{.image = "minigame/bg.png", .place = Place::Points, .at = {320, 480}};
inline constexpr pieces::Piece kLines{.image = "minigame/lines.png", .z = 1, .place = Place::Points, .at = {320, 456}};
/// Clear until the game ends.
inline constexpr pieces::Piece kTryAgain{.image = "minigame/btn_try_again.png", .z = 10, .place = Place::Points, .at = {44, 800}, .look = pieces::kClear};
inline constexpr pieces::Piece kSkip{.image = "minigame/btn_skip.png", .z = 10, .place = Place::Points, .at = {592, 800}, .look = pieces::kClear};
inline constexpr pieces::Piece kLifeBar{.image = "minigame/grid.png", .z = 5, .place = Place::Points, .at = {306, 32}};
inline constexpr float kLifeIconScale = 0.5f;
/// Life icon k; capsule k shows the same picture.
inline constexpr std::array<pieces::Piece, 3> kLifeIcons{{
    {.image = "minigame/life/p-3.png", .z = 5, .place = Place::Points, .at = {378, 26}, .look = {.scale = kLifeIconScale}},
    {.image = "minigame/life/p-2.png", .z = 5, .place = Place::Points, .at = {312, 26}, .look = {.scale = kLifeIconScale}},
    {.image = "minigame/life/p-1.png", .z = 5, .place = Place::Points, .at = {244, 26}, .look = {.scale = kLifeIconScale}},
}};
inline constexpr pieces::Piece kScoreBar{.image = "minigame/score-bar.png", .z = 9, .place = Place::Points, .at = {56, 798}};
/// A bitmap-font label; "Score: 00" stands until the first point, then "Score: %d".
inline constexpr pieces::Piece kScoreLabel{.source = Source::Given, .z = 9, .place = Place::Points, .at = {2, 806}, .anchor = {0, 0.5f}};
// clang-format on
inline constexpr const char* kScoreFont = "minigame/timerfont.fnt";
inline constexpr const char* kScoreStart = "Score: 00";
inline constexpr const char* kScoreFormat = "Score: %d";

/// Capsule k at the start, squeezed to kCapsuleScaleX in x (a look scales both ways, so the
/// game sets it): the first hidden until go, the others clear until their turn.
inline constexpr int kCapsuleZ = 5;
inline constexpr float kCapsuleScaleX = 0.7f;
constexpr pieces::Piece capsulePiece(std::size_t k) {
    return {.image = kLifeIcons[k].image,
            .z = kCapsuleZ,
            .place = Place::Points,
            .at = kStart,
            .look = k == 0 ? pieces::kHidden : pieces::kClear};
}

/// one, two, three, go: clear until their step.
inline constexpr std::array<const char*, 4> kCountdown{"minigame/one.png", "minigame/two.png",
                                                       "minigame/three.png", "minigame/Go.png"};
constexpr pieces::Piece countdownPiece(std::size_t step) {
    return {.image = kCountdown[step], .at = {0.5f, 0.647917f}, .look = pieces::kClear};
}

/// A tube or a germ zone: a hidden hit area of `size` centred on `centre`, turned clockwise.
constexpr pieces::Piece hitArea(eng::Size size, eng::Vec2 centre, float rotation = 0) {
    return {.source = Source::Area,
            .blank = size,
            .z = 3,
            .place = Place::Points,
            .at = centre,
            .look = {.visible = false, .rotation = rotation}};
}

// ---- track bars: the tubes a capsule can be steered along (hidden hit areas) ----
struct Bar {
    int number;  ///< recN
    eng::Size size;
    eng::Vec2 centre;
    float rotation;
};
// clang-format off
inline constexpr std::array<Bar, 36> kBars{{
    // rec  size (w x h)   centre       rotation
    { 1, {270,  30}, {122, 730}, -37},
    { 2, {270,  30}, {480, 254}, -37},
    { 3, {270,  30}, {524, 162}, -37},
    { 4, {220,  30}, {510, 744},  30},
    { 5, { 30, 180}, {586, 428},   0},
    { 6, { 10, 200}, {498, 492}, -10},
    { 7, { 30, 130}, {132, 490},   0},
    { 8, {180,  30}, {150, 252},  40},
    { 9, {190,  30}, {104, 184},  40},
    {10, { 30, 130}, { 44, 456},   0},
    {11, {250,  30}, {306, 706},  -5},
    {12, {210,  30}, {318, 806},   0},
    {13, {170,  30}, {132, 632}, -47},
    {14, {170,  30}, {488, 660},  40},
    {15, {240,  30}, {298,  96},  10},
    {16, {180,  30}, {284, 184},   8},
    {17, {180,  30}, {314, 626},   0},
    {18, { 30, 210}, {180, 338}, -40},
    {19, {170,  30}, {322, 262},   0},
    {20, {170,  30}, {458, 328}, -50},
    {21, { 80,  30}, {442, 608},  25},
    {22, {140,  30}, {184, 586}, -40},
    {23, { 30,  75}, { 62, 544},  15},
    {24, { 30, 100}, {572, 564}, -15},
    {25, { 30, 100}, { 64, 348}, -15},
    {26, { 30, 130}, { 22, 582}, -10},
    {27, { 30, 150}, { 36, 316},   5},
    {28, { 30, 150}, {594, 612},  10},
    {29, { 30,  80}, {288, 224},  19},
    {30, { 30,  80}, {460, 638},  19},
    {31, { 30,  90}, {156, 610},   0},
    {32, { 30,  80}, {350, 756},  19},
    {33, { 30,  90}, {296, 762},   0},
    {34, { 30,  80}, {356, 134},  19},
    {35, { 30,  90}, {248, 136},   0},
    {36, { 30,  80}, {306, 146},  19},
}};
// clang-format on

// ---- germ zones: a germ takes a capsule only while the capsule overlaps one ----
struct Zone {
    int number;  ///< ZN
    eng::Size size;
    eng::Vec2 centre;
};
// clang-format off
inline constexpr std::array<Zone, 10> kZones{{
    { 1, { 80, 130}, {280, 158}},
    { 2, {230,  30}, {336, 624}},
    { 3, {210,  50}, {120, 348}},
    { 4, { 90, 130}, {324, 778}},
    { 5, { 50,  80}, {610, 586}},
    { 6, { 50,  40}, {170, 596}},
    { 7, {100,  80}, {402, 312}},
    { 8, { 40,  40}, { 22, 566}},
    { 9, {230, 230}, {306, 380}},  // holds the germ house
    {10, { 40,  80}, {340, 110}},
}};
// clang-format on

// ---- pipe mouths: hidden pictures whose box is a pipe entrance's trigger ----
struct Mouth {
    int number;  ///< MN
    eng::Vec2 at;
};
/// Its trigger is the box of "minigame/particle.png" at scale 0.5.
constexpr pieces::Piece mouthPiece(const Mouth& mouth) {
    return {.image = "minigame/particle.png",
            .z = 5,
            .place = Place::Points,
            .at = mouth.at,
            .look = {.visible = false, .scale = 0.5f}};
}
// clang-format off
inline constexpr std::array<Mouth, 21> kMouths{{
    { 1, { 382.419f,  811.825f}}, { 2, { 612.419f,  699.825f}}, { 3, { 234.419f,  823.825f}},
    { 4, {  -1.581f,  663.825f}}, { 5, { 580.419f,  525.825f}}, { 6, { 368.419f,  181.825f}},
    { 7, { 212.419f,  197.825f}}, { 8, {  88.419f,  329.825f}}, { 9, {  32.419f,  509.825f}},
    {10, {  44.419f,  385.825f}}, {11, {  30.419f,  263.825f}}, {12, { 196.419f,  109.825f}},
    {13, { 398.419f,   81.825f}}, {14, {  74.419f,  575.825f}}, {15, { 260.419f,  733.826f}},
    {16, { 388.419f,  737.825f}}, {17, { 536.419f,  611.825f}}, {18, { 472.419f,  589.825f}},
    {19, { 468.419f,  339.825f}}, {20, { 146.419f,  549.825f}}, {21, { 130.419f,  395.825f}},
}};
// clang-format on

// ---- cells: one point each ----
enum class CellKind { Red, White };
constexpr const char* cellImage(CellKind kind) {
    return kind == CellKind::Red ? "minigame/red-cell.png" : "minigame/wight-cell.png";
}
struct Cell {
    int number;  ///< CN
    CellKind kind;
    eng::Vec2 at;
};
inline constexpr CellKind R = CellKind::Red;
inline constexpr CellKind W = CellKind::White;
// clang-format off
inline constexpr std::array<Cell, 50> kCells{{
    { 1, R, {422, 790}}, { 2, W, {494, 758}},
    { 3, R, {546, 714}}, { 4, R, {220, 788}},
    { 5, W, {148, 766}}, { 6, R, {106, 730}},
    { 7, W, { 68, 690}}, { 8, R, { 34, 650}},
    { 9, R, { 44, 502}}, {10, W, { 42, 458}},
    {11, R, { 48, 404}}, {12, R, {140, 528}},
    {13, W, {124, 476}}, {14, R, {130, 426}},
    {15, R, { 94, 296}}, {16, W, {140, 258}},
    {17, R, {184, 216}}, {18, R, { 44, 246}},
    {19, W, { 82, 188}}, {20, R, {124, 156}},
    {21, W, {158, 126}}, {22, R, {478, 568}},
    {23, W, {494, 520}}, {24, R, {506, 464}},
    {25, W, {504, 406}}, {26, R, {496, 366}},
    {27, R, {586, 502}}, {28, W, {592, 444}},
    {29, R, {584, 388}}, {30, W, {564, 334}},
    {31, R, {534, 292}}, {32, W, {514, 256}},
    {33, R, {476, 224}}, {34, W, {436, 210}},
    {35, R, {386, 192}}, {36, R, {620, 258}},
    {37, W, {582, 222}}, {38, R, {542, 176}},
    {39, W, {496, 140}}, {40, R, {446, 120}},
    {41, R, {400, 718}}, {42, W, {448, 698}},
    {43, R, {484, 670}}, {44, W, {508, 646}},
    {45, R, {536, 626}}, {46, R, {248, 714}},
    {47, W, {194, 692}}, {48, R, {156, 672}},
    {49, W, {124, 630}}, {50, R, { 86, 588}},
}};
// clang-format on
constexpr pieces::Piece cellPiece(const Cell& cell) {
    return {.image = cellImage(cell.kind),
            .z = 1,
            .place = Place::Points,
            .at = cell.at,
            .look = {.scale = 0.6f}};
}

// ---- germs and their patrol loops ----
/// One step of a patrol: a move-to, an instant flip of the picture, or a wait.
struct PatrolStep {
    enum class Do { Move, FlipOn, FlipOff, Wait };
    Do what;
    eng::Vec2 to;
    float seconds;
};
constexpr PatrolStep go(float x, float y, float seconds) {
    return {PatrolStep::Do::Move, {x, y}, seconds};
}
constexpr PatrolStep flip(bool on) {
    return {on ? PatrolStep::Do::FlipOn : PatrolStep::Do::FlipOff, {}, 0};
}
constexpr PatrolStep wait(float seconds) {
    return {PatrolStep::Do::Wait, {}, seconds};
}
struct Patrol {
    std::array<PatrolStep, 9> steps;
    std::size_t count;
};
template <class... Steps>
constexpr Patrol loop(Steps... steps) {
    return {{steps...}, sizeof...(steps)};
}

struct Germ {
    int tag;
    const char* image;
    Patrol patrol;  ///< repeated for ever, from wherever the germ stands
};
/// Germs with these tags wait hidden in the house from setup until it opens.
inline constexpr int kLastHouseGerm = 4;
// clang-format off
inline constexpr std::array<Germ, 8> kGerms{{
    {1, "minigame/g-1.png", loop(go(202, 12, 3), go(44, 120, 1), go(22, 88, 0.3f), go(44, 120, 0.3f),
                                 go(22, 88, 0.3f), go(44, 120, 0.3f), go(22, 88, 0.3f),
                                 go(202, 12, 1), go(302, 458, 3.3f))},
    {2, "minigame/g-2.png", loop(go(296, 930, 5.7f), go(44, 922, 2), flip(true), go(218, 940, 2),
                                 go(430, 402, 3.8f), flip(false), go(302, 458, 1.8f))},
    {3, "minigame/g-3.png", loop(go(302, 606, 1), go(6, 586, 1), go(302, 606, 1), go(298, 380, 1),
                                 go(12, 336, 2), go(298, 380, 0.5f))},
    {4, "minigame/g-4.png", loop(go(442, 304, 1), go(210, 392, 1.5f), go(372, 56, 3), go(610, 14, 1),
                                 go(624, 102, 1), go(170, 4, 2), go(328, 418, 2))},
    {5, "minigame/g-3.png", loop(go(400, 946, 4), go(592, 924, 1), go(618, 778, 1),
                                 go(268, 934, 2.5f), go(304, 474, 2.5f))},
    {6, "minigame/g-2.png", loop(go(26, 124, 0.3f), go(16, 68, 0.3f), flip(true))},
    {7, "minigame/g-1.png", loop(go(608, 932, 0.3f), go(598, 798, 0.3f), go(522, 852, 0.3f))},
    {8, "minigame/g-4.png", loop(go(354, 598, 1), go(624, 628, 1), go(354, 598, 1), go(302, 458, 1),
                                 wait(0.5f))},
}};
// clang-format on
/// Germ `tag` in the house.
constexpr pieces::Piece germPiece(int tag) {
    return {.image = kGerms[std::size_t(tag - 1)].image,
            .place = Place::Points,
            .at = kGermHouse,
            .look = {.visible = tag > kLastHouseGerm, .scale = 0.6f},
            .tag = tag};
}
/// The order in which the house lets its germs out.
inline constexpr std::array<int, 4> kHouseOrder{1, 2, 4, 3};
/// The order in which a win freezes the germs.
inline constexpr std::array<int, 8> kFreezeOrder{5, 6, 7, 8, 1, 4, 2, 3};

// ---- smoke: the capsule's and one per germ ----
inline constexpr pieces::Piece kSmokePiece{
    .source = Source::Given, .place = Place::Points, .at = {320, 480}};
struct Smoke {
    float life;
    float duration;
    eng::Color4F start;
    eng::Color4F end;
    eng::Vec2 gravity;
    float rate;  ///< particles per second
};
inline constexpr Smoke kSmoke{.life = 0.5f,
                              .duration = 0.5f,
                              .start = {166 / 255.0f, 166 / 255.0f, 166 / 255.0f, 1},
                              .end = {0, 0, 0, 1},
                              .gravity = {0, 100},
                              .rate = 250};

// ---- pipes: eleven pipes, each ridden once per game from either end ----
inline constexpr int kPipeCount = 11;

enum class Entry {
    E1a,
    E1b,
    E2a,
    E2b,
    E3a,
    E3b,
    E3c,
    E4a,
    E4b,
    E5a,
    E5b,
    E6a,
    E6b,
    E7a,
    E7b,
    E8a,
    E9a,
    E9b,
    E10a,
    E10b,
    E11a,
    E11b,
    Count,
    None,  ///< an empty slot of a bar rule
};

/// One step of a ride: a move-to, or an instant turn to an angle.
struct RideStep {
    bool turn;
    eng::Vec2 to;
    float seconds;
    float angle;
};
constexpr RideStep move(float x, float y, float seconds) {
    return {false, {x, y}, seconds, 0};
}
constexpr RideStep turn(float angle) {
    return {true, {}, 0, angle};
}
struct Ride {
    std::array<RideStep, 5> steps;
    std::size_t count;
};
template <class... Steps>
constexpr Ride ride(Steps... steps) {
    return {{steps...}, sizeof...(steps)};
}

/// No heading or rotation: the capsule keeps the one it has.
inline constexpr std::optional<float> kKeep = std::nullopt;

struct PipeEntry {
    Entry entry;
    int pipe;
    int mouth;  ///< MN
    eng::Vec2 setAt;
    std::optional<float> rotation;
    Ride ride;
    bool levelAfter = false;  ///< every capsule turned to 0 when the ride ends
};
// clang-format off
inline constexpr std::array<PipeEntry, std::size_t(Entry::Count)> kEntries{{
    // entry       pipe mouth set at        rotation  ride
    {Entry::E1a,   1,  1, {394, 814},  30, ride(move(556.419f, 707.825f, 2.5f))},
    {Entry::E1b,   1,  2, {590, 692},  30, ride(move(420, 804, 2.5f))},
    {Entry::E2a,   2,  3, {206, 798}, -37, ride(move(40, 678, 2.5f))},
    {Entry::E2b,   2,  4, { 30, 668}, -37, ride(move(206, 798, 2.5f)), true},
    {Entry::E3a,   3,  9, { 42, 524},  90, ride(move(46, 410, 2.5f))},
    {Entry::E3b,   3,  9, { 42, 524},  90, ride(move(42, 410, 2.5f))},
    {Entry::E3c,   3, 10, { 46, 398},  90, ride(move(40, 484, 2.5f))},
    {Entry::E4a,   4,  7, {208, 202},  40, ride(move(104, 284, 2.5f))},
    {Entry::E4b,   4,  8, { 92, 304},  40, ride(move(188, 222, 2.5f))},
    {Entry::E5a,   5, 12, {170, 130},  40, ride(move(54, 226, 2.5f))},
    {Entry::E5b,   5, 11, { 48, 234},  40, ride(move(168, 134, 2.5f))},
    {Entry::E6a,   6, 15, {256, 712},  -5, ride(move(210, 700, 0.5f), turn(-52), move(98, 602, 2))},
    {Entry::E6b,   6, 14, { 86, 588}, -52, ride(move(174, 680, 2), turn(-5), move(236, 712, 0.5f))},
    {Entry::E7a,   7, 16, {374, 730},  -5, ride(move(430, 712, 0.7f), turn(40), move(540, 622, 1.8f))},
    {Entry::E7b,   7, 17, {558, 604},  40, ride(move(456, 688, 1.5f), turn(-5), move(410, 716, 0.8f))},
    {Entry::E8a,   8, 13, {404,  90}, -37, ride(move(606, 234, 2.5f))},
    {Entry::E9a,   9,  5, {584, 520},  90, ride(move(578, 374, 2), turn(110), move(478, 216, 2),
                                                turn(0), move(402, 192, 1))},
    {Entry::E9b,   9,  6, {352, 180},   0, ride(move(478, 216, 1), turn(110), move(576, 346, 2),
                                                turn(90), move(584, 492, 2))},
    {Entry::E10a, 10, 19, {474, 344}, -45, ride(move(514, 406, 1), turn(75), move(484, 562, 2.5f))},
    {Entry::E10b, 10, 18, {478, 580},  75, ride(move(514, 406, 2.5f), turn(-45), move(492, 360, 1))},
    {Entry::E11a, 11, 21, {146, 382}, kKeep, ride(move(122, 414, 1), turn(90), move(142, 528, 1.5f))},
    {Entry::E11b, 11, 20, {152, 552}, kKeep, ride(move(136, 542, 1), turn(90), move(132, 444, 1.5f))},
}};
// clang-format on
static_assert([] {
    for (std::size_t i = 0; i < kEntries.size(); ++i)
        if (std::size_t(kEntries[i].entry) != i) return false;
    return true;
}());

constexpr const PipeEntry& entry(Entry e) {
    return kEntries[std::size_t(e)];
}

// ---- steering: the bar rules, tested in this order on every move ----
struct BarRule {
    int bar;                       ///< recN
    std::optional<float> heading;  ///< the capsule's rotation on this bar
    std::array<Entry, 2> entries;  ///< tried in order
};
inline constexpr std::array<Entry, 2> kNoPipe{Entry::None, Entry::None};
// clang-format off
inline constexpr std::array<BarRule, 36> kBarRules{{
    { 1, -37,   kNoPipe},
    { 3, -37,   kNoPipe},
    { 4,  30,   kNoPipe},
    { 9,  40,   kNoPipe},
    {12,   0,   {Entry::E2a, Entry::E1a}},
    {15,   0,   {Entry::E5a, Entry::E8a}},
    {26,  65,   {Entry::E2b, Entry::E3a}},
    {27, -65,   {Entry::E3c, Entry::E5b}},
    {28, -65,   {Entry::E1b, Entry::E9a}},
    { 2, -37,   kNoPipe},
    { 5,  90,   kNoPipe},
    { 8,  40,   kNoPipe},
    {10,  90,   kNoPipe},
    {11,  -5,   {Entry::E6a, Entry::E7a}},
    {13, -52,   kNoPipe},
    {14,  40,   kNoPipe},
    {16,   8,   {Entry::E4a, Entry::E9b}},
    {23, -75,   {Entry::E3b, Entry::E6b}},
    {24,  90,   {Entry::E7b, Entry::E9a}},
    {25,  75,   {Entry::E3c, Entry::E4b}},
    { 6,  75,   kNoPipe},
    { 7,  90,   kNoPipe},
    {17,   0,   kNoPipe},
    {18,  47,   {Entry::E11a, Entry::None}},
    {19,   0,   kNoPipe},
    {20, -40,   {Entry::E10a, Entry::None}},
    {21,  20,   {Entry::E10b, Entry::None}},
    {22, -40,   {Entry::E11b, Entry::None}},
    {29, -20,   kNoPipe},
    {30, -85,   kNoPipe},
    {31,  90,   kNoPipe},
    {32, kKeep, kNoPipe},
    {33, kKeep, kNoPipe},
    {34, kKeep, kNoPipe},
    {35, kKeep, kNoPipe},
    {36, kKeep, kNoPipe},
}};
// clang-format on

// ---- timings ----
inline constexpr float kCountdownGap = 1.2f;     ///< between one, two, three and go
inline constexpr float kGoToPlay = 2.0f;         ///< from go to the start of play
inline constexpr float kCountdownFade = 0.8f;    ///< each countdown picture's fade-out
inline constexpr float kFirstMonster = 5.0f;     ///< from setup to the first monster sound
inline constexpr float kMonsterGap = 1.0f;       ///< between monster sounds
inline constexpr float kHouseOpens = 5.0f;       ///< from the start of play to the house opening
inline constexpr float kNextCapsuleWait = 1.0f;  ///< from a loss until the next capsule is in play
inline constexpr float kButtonsAfterWin = 2.0f;
/// When killGerm1..killGerm8 burst their germ, counted from the win.
inline constexpr std::array<float, 8> kBurstAt{0, 0.3f, 0.6f, 0.9f, 1.2f, 1.5f, 1.8f, 2.0f};

// ---- sounds ----
inline constexpr const char* kMusic = "sounds/flappy game bg.wav";
inline constexpr const char* kReadyGo = "sounds/readyGo.mp3";
inline constexpr const char* kClick = "sounds/click.mp3";
inline constexpr const char* kGameOver = "sounds/game over.wav";
inline constexpr const char* kBurst = "sounds/killing white blood cells.wav";
inline constexpr const char* kMonsterFormat = "sounds/monstersound %d.wav";
/// Preloaded, although only monster sounds 1 to 3 are ever played.
inline constexpr std::array<int, 3> kPreloadedMonsters{1, 4, 5};
inline constexpr float kEffectsVolume = 0.5f;

}  // namespace plumbrix::capsule
