#pragma once
// The hair dots station as data: its pieces, the jab areas around the four dots and the
// timings of the jabs, the dots' fade and the injector's exit.
#include <array>
#include <cstdint>

#include "app/PieceTable.h"
#include "app/Room.h"
#include "engine/base/Geometry.h"

namespace plumbrix::hairdots {

/// The station's pieces, in building order.
enum class Part {
    Background,
    Figure,
    Table,
    Tray,
    TableInjector,
    Injector,
    HandHint,
    NextButton,
    Count
};

// clang-format off
inline constexpr std::array<pieces::Row<Part>, int(Part::Count)> kParts{{
    room::background(Part::Background),
    room::figure(Part::Figure),
    room::table(Part::Table),
    room::tray(Part::Tray),
    {.id = Part::TableInjector, .image = "hairdotingscene/injetor-tabel.png", .z = 2,
     .at = {0.5f, 0.070417f}},
    // The needle's tip, the injector's bottom-right corner, sits on its position; tag 1 while
    // a finger holds it.
    {.id = Part::Injector, .image = "hairdotingscene/injetor.png", .z = 2,
     .at = {0.5f, 0.070417f}, .look = pieces::kHidden, .anchor = {1, 0}, .tag = 0},
    {.id = Part::HandHint, .image = "curescene/hand.png", .at = {0.421875f, 0.808333f},
     .look = {.pulses = true}},
    {.id = Part::NextButton, .image = "curescene/tool/1.png", .at = {0.50312f, 0.789583f},
     .look = {.visible = false, .pulses = true}},
}};
// clang-format on

/// Where the jabs around a dot land: fractions of the window, x from-to, y from-to.
struct JabArea {
    int spot;
    float x0, x1;
    float y0, y1;
};
inline constexpr std::array<JabArea, 4> kJabAreas{{
    {0, 0.35f, 0.45f, 0.8f, 0.85f},
    {1, 0.5f, 0.6f, 0.78f, 0.83f},
    {2, 0.55f, 0.65f, 0.7f, 0.75f},
    {3, 0.35f, 0.45f, 0.7f, 0.78f},
}};
static_assert([] {
    for (std::size_t i = 0; i < kJabAreas.size(); ++i)
        if (kJabAreas[i].spot != int(i)) return false;
    return true;
}());
inline constexpr int kLastSpot = int(kJabAreas.size()) - 1;

/// Seconds, points and counts of the flow.
struct Timings {
    int jabs = 9;          ///< per spot
    float jabDown = 0.1f;  ///< move to the jab point
    float jabUp = 0.1f;    ///< move back up by `lift`
    eng::Vec2 lift{0, 50};
    float dotDelay = 2;  ///< after the injector arrives
    float dotFade = 2;
    float leave = 1;    ///< the injector's exit to the left
    float spin = 0.3f;  ///< one turn during the exit
    int spins = 3;
};
inline constexpr Timings kTimes{};

inline constexpr const char* kStitch = "sounds/stitch.wav";

}  // namespace plumbrix::hairdots
