#pragma once
// The lice hunt as data: the backdrop, the lice and how they pulse and crawl, the squash.
#include "app/PieceTable.h"

namespace plumbrix::lice {

using pieces::Place;

inline constexpr pieces::Piece kBackground{.image = "hairtransplantscene/bg.png",
                                           .at = {0.5f, 0.5f}};
inline constexpr const char* kSquashed = "liceminigame/2.png";
inline constexpr const char* kMusic = "sounds/licebgmusic.wav";

inline constexpr int kLice = 15;

struct Louse {
    float pulseLow = 0.4f;
    float pulseLowTime = 0.35f;
    float pulseHigh = 0.5f;
    float pulseHighTime = 0.25f;
    float crawlMax = 2.0f;  ///< a crawl step lasts r times this
    float turn = 1.0f;
};
inline constexpr Louse kLouseMoves{};

inline constexpr const char* kLouseImage = "liceminigame/1.png";
/// Louse `tag` at a drawn point; its opacity of 255 (the engine's own) marks it alive.
inline constexpr pieces::Piece lousePiece(eng::Vec2 at, int tag) {
    return {.image = kLouseImage,
            .place = Place::Points,
            .at = at,
            .look = {.scale = 0.35f},
            .tag = tag};
}

/// Lice start and crawl in x and y from -0.4 to 1.4 of the window: mostly off screen.
inline constexpr float kRangeMin = -0.4f, kRangeMax = 1.4f;

struct Squash {
    float scale = 1.0f;
    float grow = 0.1f;
    float fade = 1.0f;
};
inline constexpr Squash kSquash{};

}  // namespace plumbrix::lice
