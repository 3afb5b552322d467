#pragma once
// The room the stations treat the patient in, as rows for a station's piece table: the wall
// behind, the patient figure as the screen before left it, the table and the tray standing on
// the bottom edge, and the next button against the right edge. Its members are Station's.
#include "app/PieceTable.h"

namespace plumbrix::room {

template <class Id>
constexpr pieces::Row<Id> background(Id id) {
    return {.id = id, .image = "curescene/bg.png", .at = {0.5f, 0.5f}};
}

/// The station poses the figure once it is on the layer.
template <class Id>
constexpr pieces::Row<Id> figure(Id id) {
    return {.id = id, .source = pieces::Source::Given, .place = pieces::Place::Kept};
}

template <class Id>
constexpr pieces::Row<Id> table(Id id) {
    return {.id = id,
            .image = "curescene/tool/tabel.png",
            .place = pieces::Place::OnFloor,
            .at = {0.5f, 0}};
}

template <class Id>
constexpr pieces::Row<Id> tray(Id id) {
    return {.id = id,
            .image = "curescene/tool/tray.png",
            .place = pieces::Place::OnFloor,
            .at = {0.5f, 0}};
}

/// Hidden and pulsing until the station's work is done, over the other pieces (z 2).
template <class Id>
constexpr pieces::Row<Id> nextButton(Id id) {
    return {.id = id,
            .image = "selection/next.png",
            .z = 2,
            .place = pieces::Place::RightEdge,
            .at = {0, 0.8f},
            .look = {.visible = false, .pulses = true}};
}

}  // namespace plumbrix::room
