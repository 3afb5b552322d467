// The placeholder pictures fit what the game does with them: closed lids hide the eyes they
// close, and where the game sets a button or writes a text over a picture, the picture bakes
// nothing there. Checked on the decoded pictures of the generated pack. Positions are the
// game's layout in window points (640 x 960, y up), turned into each picture's pixels.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/assets/PackFiles.h"

using namespace packtest;

namespace {

struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

Pixels load(const std::string& relative) {
    Pixels p;
    SDL_Surface* s = IMG_Load(assetPath(relative).c_str());
    if (!s) {
        ADD_FAILURE() << relative << ": " << IMG_GetError();
        return p;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) {
        ADD_FAILURE() << relative << ": " << SDL_GetError();
        return p;
    }
    p.w = rgba->w, p.h = rgba->h;
    p.rgba.resize(size_t(p.w) * size_t(p.h) * 4);
    for (int y = 0; y < p.h; ++y)
        std::copy_n(static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                    size_t(p.w) * 4, &p.rgba[size_t(y) * size_t(p.w) * 4]);
    SDL_FreeSurface(rgba);
    return p;
}

// A picture centred on a window point: its pixel under that window point, or false off it.
struct Placed {
    const Pixels& pixels;
    float x, y;  ///< centre, window points
    bool pixelAt(float wx, float wy, int& px, int& py) const {
        px = int(std::floor(wx - (x - float(pixels.w) / 2)));
        py = int(std::floor((y + float(pixels.h) / 2) - wy));
        return px >= 0 && py >= 0 && px < pixels.w && py < pixels.h;
    }
};

// ---- closed lids

struct Lids {
    const char* patient;
    const char* eyes;  ///< the picture that shows the eye whites
    float eyesX, eyesY;
    const char* lids;
    float lidsX, lidsY;
};
// Patient 1's eyes are drawn on the full-window body; patient 2 wears "curescene/eye2.png".
constexpr std::array<Lids, 2> kLids{{
    {"patient 1", "curescene/character/1.png", 320, 480, "curescene/shutter1.png", 330, 524},
    {"patient 2", "curescene/eye2.png", 328, 506, "curescene/shutter2.png", 328, 504},
}};

bool isEyeWhite(const uint8_t* p) {
    return p[3] >= 128 && p[0] >= 240 && p[1] >= 240 && p[2] >= 240;
}

TEST(PictureRoom, ClosedLidsHideTheEyeWhites) {
    for (const Lids& l : kLids) {
        const Pixels eyes = load(l.eyes), lids = load(l.lids);
        ASSERT_GT(lids.w, 0) << l.patient;
        const Placed eyesAt{eyes, l.eyesX, l.eyesY}, lidsAt{lids, l.lidsX, l.lidsY};
        int whites = 0, shown = 0;
        std::string first;
        // The band of the face around the lids, with room above and below them.
        for (float wy = l.lidsY - float(lids.h); wy < l.lidsY + float(lids.h); wy += 1)
            for (float wx = l.lidsX - float(lids.w); wx < l.lidsX + float(lids.w); wx += 1) {
                int ex, ey, lx, ly;
                if (!eyesAt.pixelAt(wx + 0.5f, wy + 0.5f, ex, ey) || !isEyeWhite(eyes.at(ex, ey)))
                    continue;
                ++whites;
                if (lidsAt.pixelAt(wx + 0.5f, wy + 0.5f, lx, ly) && lids.at(lx, ly)[3] >= 250)
                    continue;
                if (!shown++) first = std::to_string(int(wx)) + ", " + std::to_string(int(wy));
            }
        EXPECT_GT(whites, 1000) << l.patient << ": no eye whites found where the lids close";
        EXPECT_EQ(shown, 0) << l.patient << ": eye white shows under the closed lids, first at ("
                            << first << ")";
    }
}

// ---- room for what the game sets over a picture

// A box [x0, x1) x [y0, y1) in the picture's pixels, y down: a button's box at its largest, or
// the box a text takes.
struct Room {
    const char* picture;
    const char* what;
    float x0, y0, x1, y1;
};
constexpr Room around(const char* picture, const char* what, float x, float y, float half) {
    return {picture, what, x - half, y - half, x + half, y + half};
}
// The germ gun's button: 50x50 at 0.527, 0.256 of the 280x230 gun, pulsing up to 1.8 times.
// The ball gun's: the same button at 0.372, 0.413 of the 160x240 gun, up to 1.5 times. The time
// of the transplant: from x 489 of the 160x80 timer at (531, 775), "1:30" at most (64 wide in
// its font) on a 31-high line at y 765. The closing screen's replay button: 110x110 at
// (573, 806), with some air so that the title does not touch it. The main menu's title card:
// 420x200 at (382, 755), the band of rows it spans.
constexpr std::array<Room, 6> kRooms{{
    around("germminigame/minigame/germgun/gun.png", "the fire button", 147.5f, 171.2f, 25 * 1.8f),
    around("germminigame/minigame/ballgun/gun.png", "the fire button", 59.5f, 140.8f, 25 * 1.5f),
    {"hairtransplantscene/timer.png", "the time", 38, 35, 106, 65},
    around("lastscene/bg1.png", "the replay button", 572.6f, 154, 55 + 12),
    around("lastscene/bg2.png", "the replay button", 572.6f, 154, 55 + 12),
    {"main/bg.png", "the title card's rows", 0, 105, 640, 305},
}};

// Plain means no drawing of its own: along each row every channel stays within a small spread.
// Backdrop bubbles (white at 8 %, a few overlapping) move a channel by up to about 30; baked
// text, light letters in a dark outline, by well over 100.
constexpr int kPlainSpread = 48;

TEST(PictureRoom, NothingIsBakedWhereTheGameSetsSomething) {
    for (const Room& room : kRooms) {
        const Pixels p = load(room.picture);
        ASSERT_GT(p.w, 0) << room.picture;
        int worstRow = -1, worst = 0;
        for (int y = 0; y < p.h; ++y) {
            std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
            for (int x = 0; x < p.w; ++x) {
                if (float(x) + 0.5f < room.x0 || float(x) + 0.5f >= room.x1 ||
                    float(y) + 0.5f < room.y0 || float(y) + 0.5f >= room.y1)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    lo[size_t(c)] = std::min<int>(lo[size_t(c)], p.at(x, y)[c]);
                    hi[size_t(c)] = std::max<int>(hi[size_t(c)], p.at(x, y)[c]);
                }
            }
            for (int c = 0; c < 3; ++c)
                if (hi[size_t(c)] - lo[size_t(c)] > worst)
                    worst = hi[size_t(c)] - lo[size_t(c)], worstRow = y;
        }
        EXPECT_LE(worst, kPlainSpread)
            << room.picture << " draws under " << room.what << " (row " << worstRow << ")";
    }
}

}  // namespace
