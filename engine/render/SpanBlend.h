#pragma once
// The offscreen renderer's own blender for the copies SDL's software renderer would send
// through its generic per-pixel loops (a tint, a fade, a stretch or an additive blend): the
// same sums and the same nearest sampling, bit for bit, at a few times the speed.
//
// Sums (each channel 0-255, "/" dividing whole numbers, as SDL's blitters do):
//   sa = srcA * modA / 255, c = (srcC * modC / 255) * sa / 255
//   Blend: dstC = c + dstC * (255 - sa) / 255, dstA = sa + dstA * (255 - sa) / 255
//   Add:   dstC = min(255, c + dstC), dstA kept
// Sampling: destination column x of a w-wide copy of a sw-wide source reads source column
// (step / 2 + x * step) >> 16 with step = (sw << 16) / w; rows alike.
//
// A turned copy is SDL's three passes in one: the source stretched as above to the copy's
// whole-pixel rectangle, that turned about a centre with nearest sampling at pixel centres in
// 16.16 fixed point (over SDL's bounding box of the turned rectangle), then blended. SDL's
// blit of the turned picture sums as above where it is tinted, faded or added, and otherwise
// with its fast loop's sums (a the source's alpha, ">> 8" a shift):
//   a = 0: dst kept, a = 255: dst = src, else
//   dstC = (srcC * a >> 8) + (dstC * (255 - a) >> 8), dstA = (a * 255 >> 8) + (dstA * (255 - a) >>
//   8)
#include <cstdint>

namespace eng::spans {

/// 32-bit pixels (0xAARRGGBB), `pitch` pixels from one row to the next.
struct Pixels {
    uint32_t* data = nullptr;
    int pitch = 0;
};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

enum class Mode : unsigned char { Blend, Add };

struct Copy {
    Box source;  ///< in the source picture, wholly inside it
    Box dest;    ///< in the target, before clipping; w and h > 0
    Box clip;    ///< the part of the target that may change
    uint8_t r = 255, g = 255, b = 255, a = 255;
    Mode mode = Mode::Blend;
};

/// Draws `copy` of `source` into `target`, clipped to copy.clip.
void draw(Pixels target, const uint32_t* source, int sourcePitch, const Copy& copy);

/// A copy turned `degrees` clockwise (on the target, y down) about `centreX`, `centreY` (from
/// the top-left of copy.dest, the rectangle before turning), mirrored left to right after
/// sampling when `mirror`.
struct Turn {
    Copy copy;
    double degrees = 0;
    float centreX = 0, centreY = 0;
    bool mirror = false;
    /// The part of the source outside which every pixel is clear (alpha 0), so left out;
    /// empty for all of it.
    Box shows;
};

/// Draws `turn` of `source` into `target`, clipped to its copy.clip. False, drawing nothing,
/// for a turn by a multiple of 90 degrees (SDL swaps rows and columns there instead).
bool turn(Pixels target, const uint32_t* source, int sourcePitch, const Turn& turn);

/// Writes the pixels of `copy`'s source stretched to copy.dest into `target` as they are (no
/// tint, fade or blend: copy.mode and the colour are not read), clipped to copy.clip, with
/// the sampling above.
void stretch(Pixels target, const uint32_t* source, int sourcePitch, const Copy& copy);

}  // namespace eng::spans
