#include "tools/assetgen/Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace assetgen {
namespace {

// Angles for std::cos and std::sin are radians; because y points down, kPi / 2 is the bottom of a
// circle and 1.5 kPi its top.
constexpr float kPi = std::numbers::pi_v<float>;
// Shared by the heads, necks and card faces, so that skin matches from one picture to the next.
const Rgba kSkin{0.95f, 0.79f, 0.63f, 1};
const Rgba kWhite{1, 1, 1, 1};
const Rgba kInk{0.12f, 0.12f, 0.14f, 1};

// Everything one drawing call needs. The canvas, entry and fonts are references and must outlive
// it, and the styles take the Ctx itself by reference, so that draws from the dice advance one
// shared sequence.
struct Ctx {
    Canvas& c;
    const Entry& e;
    TextRenderer& fonts;
    int frame, frames;
    // Built from the entry's path without the frame number, so the frames of one sheet start from
    // the same dice. Adding or removing a draw shifts the values that later draws in the same
    // style receive.
    Dice dice;
    Rgba col;
    // The canvas size as floats, so that fractions such as w / 2 are not cut to whole pixels.
    float w, h;
};

using Style = void (*)(Ctx&);

// Filled shape with a darker rim: the rim is the same shape drawn first, a little larger.
void rimmedRoundRect(Canvas& c, float x0, float y0, float x1, float y1, float r, Rgba col,
                     float rim = 3) {
    c.roundRect(x0, y0, x1, y1, r, darker(col, 0.35f));
    // The corner radius shrinks along with the sides, which keeps the rim even round the corners:
    // radius 8 with rim 3 leaves 5 inside. A rim thicker than the radius gives square inner
    // corners instead of a negative radius.
    c.roundRect(x0 + rim, y0 + rim, x1 - rim, y1 - rim, std::max(0.0f, r - rim), col);
}

// The rim is in pixels and is taken from both radii, so rx and ry must be larger than it.
void rimmedEllipse(Canvas& c, float cx, float cy, float rx, float ry, Rgba col, float rim = 3) {
    c.ellipse(cx, cy, rx, ry, darker(col, 0.35f));
    c.ellipse(cx, cy, rx - rim, ry - rim, col);
}

// Draws part of an ellipse's outline as 16 straight pieces, each starting where the previous one
// ended. A range such as 0.15 kPi to 0.85 kPi passes through the bottom and so gives a smile or a
// closed lid.
void arc(Canvas& c, float cx, float cy, float rx, float ry, float from, float to, float width,
         Rgba col) {
    constexpr int kSteps = 16;
    for (int i = 0; i < kSteps; ++i) {
        float a0 = from + (to - from) * float(i) / kSteps;
        float a1 = from + (to - from) * float(i + 1) / kSteps;
        c.line(cx + rx * std::cos(a0), cy + ry * std::sin(a0), cx + rx * std::cos(a1),
               cy + ry * std::sin(a1), width, col);
    }
}

// Writes the entry's label centred across the picture, within 86% of its width and maxH of height.
// Styles call it after their shapes, so that the text stays on top.
void label(Ctx& x, float cy, float maxH, Rgba col = kWhite) {
    x.c.text(x.fonts, x.e.label, x.w / 2, cy, x.w * 0.86f, maxH, col);
}

// A number from the look column (`key=0.42`), or `fallback` when it is absent.
float number(const Entry& e, const std::string& key, float fallback) {
    // Only an absent or empty option gives the fallback; text that does not start with a number
    // reads as 0.
    std::string s = e.option(key);
    return s.empty() ? fallback : std::strtof(s.c_str(), nullptr);
}

// The variant number of a hair look. It is at least 1: a missing option, zero, a negative number
// or plain words all give 1, so the remainders taken from it are never negative.
int styleNumber(const Entry& e) {
    std::string s = e.option("style");
    return s.empty() ? 1 : std::max(1, std::atoi(s.c_str()));
}

// ---- backgrounds and panels

void backdrop(Ctx& x) {
    // The gradient goes down first, then faint circles for texture, then a darker band over the
    // lowest 22%, which also covers the circles there, and last the title.
    x.c.verticalGradient(lighter(x.col, 0.55f), x.col);
    for (int i = 0; i < 14; ++i)
        x.c.circle(x.dice.range(0, x.w), x.dice.range(0, x.h), x.dice.range(30, 140),
                   withAlpha(kWhite, 0.08f));
    x.c.roundRect(0, x.h * 0.78f, x.w, x.h, 0, withAlpha(darker(x.col, 0.25f), 0.5f));
    // The title's centre and width (fractions of the picture's width) leave room for a button
    // the screen sets beside it.
    x.c.text(x.fonts, x.e.label, x.w * number(x.e, "titlex", 0.5f), x.h * 0.16f,
             x.w * number(x.e, "titlew", 0.86f), 90, kWhite);
}

// The body comes first, each option word then adds its own decoration on top, and the label is
// written last. The options are independent of each other and can be combined.
void panel(Ctx& x) {
    float r = std::min(x.w, x.h) * 0.15f;
    // `clearleft=N`: the left N columns stay clear, for a panel the game sets partly off the
    // screen's left edge, so that what shows is the whole panel.
    float left = number(x.e, "clearleft", 0);
    // The rim is 4% of the shorter side but at least 3 pixels: a side of 200 gives 8, a side of 50
    // would give 2 and gets 3.
    rimmedRoundRect(x.c, left, 0, x.w, x.h, r, x.col, std::max(3.0f, std::min(x.w, x.h) * 0.04f));
    // Plank lines every 14% of the height; only the right end moves, by up to 4 pixels, so that
    // they look hand-drawn.
    if (x.e.has("wood"))
        for (float y = x.h * 0.2f; y < x.h * 0.95f; y += x.h * 0.14f)
            x.c.line(x.w * 0.04f, y, x.w * 0.96f, y + x.dice.range(-4, 4), 3,
                     withAlpha(darker(x.col, 0.3f), 0.6f));
    if (x.e.has("tray"))
        x.c.roundRect(x.w * 0.08f, x.h * 0.22f, x.w * 0.92f, x.h * 0.8f, r * 0.6f,
                      lighter(x.col, 0.35f));
    // One bolt near each corner, 8% in from the edges.
    if (x.e.has("machine"))
        for (float cx : {x.w * 0.08f, x.w * 0.92f})
            for (float cy : {x.h * 0.08f, x.h * 0.92f}) x.c.circle(cx, cy, 7, darker(x.col, 0.5f));
    // Two pages of equal size, with 2% of the width between them as the spine.
    if (x.e.has("book")) {
        x.c.roundRect(x.w * 0.05f, x.h * 0.08f, x.w * 0.49f, x.h * 0.9f, 10,
                      {0.98f, 0.96f, 0.9f, 1});
        x.c.roundRect(x.w * 0.51f, x.h * 0.08f, x.w * 0.95f, x.h * 0.9f, 10,
                      {0.98f, 0.96f, 0.9f, 1});
    }
    if (x.e.has("timer")) {
        // The clock keeps to the right end: the game writes the time from the left part.
        // Its height matches the time's, which the game writes a little below the middle.
        float cx = x.w - x.h * 0.32f, cy = x.h * 0.6f, face = x.h * 0.22f;
        // On a panel 100 high the centre lies 32 pixels from the right edge and the radius is 22,
        // which leaves about 10 pixels beside the face.
        x.c.ring(cx, cy, face, 4, darker(x.col, 0.6f));
        x.c.line(cx, cy, cx, cy - face * 0.7f, 3.5f, darker(x.col, 0.6f));
        x.c.line(cx, cy, cx + face * 0.5f, cy, 3.5f, darker(x.col, 0.6f));
    }
    // The height stops growing at 70 pixels, reached when the panel is 175 high.
    label(x, x.h / 2, std::min(x.h * 0.4f, 70.0f));
}

void button(Ctx& x) {
    rimmedRoundRect(x.c, 0, 0, x.w, x.h, x.h * 0.35f, x.col);
    // The gloss covers the upper part only and goes on before the label, so it does not veil the
    // text.
    x.c.roundRect(x.w * 0.08f, x.h * 0.1f, x.w * 0.92f, x.h * 0.45f, x.h * 0.2f,
                  withAlpha(kWhite, 0.25f));
    label(x, x.h / 2, x.h * 0.5f);
}

void round(Ctx& x) {
    // One pixel is held back so that the rim stays inside the canvas.
    float r = std::min(x.w, x.h) / 2 - 1;
    // The rim is 8% of the radius with a floor of 2 pixels: radius 50 gives 4, radius 20 would
    // give 1.6 and gets 2.
    rimmedEllipse(x.c, x.w / 2, x.h / 2, r, r, x.col, std::max(2.0f, r * 0.08f));
    x.c.ellipse(x.w / 2, x.h * 0.36f, r * 0.6f, r * 0.35f, withAlpha(kWhite, 0.25f));
    x.c.text(x.fonts, x.e.label, x.w / 2, x.h / 2, r * 1.5f, r * 0.7f, kWhite);
}

// A right-pointing arrow, the same above and below its middle line and without text: the
// game mirrors it for "back", and the mirror must read as well as the original.
void arrow(Ctx& x) {
    // Builds the seven corners with the outline moved inwards by `in`. The head's corners move by
    // larger multiples, since a rim along slanted sides reaches further at a point: on a picture
    // 100 wide, `in` 4 moves the tip from 97 to 88.2. The y fractions pair up around 0.5, and must
    // keep doing so for the mirrored use.
    auto shape = [&x](float in) {
        return std::vector<Point>{{x.w * 0.04f + in, x.h * 0.32f + in},
                                  {x.w * 0.55f + in * 0.4f, x.h * 0.32f + in},
                                  {x.w * 0.55f + in * 0.4f, x.h * 0.06f + in * 2.4f},
                                  {x.w * 0.97f - in * 2.2f, x.h * 0.5f},
                                  {x.w * 0.55f + in * 0.4f, x.h * 0.94f - in * 2.4f},
                                  {x.w * 0.55f + in * 0.4f, x.h * 0.68f - in},
                                  {x.w * 0.04f + in, x.h * 0.68f - in}};
    };
    // The full outline in the dark colour, then the inset one over it, leaves the rim.
    x.c.polygon(shape(0), darker(x.col, 0.35f));
    x.c.polygon(shape(4), x.col);
    // A light band along the shaft and a dot of shine on the head, both centred on the midline.
    x.c.roundRect(x.w * 0.1f, x.h * 0.44f, x.w * 0.6f, x.h * 0.56f, x.h * 0.06f,
                  withAlpha(kWhite, 0.35f));
    x.c.circle(x.w * 0.7f, x.h * 0.5f, x.h * 0.07f, withAlpha(kWhite, 0.45f));
}

void digit(Ctx& x) {
    float r = std::min(x.w, x.h) / 2 - 2;
    // The rim is a fixed 8 pixels here, heavier than on the other round shapes, whatever the size
    // of the picture.
    rimmedEllipse(x.c, x.w / 2, x.h / 2, r, r, x.col, 8);
    x.c.text(x.fonts, x.e.label, x.w / 2, x.h / 2, r * 1.5f, r * 1.1f, kWhite);
}

void cloud(Ctx& x) {
    Rgba edge{0.55f, 0.6f, 0.7f, 1};
    // Centres as fractions of the picture. The radius follows the height alone, so the puffs stay
    // round on a wide canvas.
    constexpr std::array<Point, 6> kPuffs{
        {{0.3f, 0.42f}, {0.5f, 0.3f}, {0.72f, 0.4f}, {0.78f, 0.6f}, {0.5f, 0.65f}, {0.25f, 0.6f}}};
    // All the puffs are drawn larger in the edge colour before any is drawn in the fill colour.
    // Finishing them one at a time would leave rims crossing the inside of the cloud.
    for (int pass = 0; pass < 2; ++pass)
        for (auto p : kPuffs)
            x.c.circle(p.x * x.w, p.y * x.h, x.h * (pass ? 0.2f : 0.22f), pass ? x.col : edge);
    // Two shrinking circles lead to the lower left corner, as under a thought bubble.
    x.c.circle(x.w * 0.14f, x.h * 0.86f, x.h * 0.06f, edge);
    x.c.circle(x.w * 0.06f, x.h * 0.95f, x.h * 0.035f, edge);
    x.c.text(x.fonts, x.e.label, x.w / 2, x.h * 0.5f, x.w * 0.7f, x.h * 0.25f, kInk, false);
}

// ---- people

void head(Canvas& c, float cx, float cy, float rx, float ry) {
    // The ears are centred on the sides of the face and drawn before it, so the face hides their
    // inner halves.
    c.ellipse(cx - rx, cy + ry * 0.05f, rx * 0.16f, ry * 0.2f, darker(kSkin, 0.1f));
    c.ellipse(cx + rx, cy + ry * 0.05f, rx * 0.16f, ry * 0.2f, darker(kSkin, 0.1f));
    rimmedEllipse(c, cx, cy, rx, ry, kSkin, 3);
}

// Patient 1's eyes are baked into the figure, centred where the game lays its closed lids
// ("curescene/shutter1.png" at 0.515625, 0.545833 of the window), so the lids cover them.
constexpr float kBakedEyeY = 524;

// Draws the bust with fixed pixel positions, because the face and lids are laid over it at fixed
// window points. Only the canvas height enters the sums, through Y. No mouth is drawn.
void figure(Ctx& x) {
    // Window space y up: head centre (336, 540), rx 185, ry 215; mouth at 380.
    float top = x.h;
    // Turns a window height, counted from the bottom, into a canvas row: on a canvas 960 high, 540
    // becomes row 420.
    auto Y = [top](float windowY) { return top - windowY; };
    // The shoulders run 40 pixels past the lower edge, so their bottom corners fall outside the
    // picture. The second shape is inset by 6 with a radius smaller by 6, which leaves an even
    // rim.
    x.c.roundRect(120, Y(300), 552, x.h + 40, 120, darker(x.col, 0.3f));
    x.c.roundRect(126, Y(294), 546, x.h + 40, 114, x.col);
    // The neck reaches up to 350 while the head ends at 540 - 215 = 325, so the head, drawn next,
    // covers the join.
    x.c.roundRect(292, Y(350), 380, Y(270), 20, darker(kSkin, 0.08f));
    head(x.c, 336, Y(540), 185, 215);
    x.c.ellipse(336, Y(650), 150, 80, withAlpha(lighter(kSkin, 0.25f), 0.6f));  // scalp shine
    x.c.ellipse(250, Y(430), 28, 16, {0.96f, 0.6f, 0.6f, 0.5f});
    x.c.ellipse(422, Y(430), 28, 16, {0.96f, 0.6f, 0.6f, 0.5f});
    x.c.ellipse(338, Y(450), 14, 20, darker(kSkin, 0.15f));
    // Without this word the sockets stay empty, for eyes supplied by another picture.
    if (x.e.has("eyes"))
        for (float ex : {290.0f, 370.0f}) {
            x.c.ellipse(ex, Y(kBakedEyeY), 30, 22, kWhite);
            x.c.circle(ex, Y(kBakedEyeY), 11, kInk);
        }
    // The name comes from the path, not from the entry's label: a path containing "2.png" gives
    // Patient 2, another one Patient 1.
    x.c.text(x.fonts, x.e.path.find("2.png") != std::string::npos ? "Patient 2" : "Patient 1", 336,
             Y(140), 300, 50, kWhite);
}

void portrait(Ctx& x) {
    x.c.roundRect(0, 0, x.w, x.h, 20, lighter(x.col, 0.6f));
    // The shoulders extend to 1.2 of the height, so that only their rounded top shows, and the
    // head is drawn over them.
    x.c.roundRect(x.w * 0.2f, x.h * 0.72f, x.w * 0.8f, x.h * 1.2f, 60, x.col);
    head(x.c, x.w / 2, x.h * 0.45f, x.w * 0.2f, x.h * 0.26f);
    for (float ex : {0.43f, 0.57f}) x.c.circle(x.w * ex, x.h * 0.44f, 8, kInk);
    arc(x.c, x.w / 2, x.h * 0.5f, 30, 20, 0.2f * kPi, 0.8f * kPi, 5, {0.7f, 0.25f, 0.2f, 1});
    label(x, x.h * 0.9f, 44);
}

void tv(Ctx& x) {
    // The screen (x 74-494, y 80-480) stays transparent: the patient shows through it.
    Rgba edge = darker(x.col, 0.3f);
    // Left, top, right and bottom of the four bars round the opening. They are drawn separately
    // instead of as one filled shape, because nothing may be painted on the screen area. The lower
    // bar starts at 480, so the canvas must be taller than that.
    const std::array<std::array<float, 4>, 4> kSides{
        {{0, 0, x.w, 80}, {0, 480, x.w, x.h}, {0, 0, 74, x.h}, {494, 0, x.w, x.h}}};
    for (const auto& r : kSides) x.c.roundRect(r[0], r[1], r[2], r[3], 0, x.col);
    // A thin tint over the same bars. Where two of them overlap at a corner, it is applied twice.
    for (const auto& r : kSides) x.c.roundRect(r[0], r[1], r[2], r[3], 0, withAlpha(edge, 0.15f));
    for (float kx : {0.3f, 0.5f, 0.7f}) x.c.circle(x.w * kx, x.h * 0.93f, 14, lighter(x.col, 0.4f));
}

// Draws only the features named on the entry, with no head behind them, so that the picture can
// lie over a face. The offsets are pixels from the centre and do not scale with the canvas.
void face(Ctx& x) {
    float cx = x.w / 2, cy = x.h / 2, lw = 7;
    // The arc's centre lies 20 above the middle and its vertical radius is 40, so the lowest point
    // of the smile is 20 below the middle.
    if (x.e.has("smile")) arc(x.c, cx, cy - 20, 50, 40, 0.15f * kPi, 0.85f * kPi, lw, x.col);
    if (x.e.has("simple")) x.c.line(cx - 30, cy + 5, cx + 30, cy + 5, lw, x.col);
    if (x.e.has("cry")) {
        x.c.ellipse(cx, cy + 10, 32, 22, {0.55f, 0.15f, 0.15f, 1});
        // Tears as a triangle joined to a circle. Their fixed places, 18 and 142, mirror each
        // other about x = 80.
        for (float tx : {18.0f, 142.0f})
            x.c.polygon({{tx, 6}, {tx - 8, 26}, {tx + 8, 26}}, x.col), x.c.circle(tx, 28, 8, x.col);
    }
    // A zigzag of six pieces, 15 pixels wide each, from cx - 45 to cx + 45. The signs alternate
    // with i so that a piece begins at the height where the one before ended: the first goes from
    // +8 to -8, the second from -8 to +8.
    if (x.e.has("pain"))
        for (int i = 0; i < 6; ++i)
            x.c.line(cx - 45 + i * 15.0f, cy + (i % 2 ? -8.0f : 8.0f), cx - 30 + i * 15.0f,
                     cy + (i % 2 ? 8.0f : -8.0f), 6, {0.55f, 0.15f, 0.15f, 1});
}

void eyes(Ctx& x) {
    for (float ex : {0.3f, 0.7f}) {
        float cx = x.w * ex, cy = x.h / 2;
        // A closed eye is a lid with a lash line; the rest of the loop body, which draws the open
        // eye, is skipped.
        if (x.e.has("closed")) {
            x.c.ellipse(cx, cy, 36, 28, x.col);
            arc(x.c, cx, cy - 4, 28, 14, 0.1f * kPi, 0.9f * kPi, 4, kInk);
            continue;
        }
        x.c.ellipse(cx, cy, 32, 24, kWhite);
        bool sad = x.e.has("sad");
        // A sad look lowers the iris by 8 pixels. The glint below gets the same shift, so it stays
        // on the iris.
        x.c.circle(cx, cy + (sad ? 8.0f : 0.0f), 12, x.col);
        x.c.circle(cx + 4, cy - 4 + (sad ? 8.0f : 0.0f), 4, kWhite);
        if (sad)
            x.c.line(cx - 28, cy - 22 + (ex < 0.5f ? -8.0f : 8.0f), cx + 28,
                     cy - 22 + (ex < 0.5f ? 8.0f : -8.0f), 5, x.col);
    }
}

// ---- hair

float capSdf(Point p, float cx, float cy, float rx, float ry, float cutY) {
    // k is 1 on the ellipse, less inside and more outside.
    float k = std::hypot((p.x - cx) / rx, (p.y - cy) / ry);
    // A distance in pixels, negative inside, made by scaling k - 1 with the shorter radius: radii
    // 100 and 50 with k = 1.5 give 25. It is exact only along the shorter axis. The maximum with
    // p.y - cutY keeps just the part above the cut, since a point must be inside both.
    return std::max((k - 1) * std::min(rx, ry), p.y - cutY);
}

// Scatters n thin darker hairs over a shape already drawn. The box limits only where they start;
// the ends hang 15 to 35 pixels lower and up to 10 sideways, so callers leave room below y1.
void strandsOver(Ctx& x, float x0, float x1, float y0, float y1, int n) {
    Rgba dark = withAlpha(darker(x.col, 0.35f), 0.7f);
    for (int i = 0; i < n; ++i) {
        float sx = x.dice.range(x0, x1), sy = x.dice.range(y0, y1);
        x.c.line(sx, sy, sx + x.dice.range(-10, 10), sy + x.dice.range(15, 35), 2.5f, dark);
    }
}

void haircap(Ctx& x) {
    int n = styleNumber(x.e);
    // The cut runs through the ellipse's centre, so the upper half remains, with its crown at 0.82
    // - 0.78 = 0.04 of the height.
    float cx = x.w / 2, cy = x.h * 0.82f, rx = x.w * 0.47f, ry = x.h * 0.78f, cut = x.h * 0.82f;
    x.c.shape(
        0, 0, x.w, x.h, [=](Point p) { return capSdf(p, cx, cy, rx, ry, cut); }, x.col);
    // The remainder of the style number picks one trim: 0 gives spikes, 1 curls and 2 a fringe.
    // Style 1, also the default, therefore has curls, and style 4 has them again.
    if (n % 3 == 0)
        for (int i = 0; i < 7; ++i) {
            float sx = x.w * (0.15f + 0.7f * float(i) / 6);
            x.c.polygon({{sx - 22, x.h * 0.3f}, {sx + 22, x.h * 0.3f}, {sx, 2}}, x.col);
        }
    if (n % 3 == 1)
        for (int i = 0; i < 9; ++i) {
            // From kPi to 2 kPi the angle runs over the top of the ellipse from left to right,
            // which sets nine curls along the cap's edge.
            float a = kPi * (1 + float(i) / 8);
            x.c.circle(cx + rx * 0.95f * std::cos(a), cy + ry * 0.95f * std::sin(a), 24, x.col);
        }
    // Six locks of 8% width, set 10% apart, leave gaps of 2% between them. They reach below the
    // cut, onto the forehead.
    if (n % 3 == 2)
        for (int i = 0; i < 6; ++i)
            x.c.roundRect(x.w * (0.2f + 0.1f * float(i)), x.h * 0.6f,
                          x.w * (0.28f + 0.1f * float(i)), x.h * 0.95f, 10, darker(x.col, 0.1f));
    // Last, so that the fine hairs also lie over the trim.
    strandsOver(x, x.w * 0.15f, x.w * 0.85f, x.h * 0.15f, x.h * 0.6f, 40);
}

// Long hair: a cap over the top and a lock down each side, with the middle left open for the face.
// Two remainders of the style number are combined, so the looks repeat after six styles.
void hairlong(Ctx& x) {
    int n = styleNumber(x.e);
    float cx = x.w / 2;
    x.c.shape(
        0, 0, x.w, x.h,
        [=](Point p) { return capSdf(p, cx, x.h * 0.32f, x.w * 0.46f, x.h * 0.3f, x.h * 0.3f); },
        x.col);
    // The row where the side locks end, not their length: odd styles reach 95% of the height, even
    // ones 75%. Style 2 is shorter and plain, style 3 is long with a bun and style 4 shorter with
    // curls.
    float len = x.h * (n % 2 ? 0.95f : 0.75f);
    x.c.roundRect(x.w * 0.04f, x.h * 0.2f, x.w * 0.24f, len, 40, x.col);
    x.c.roundRect(x.w * 0.76f, x.h * 0.2f, x.w * 0.96f, len, 40, x.col);
    if (n % 3 == 0) x.c.circle(cx, x.h * 0.05f + 28, 36, darker(x.col, 0.1f));
    // Curls every 40 pixels along the outer edges; the loop stops at len, so they follow the
    // longer or shorter lock.
    if (n % 3 == 1)
        for (float y = x.h * 0.3f; y < len; y += 40) {
            x.c.circle(x.w * 0.04f, y, 18, x.col);
            x.c.circle(x.w * 0.96f, y, 18, x.col);
        }
    strandsOver(x, x.w * 0.1f, x.w * 0.9f, x.h * 0.05f, x.h * 0.25f, 30);
}

void tuft(Ctx& x) {
    for (int i = 0; i < 7; ++i) {
        // Seven hairs fan out from one root near the bottom. The angles run from 1.15 to 1.85 kPi,
        // symmetric about 1.5 kPi, which points straight up.
        float a = kPi * (1.15f + 0.7f * float(i) / 6);
        x.c.line(x.w / 2, x.h * 0.92f, x.w / 2 + x.w * 0.45f * std::cos(a),
                 x.h * 0.92f + x.h * 0.85f * std::sin(a), 5, x.col);
    }
}

void hairlock(Ctx& x) {
    // "fall" moves the lower ends from about 45% to 70% of the width while the upper ends stay
    // put, so the lock leans over.
    float lean = x.e.has("fall") ? 0.25f : 0.0f;
    for (int i = 0; i < 8; ++i) {
        // The upper ends spread evenly from 30% to 70%, and the lower ones gather within 6 pixels
        // of a single point.
        float sx = x.w * (0.3f + 0.4f * float(i) / 7);
        float ex = x.w * (0.45f + lean) + x.dice.range(-6, 6);
        x.c.line(sx, x.h * 0.06f, ex, x.h * 0.94f, 5, i % 2 ? x.col : darker(x.col, 0.2f));
    }
}

void strands(Ctx& x) {
    // Hairs stand 9 pixels apart on a common line near the bottom; only the height and lean vary,
    // with tops between 5% and 30% of the height.
    for (float sx = 8; sx < x.w - 8; sx += 9) {
        float top = x.dice.range(0.05f, 0.3f) * x.h;
        x.c.line(sx, x.h * 0.98f, sx + x.dice.range(-8, 8), top, 3, x.col);
    }
}

void strand(Ctx& x) {
    x.c.line(x.w * 0.5f, x.h * 0.9f, x.w * 0.55f, x.h * 0.04f, x.w * 0.3f, x.col);
    // The lighter root goes on after the hair, so it covers the lower end of the stroke.
    x.c.circle(x.w * 0.5f, x.h * 0.9f, x.w * 0.28f, lighter(x.col, 0.2f));
}

void patch(Ctx& x) {
    x.c.roundRect(0, 0, x.w, x.h, 6, x.col);
    // Short slanted stubble every 6 pixels, kept between 15% and 85% of the height so that the
    // patch shows a bare margin.
    for (float sx = 4; sx < x.w - 2; sx += 6)
        x.c.line(sx, x.h * 0.85f, sx + 3, x.h * 0.15f, 2, darker(x.col, 0.35f));
}

// ---- blemishes and marks

void blob(Ctx& x) {
    float cx = x.w / 2, cy = x.h / 2, rx = x.w * 0.42f, ry = x.h * 0.42f;
    // A copy, so that "oil" can thin the colour once and the shades derived below start from the
    // thinned one.
    Rgba col = x.col;
    if (x.e.has("oil")) col = withAlpha(col, 0.8f);
    if (!x.e.has("small"))
        for (int i = 0; i < 5; ++i) {
            // The lobes are 2 kPi / 5, about 1.26 radians, apart and the shift is at most 1, so
            // they keep their order round the blob. They reach 0.45 + 0.6 = 1.05 of rx, or 44% of
            // the width, which stays inside the picture.
            float a = 2 * kPi * float(i) / 5 + x.dice.range(0, 1);
            x.c.ellipse(cx + rx * 0.45f * std::cos(a), cy + ry * 0.45f * std::sin(a), rx * 0.6f,
                        ry * 0.6f, darker(col, 0.25f));
        }
    // The core covers the lobes' inner parts, leaving their darker outsides as an uneven border.
    x.c.ellipse(cx, cy, rx * 0.85f, ry * 0.85f, col);
    if (x.e.has("wound")) x.c.ellipse(cx, cy, rx * 0.45f, ry * 0.35f, darker(col, 0.4f));
    x.c.ellipse(cx - rx * 0.3f, cy - ry * 0.3f, rx * 0.2f, ry * 0.15f, withAlpha(kWhite, 0.6f));
}

void flakes(Ctx& x) {
    for (int i = 0; i < 9; ++i) {
        float fx = x.dice.range(6, x.w - 6), fy = x.dice.range(6, x.h - 6);
        float s = x.dice.range(5, 9), a = x.dice.range(0, 180);
        // The grey piece has the same centre and angle but is 2 pixels larger each way, so a rim
        // of 1 pixel remains round the flake.
        x.c.turnedRect(fx, fy, s + 2, s * 0.7f + 2, a, 1, {0.6f, 0.6f, 0.65f, 1});
        x.c.turnedRect(fx, fy, s, s * 0.7f, a, 1, x.col);
    }
}

void blister(Ctx& x) {
    rimmedEllipse(x.c, x.w / 2, x.h / 2, x.w * 0.46f, x.h * 0.42f, x.col, 3);
    x.c.ellipse(x.w * 0.38f, x.h * 0.36f, x.w * 0.14f, x.h * 0.1f, withAlpha(kWhite, 0.7f));
}

void splat(Ctx& x) {
    std::vector<Point> star;
    float cx = x.w / 2, cy = x.h / 2;
    for (int i = 0; i < 20; ++i) {
        // Alternating long and short radii make a star with ten spikes out of twenty points.
        float a = 2 * kPi * float(i) / 20, r = (i % 2 ? 0.25f : 0.48f) * std::min(x.w, x.h);
        // The factor only shortens a radius, so no spike passes 0.48 of the shorter side.
        r *= x.dice.range(0.8f, 1.0f);
        star.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    x.c.polygon(star, x.col);
    x.c.circle(cx, cy, std::min(x.w, x.h) * 0.18f, lighter(x.col, 0.4f));
}

void dots(Ctx& x) {
    // A single centred dot, done before the dice are used.
    if (x.e.has("one")) {
        x.c.circle(x.w / 2, x.h / 2, std::min(x.w, x.h) * 0.4f, x.col);
        return;
    }
    for (int i = 0; i < 9; ++i)
        x.c.circle(x.dice.range(6, x.w - 6), x.dice.range(6, x.h - 6), 3.5f, x.col);
}

void strip(Ctx& x) {
    rimmedRoundRect(x.c, 0, 0, x.w, x.h, x.h * 0.4f, x.col, 2);
    x.c.roundRect(x.w * 0.35f, x.h * 0.2f, x.w * 0.65f, x.h * 0.8f, 4, lighter(x.col, 0.5f));
    // The holes of both ends are drawn in pairs, mirrored about the middle, and stop before the
    // pad at 35%.
    for (float dx = 10; dx < x.w * 0.3f; dx += 12) {
        x.c.circle(dx, x.h / 2, 1.5f, darker(x.col, 0.3f));
        x.c.circle(x.w - dx, x.h / 2, 1.5f, darker(x.col, 0.3f));
    }
}

// A dashed line along the longer side; a square counts as lying across. The dashes are 8 pixels
// with 4 between them, and the last is cut off at the end of the picture.
void stroke(Ctx& x) {
    bool across = x.w >= x.h;
    float len = across ? x.w : x.h, t = across ? x.h : x.w;
    for (float s = 0; s < len; s += 12) {
        // The ends are drawn half the thickness further in, because the line's round caps add it
        // back: with t = 4, the dash from 0 to 8 is drawn from 2 to 6.
        float e = std::min(len, s + 8);
        if (across)
            x.c.line(s + t / 2, x.h / 2, e - t / 2, x.h / 2, t * 0.9f, x.col);
        else
            x.c.line(x.w / 2, s + t / 2, x.w / 2, e - t / 2, t * 0.9f, x.col);
    }
}

void bug(Ctx& x) {
    // Head at the bottom: the game turns the image's up direction away from the target.
    Rgba col = x.col;
    bool squashed = x.e.has("squashed");
    float cx = x.w / 2;
    // The stain goes down first so that the body lies on it. Its vertical radius is reduced to 0.8
    // for a flatter look.
    if (squashed) {
        std::vector<Point> goo;
        for (int i = 0; i < 16; ++i) {
            float a = 2 * kPi * float(i) / 16, r = x.w * (i % 2 ? 0.3f : 0.45f);
            goo.push_back({cx + r * std::cos(a), x.h / 2 + r * 0.8f * std::sin(a)});
        }
        x.c.polygon(goo, {0.75f, 0.7f, 0.3f, 0.8f});
    }
    for (int i = 0; i < 3; ++i)
        for (float side : {-1.0f, 1.0f}) {
            // Three pairs of legs. The term with i - 1 tilts the first pair up, keeps the second
            // level and tilts the third down; a squashed bug has them all level.
            float ly = x.h * (0.35f + 0.15f * float(i));
            x.c.line(cx, ly, cx + side * x.w * 0.46f,
                     ly + (squashed ? 0 : x.h * 0.08f * float(i - 1)), 6, col);
        }
    // Squashing also flattens the body, from 0.3 to 0.2 of the height, while the head keeps its
    // size.
    x.c.ellipse(cx, x.h * 0.4f, x.w * 0.28f, x.h * (squashed ? 0.2f : 0.3f), col);
    x.c.circle(cx, x.h * 0.8f, x.w * 0.15f, darker(col, 0.2f));
    x.c.line(cx - 8, x.h * 0.88f, cx - 24, x.h * 0.99f, 4, col);
    x.c.line(cx + 8, x.h * 0.88f, cx + 24, x.h * 0.99f, 4, col);
    for (float ex : {-10.0f, 10.0f}) x.c.circle(cx + ex, x.h * 0.82f, 5, kWhite);
}

void germ(Ctx& x) {
    float cx = x.w / 2, cy = x.h / 2, r = std::min(x.w, x.h) * 0.34f;
    bool closed = x.e.has("closed");
    // The card version sets a smaller germ on the left, over a pale background, and keeps the
    // right side for the name written at the end.
    if (x.e.has("picture")) {
        x.c.roundRect(0, 0, x.w, x.h, 16, lighter(x.col, 0.7f));
        r = x.h * 0.2f;
        cy = x.h * 0.55f;
        cx = x.w * 0.3f;
    }
    // A closed picture holds only the lids, so that it can be laid over an open germ to make it
    // blink.
    if (!closed) {
        // Ten bumps centred on the outline; the body is drawn over them next, which leaves just
        // their outer halves.
        for (int i = 0; i < 10; ++i) {
            float a = 2 * kPi * float(i) / 10;
            x.c.circle(cx + r * std::cos(a), cy + r * std::sin(a), r * 0.28f, darker(x.col, 0.2f));
        }
        rimmedEllipse(x.c, cx, cy, r, r, x.col, std::max(2.0f, r * 0.06f));
        arc(x.c, cx, cy + r * 0.2f, r * 0.4f, r * 0.3f, 0.15f * kPi, 0.85f * kPi, r * 0.1f, kInk);
    }
    for (float ex : {-0.38f, 0.38f}) {
        // Both versions compute the eyes from the same centre and radius, so in pictures of equal
        // size the lids land on the eyes. A lid's radius of 0.3 r also covers the white's 0.26 r.
        float px = cx + ex * r, py = cy - r * 0.25f;
        if (closed) {
            x.c.circle(px, py, r * 0.3f, x.col);
            x.c.line(px - r * 0.22f, py, px + r * 0.22f, py, r * 0.08f, kInk);
        } else {
            x.c.circle(px, py, r * 0.26f, kWhite);
            x.c.circle(px, py + r * 0.04f, r * 0.12f, kInk);
        }
    }
    if (x.e.has("picture"))
        x.c.text(x.fonts, x.e.label, x.w * 0.68f, x.h / 2, x.w * 0.5f, 40, darker(x.col, 0.4f),
                 false);
}

void cell(Ctx& x) {
    float r = std::min(x.w, x.h) / 2 - 1;
    // Told from the entry's colour alone: green below 0.5 makes a red cell with a darker dent,
    // while a pale colour gets a violet nucleus.
    bool red = x.col.g < 0.5f;
    rimmedEllipse(x.c, x.w / 2, x.h / 2, r, r, x.col, 2);
    x.c.circle(x.w / 2, x.h / 2, r * 0.45f,
               red ? darker(x.col, 0.2f) : Rgba{0.7f, 0.55f, 0.85f, 1});
}

void speck(Ctx& x) {
    std::vector<Point> rock;
    for (int i = 0; i < 11; ++i) {
        // Eleven points in order round the centre, each at its own random distance, give a rough
        // but unbroken outline. The distance follows the width on both axes.
        float a = 2 * kPi * float(i) / 11, r = x.w * x.dice.range(0.3f, 0.46f);
        rock.push_back({x.w / 2 + r * std::cos(a), x.h / 2 + r * std::sin(a)});
    }
    x.c.polygon(rock, x.col);
    for (int i = 0; i < 4; ++i)
        x.c.circle(x.dice.range(x.w * 0.3f, x.w * 0.7f), x.dice.range(x.h * 0.3f, x.h * 0.7f), 4,
                   darker(x.col, 0.3f));
}

// ---- tools

void scissors(Ctx& x) {
    // Frame 1 open, frame 2 closed; the blades meet at 0.7 of the height (the tip child).
    float open = x.frame == 0 ? 0.42f : 0.06f;
    // The blades turn about a pivot at 58% of the height and are 55% long, so the closed tips end
    // about 3% below the upper edge.
    float px = x.w / 2, py = x.h * 0.58f, len = x.h * 0.55f;
    for (float side : {-1.0f, 1.0f}) {
        // Straight up is -kPi / 2, and each blade leans `open` to its side. The opening is
        // therefore 0.84 radians, about 48 degrees, in the first frame and about 7 degrees in the
        // second.
        float a = -kPi / 2 + side * open;
        x.c.line(px, py, px + len * std::cos(a), py + len * std::sin(a), 9, x.col);
        // The handle lies on the opposite side from its blade, which makes the two parts cross at
        // the pivot. The handles stay still between frames.
        x.c.line(px, py, px - side * x.w * 0.22f, x.h * 0.8f, 7, darker(x.col, 0.2f));
        x.c.ring(px - side * x.w * 0.24f, x.h * 0.86f, x.w * 0.12f, 6, {0.85f, 0.2f, 0.2f, 1});
    }
    x.c.circle(px, py, 6, darker(x.col, 0.4f));
}

// The frame number becomes t, from 0 at the first frame to 1 at the last. A picture with one frame
// uses 0, which also avoids dividing by zero.
void syringe(Ctx& x) {
    // Needle up: its end is the tip child at 0.9 of the height. Frames push the plunger in.
    float t = x.frames > 1 ? float(x.frame) / float(x.frames - 1) : 0;
    float x0 = x.w * 0.22f, x1 = x.w * 0.78f, top = x.h * 0.25f, bottom = x.h * 0.82f;
    x.c.line(x.w / 2, top, x.w / 2, x.h * 0.1f, 3, {0.6f, 0.6f, 0.65f, 1});
    // Without "filled" the liquid starts 15% down the barrel and leaves air below the needle.
    float liquidTop = x.e.has("filled") ? top : top + (bottom - top) * 0.15f;
    // The lower end of the liquid rises with t, but 15% always remains. On a filled picture 100
    // high it goes from 82 at the first frame to about 33.6 at the last.
    float liquidBottom = bottom - (bottom - liquidTop) * 0.85f * t;
    x.c.roundRect(x0, top, x1, bottom, 6, {0.85f, 0.92f, 1, 0.85f});
    x.c.roundRect(x0 + 3, liquidTop, x1 - 3, liquidBottom, 4, x.col);
    // The rod begins where the liquid ends, so it follows the frames without a sum of its own.
    float rod = liquidBottom;
    x.c.roundRect(x.w * 0.44f, rod, x.w * 0.56f, x.h * 0.97f, 2, {0.5f, 0.5f, 0.55f, 1});
    x.c.roundRect(x.w * 0.15f, x.h * 0.95f, x.w * 0.85f, x.h, 3, {0.4f, 0.4f, 0.45f, 1});
    x.c.roundRect(x0 - 6, bottom - 4, x1 + 6, bottom + 4, 3, {0.4f, 0.4f, 0.45f, 1});
    for (float y = top + 10; y < bottom - 6; y += 12) x.c.line(x0 + 3, y, x0 + 12, y, 2, kInk);
}

// The parts all lie on the diagonal from the upper left to the lower right corner. The barrel
// covers the needle's upper end, and the liquid is narrower than the barrel so that the glass
// shows on both sides.
void injector(Ctx& x) {
    // Anchored at its bottom-right corner: the needle ends exactly there.
    x.c.line(x.w * 0.7f, x.h * 0.7f, x.w - 1, x.h - 1, 3, {0.6f, 0.6f, 0.65f, 1});
    x.c.line(x.w * 0.18f, x.h * 0.18f, x.w * 0.7f, x.h * 0.7f, x.w * 0.24f,
             {0.85f, 0.92f, 1, 0.9f});
    x.c.line(x.w * 0.35f, x.h * 0.35f, x.w * 0.66f, x.h * 0.66f, x.w * 0.16f, x.col);
    x.c.line(x.w * 0.04f, x.h * 0.04f, x.w * 0.2f, x.h * 0.2f, x.w * 0.08f, {0.4f, 0.4f, 0.45f, 1});
}

void pen(Ctx& x) {
    // Diagonal, tip top left under the cap (0.116, 0.908 of the size from the bottom left).
    float w = std::min(x.w, x.h) * 0.22f;
    // The thickness comes from the shorter side, and the shine and nib are fractions of it, so the
    // parts keep their proportions. The nib is drawn last, over the end of the barrel.
    x.c.line(x.w * 0.86f, x.h * 0.88f, x.w * 0.2f, x.h * 0.18f, w, x.col);
    x.c.line(x.w * 0.7f, x.h * 0.71f, x.w * 0.5f, x.h * 0.5f, w * 0.7f, lighter(x.col, 0.4f));
    x.c.line(x.w * 0.2f, x.h * 0.18f, x.w * 0.1f, x.h * 0.08f, w * 0.35f, kInk);
}

void cap(Ctx& x) {
    // Body and band share the centre and the turn of -40, so they stay aligned; the band is
    // slightly wider in order to cross the whole cap.
    x.c.turnedRect(x.w / 2, x.h / 2, x.w * 0.6f, x.h * 0.85f, -40, 6, x.col);
    x.c.turnedRect(x.w / 2, x.h / 2, x.w * 0.62f, x.h * 0.15f, -40, 2, lighter(x.col, 0.4f));
}

void stand(Ctx& x) {
    rimmedRoundRect(x.c, 0, x.h * 0.45f, x.w, x.h, 14, x.col);
    x.c.line(x.w * 0.2f, x.h * 0.3f, x.w * 0.8f, x.h * 0.3f, x.h * 0.2f, {0.6f, 0.65f, 0.75f, 1});
    label(x, x.h * 0.72f, x.h * 0.4f);
}

void clipper(Ctx& x) {
    rimmedRoundRect(x.c, x.w * 0.1f, x.h * 0.2f, x.w * 0.9f, x.h, 24, x.col);
    // Teeth 6 pixels wide with 4 between them. They end at 24% of the height while the body starts
    // at 20%, so no gap shows where they meet.
    for (float tx = x.w * 0.15f; tx < x.w * 0.85f; tx += 10)
        x.c.roundRect(tx, 0, tx + 6, x.h * 0.24f, 2, {0.8f, 0.82f, 0.85f, 1});
    label(x, x.h * 0.6f, x.h * 0.35f);
}

void picker(Ctx& x) {
    x.c.line(x.w * 0.56f, x.h * 0.97f, x.w * 0.42f, x.h * 0.14f, 8, x.col);
    // The grip is laid over the lower part of the shaft, and the loop sits at the working end.
    x.c.roundRect(x.w * 0.3f, x.h * 0.6f, x.w * 0.82f, x.h * 0.97f, 8, darker(x.col, 0.25f));
    x.c.ring(x.w * 0.4f, x.h * 0.094f, 9, 4, x.col);
}

void tweezers(Ctx& x) {
    // The word "tips" gives the points the entry's own colour. In the upright form it also leaves
    // out the arms, so that only the point is drawn and can lie over a held hair.
    Rgba tip = x.e.has("tips") ? x.col : darker(x.col, 0.3f);
    if (x.e.has("upright")) {
        // Tip at the top: the treatment point is 0.3 of the height above the centre.
        if (!x.e.has("tips")) {
            x.c.line(x.w * 0.2f, x.h * 0.97f, x.w * 0.44f, x.h * 0.08f, 7, x.col);
            x.c.line(x.w * 0.8f, x.h * 0.97f, x.w * 0.56f, x.h * 0.08f, 7, x.col);
        }
        // The point at 10% of the height is 0.4 above the centre, a little beyond the treatment
        // point.
        x.c.circle(x.w / 2, x.h * 0.1f, 8, tip);
        return;
    }
    // Lying, tip at the left end, where a held hair hangs.
    x.c.line(x.w * 0.97f, x.h * 0.15f, x.w * 0.05f, x.h * 0.56f, x.h * 0.13f, x.col);
    // The arms are 70% of the height apart at the right end and 12% at the left, where the point
    // covers both ends.
    x.c.line(x.w * 0.97f, x.h * 0.85f, x.w * 0.05f, x.h * 0.68f, x.h * 0.13f, x.col);
    x.c.circle(x.w * 0.05f, x.h * 0.62f, x.h * 0.1f, tip);
}

void cutter(Ctx& x) {
    // Scalpel: the sharp end is the top centre, the point the game tests.
    x.c.polygon({{x.w / 2, 1},
                 {x.w * 0.85f, x.h * 0.3f},
                 {x.w * 0.8f, x.h * 0.4f},
                 {x.w * 0.2f, x.h * 0.4f},
                 {x.w * 0.2f, x.h * 0.3f}},
                {0.85f, 0.88f, 0.92f, 1});
    // The handle starts at 38%, just above the blade's base at 40%, and hides the join.
    rimmedRoundRect(x.c, x.w * 0.18f, x.h * 0.38f, x.w * 0.82f, x.h, 8, x.col, 2);
}

void tube(Ctx& x) {
    x.c.roundRect(x.w * 0.38f, x.h * 0.02f, x.w * 0.62f, x.h * 0.2f, 3, {0.3f, 0.5f, 0.9f, 1});
    // The body overlaps the lower edge of the cap, and the band between 50% and 70% is centred on
    // the label written at 60%.
    rimmedRoundRect(x.c, x.w * 0.1f, x.h * 0.18f, x.w * 0.9f, x.h * 0.98f, 10, x.col, 2);
    x.c.roundRect(x.w * 0.1f, x.h * 0.5f, x.w * 0.9f, x.h * 0.7f, 0, {0.3f, 0.5f, 0.9f, 1});
    label(x, x.h * 0.6f, x.h * 0.12f);
}

void shower(Ctx& x) {
    // Head at the top left (the anchor and the water sit there), handle to the lower right.
    x.c.line(x.w * 0.25f, x.h * 0.15f, x.w * 0.85f, x.h * 0.92f, x.w * 0.14f, x.col);
    // The head goes on after the handle to cover its upper end, and the holes then sit on the
    // head.
    rimmedEllipse(x.c, x.w * 0.22f, x.h * 0.12f, x.w * 0.2f, x.h * 0.1f, x.col, 3);
    for (int i = 0; i < 5; ++i)
        x.c.circle(x.w * (0.12f + 0.05f * float(i)), x.h * 0.15f, 2.5f, kInk);
}

// A round-ended stroke of the hand, drawn upright (finger up, tip at the origin, y down) in
// pixels of a 90-wide picture; the picture turns, scales and places it.
struct Stroke {
    float x0, y0, x1, y1, width;
};
// The hint shows over skin and hair: a pointing hand, like a pointer's, with the index finger
// up; its folded fingers lie to the right and the thumb sticks out to the left.
constexpr std::array<Stroke, 2> kHandBody{{
    {0, 0, 0, 34, 14},     // index finger
    {14, 50, 15, 57, 36},  // palm
}};
// Kept apart from the palm because it is painted after the folded fingers.
constexpr Stroke kThumb{2, 56, -11, 42, 11};
// The order matters: hand paints them in turn, so each finger overlaps the one before it.
constexpr std::array<Stroke, 3> kFoldedFingers{{
    {32, 36, 32, 44, 10},  // little finger, the one behind
    {23, 31, 23, 42, 11},
    {12, 28, 12, 40, 12},
}};
/// The fingertip lands a little up-left of the picture's centre, where both screens put the
/// thing to touch; the hand leans that way.
struct HandPlace {
    float tipX = 0.19f, tipY = 0.18f;  ///< of the picture's size
    float lean = 28;                   ///< degrees, anticlockwise
    float scale = 1.12f;               ///< of the strokes above, in a 90-wide picture
};
constexpr HandPlace kHandPlace{};

// Draws n strokes after scaling them, leaning them and moving the fingertip into place. `grow`
// widens a stroke on both sides in picture pixels, and because it is added after the scaling,
// outlines stay equally thick at any size.
void handStrokes(Ctx& x, const Stroke* s, size_t n, float grow, Rgba col) {
    // A picture 90 wide gives k = 1.12, one 180 wide gives 2.24.
    const float k = kHandPlace.scale * x.w / 90, a = kHandPlace.lean * kPi / 180;
    // The scale is folded into the sine and cosine, so `at` turns and scales in one step.
    const float ca = std::cos(a) * k, sa = std::sin(a) * k;
    const float tx = kHandPlace.tipX * x.w, ty = kHandPlace.tipY * x.h;
    auto at = [&](float px, float py) {
        // The origin stays on the fingertip. In a picture 90 wide the finger's base (0, 34) lands
        // about 18 right of and 34 below it, so the finger points up and to the left.
        return Point{tx + px * ca + py * sa, ty - px * sa + py * ca};
    };
    for (size_t i = 0; i < n; ++i) {
        Point p0 = at(s[i].x0, s[i].y0), p1 = at(s[i].x1, s[i].y1);
        x.c.line(p0.x, p0.y, p1.x, p1.y, s[i].width * k + 2 * grow, col);
    }
}

void hand(Ctx& x) {
    // The halo is drawn 5 pixels beyond the fill, and the ink then covers the inner 2.5.
    constexpr float kEdge = 2.5f, kHalo = 2.5f;
    const Rgba ink{0.3f, 0.18f, 0.1f, 1}, halo = withAlpha(kWhite, 0.9f);
    // A light halo round a dark outline keeps the hand clear on skin and on dark hair alike.
    handStrokes(x, kHandBody.data(), kHandBody.size(), kEdge + kHalo, halo);
    // The halo of every part is laid down before any ink, otherwise the halo of a later part would
    // cut across the hand.
    handStrokes(x, kFoldedFingers.data(), kFoldedFingers.size(), kEdge + kHalo, halo);
    handStrokes(x, &kThumb, 1, kEdge + kHalo, halo);
    // Finger and palm are both inked before either is filled, so that no line separates them where
    // they meet.
    handStrokes(x, kHandBody.data(), kHandBody.size(), kEdge, ink);
    handStrokes(x, kHandBody.data(), kHandBody.size(), 0, x.col);
    // Folded fingers from the back one forward, each outlined over the palm.
    for (const Stroke& f : kFoldedFingers) {
        handStrokes(x, &f, 1, kEdge, ink);
        handStrokes(x, &f, 1, 0, x.col);
    }
    // The thumb comes after the palm and fingers, which lets its outline show across the palm.
    handStrokes(x, &kThumb, 1, kEdge, ink);
    handStrokes(x, &kThumb, 1, 0, x.col);
    // A count of 1 picks only the index finger, so that must stay first in kHandBody. The negative
    // growth takes 4 pixels off each side.
    handStrokes(x, kHandBody.data(), 1, -4, lighter(x.col, 0.25f));  // shine along the finger
}

void soap(Ctx& x) {
    rimmedRoundRect(x.c, 0, x.h * 0.15f, x.w, x.h, x.h * 0.35f, x.col);
    // The foam rings are centred on the bar's upper edge, so half of each stands above it.
    for (int i = 0; i < 4; ++i)
        x.c.ring(x.w * (0.15f + 0.22f * float(i)), x.h * 0.15f, 7, 2, withAlpha(kWhite, 0.9f));
    label(x, x.h * 0.6f, x.h * 0.4f);
}

void bubble(Ctx& x) {
    float r = std::min(x.w, x.h) / 2 - 2;
    // The thin fill lets the background show through, while the stronger ring and glint carry the
    // shape.
    x.c.circle(x.w / 2, x.h / 2, r, withAlpha(x.col, 0.4f));
    x.c.ring(x.w / 2, x.h / 2, r - 1, 2.5f, withAlpha(lighter(x.col, 0.3f), 0.9f));
    x.c.circle(x.w * 0.36f, x.h * 0.34f, r * 0.2f, withAlpha(kWhite, 0.9f));
}

void roll(Ctx& x) {
    float r = std::min(x.w, x.h) / 2 - 2;
    rimmedEllipse(x.c, x.w / 2, x.h / 2, r, r, x.col);
    // Two rings inside the rim suggest the wound layers, and the core covers the centre.
    for (float k : {0.75f, 0.55f}) x.c.ring(x.w / 2, x.h / 2, r * k, 2, darker(x.col, 0.2f));
    x.c.circle(x.w / 2, x.h / 2, r * 0.3f, {0.55f, 0.45f, 0.35f, 1});
}

void bottle(Ctx& x) {
    x.c.roundRect(x.w * 0.35f, 0, x.w * 0.65f, x.h * 0.12f, 4, {0.3f, 0.3f, 0.3f, 1});
    // Cap, neck and body are drawn in that order, each overlapping the one before, so the joins
    // are hidden.
    x.c.roundRect(x.w * 0.38f, x.h * 0.1f, x.w * 0.62f, x.h * 0.3f, 4, withAlpha(x.col, 0.9f));
    rimmedRoundRect(x.c, x.w * 0.05f, x.h * 0.28f, x.w * 0.95f, x.h, 16, withAlpha(x.col, 0.95f));
    label(x, x.h * 0.65f, x.h * 0.25f);
}

void drop(Ctx& x) {
    float r = x.w * 0.45f;
    x.c.polygon(
        {{x.w / 2, 1}, {x.w / 2 + r * 0.9f, x.h - r * 1.3f}, {x.w / 2 - r * 0.9f, x.h - r * 1.3f}},
        x.col);
    // The triangle's base has a half-width of 0.9 r and lies about 0.3 r above the circle's
    // centre, where the circle is still about 0.95 r wide. Its corners are therefore inside the
    // circle and the outline shows no step.
    x.c.circle(x.w / 2, x.h - r - 1, r, x.col);
    x.c.circle(x.w * 0.4f, x.h - r * 1.2f, r * 0.25f, withAlpha(kWhite, 0.7f));
}

void pill(Ctx& x) {
    // The flat form is finished here; the capsule below is the default.
    if (x.e.has("tablet")) {
        rimmedEllipse(x.c, x.w / 2, x.h / 2, x.w / 2 - 1, x.h / 2 - 1, x.col, 2);
        x.c.line(x.w * 0.3f, x.h / 2, x.w * 0.7f, x.h / 2, 3, {0.7f, 0.7f, 0.75f, 1});
        return;
    }
    // Two-tone capsule lying along x: the game turns it to the tube's heading.
    float r = x.h / 2 - 2, cx = x.w / 2, cy = x.h / 2;
    // The signed distance to a box with fully rounded ends, negative inside. With width 60 and
    // height 20, r is 8 and the point (58, 10) gives exactly 0, the right end of the capsule.
    auto body = [=](Point p) {
        float qx = std::fabs(p.x - cx) - (x.w / 2 - 2) + r, qy = std::fabs(p.y - cy) - r + r;
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
               std::min(std::max(qx, qy), 0.0f) - r;
    };
    // A full-size dark shape lies under the two halves, which are 2 pixels smaller on every side,
    // so a rim remains.
    x.c.roundRect(0, 0, x.w, x.h, x.h / 2, darker(x.col, 0.4f));
    x.c.shape(
        0, 0, x.w, x.h, [=](Point p) { return std::max(body(p), p.x - cx); }, x.col);
    // The maximum with cx - p.x keeps only the right half, as p.x - cx kept the left one above,
    // and the two colours meet at cx.
    x.c.shape(0, 0, x.w, x.h, [=](Point p) { return std::max(body(p), cx - p.x); },
              {0.97f, 0.97f, 0.97f, 1});
    x.c.roundRect(x.w * 0.15f, x.h * 0.2f, x.w * 0.85f, x.h * 0.35f, 3, withAlpha(kWhite, 0.5f));
}

void ring(Ctx& x) {
    // The 4 pixels held back leave room for the thickness of the ring.
    float r = std::min(x.w, x.h) / 2 - 4;
    x.c.circle(x.w / 2, x.h / 2, r, withAlpha(x.col, 0.2f));
    x.c.ring(x.w / 2, x.h / 2, r, 4, x.col);
}

void bowl(Ctx& x) {
    float rim = x.h * 0.3f;
    x.c.shape(
        0, 0, x.w, x.h,
        [&](Point p) {
            float k = std::hypot((p.x - x.w / 2) / (x.w * 0.48f), (p.y - rim) / (x.h * 0.68f));
            // Positive above the rim, so just the lower half of the ellipse is filled; it reaches
            // down to 0.3 + 0.68 = 0.98 of the height.
            return std::max((k - 1) * x.h * 0.68f, rim - p.y);
        },
        x.col);
    // The dark ellipse covers the straight cut, and a slightly smaller one inside it shows the
    // contents and leaves the rim's thickness visible.
    x.c.ellipse(x.w / 2, rim, x.w * 0.48f, x.h * 0.09f, darker(x.col, 0.3f));
    x.c.ellipse(x.w / 2, rim, x.w * 0.44f, x.h * 0.06f, {0.35f, 0.25f, 0.15f, 1});
}

// ---- machines and guns

void screen(Ctx& x) {
    rimmedRoundRect(x.c, 0, 0, x.w, x.h, 20, x.col, 5);
    x.c.roundRect(x.w * 0.1f, x.h * 0.1f, x.w * 0.9f, x.h * 0.9f, 12, {0.05f, 0.08f, 0.1f, 1});
}

void tvStatic(Ctx& x) {
    x.c.roundRect(0, 0, x.w, x.h, 12, x.col);
    // Steps of 2 both ways touch one pixel in four; the random strength makes the noise uneven and
    // leaves the base colour in between.
    for (int y = 0; y < int(x.h); y += 2)
        for (int i = 0; i < int(x.w); i += 2)
            x.c.blend(i, y, withAlpha(kInk, x.dice.range(0, 0.8f)), 1);
}

void gun(Ctx& x) {
    // The barrel is drawn first and runs down to 45%, so the body starting at 30% covers its lower
    // end.
    x.c.roundRect(x.w * 0.4f, 0, x.w * 0.6f, x.h * 0.45f, 6, darker(x.col, 0.3f));
    rimmedRoundRect(x.c, 0, x.h * 0.3f, x.w, x.h, 30, x.col, 4);
    // The game sets its fire button on the body: the label's place and size (`labely`,
    // `labelh`, of the picture's height) keep it clear of the button.
    float h = number(x.e, "labelh", 0.16f);
    x.c.text(x.fonts, x.e.label, x.w / 2, x.h * number(x.e, "labely", 0.6f), x.w * 0.8f, x.h * h,
             kWhite);
}

void claw(Ctx& x) {
    rimmedRoundRect(x.c, x.w * 0.35f, x.h * 0.02f, x.w * 0.65f, x.h, 10, x.col, 3);
    x.c.roundRect(x.w * 0.05f, 0, x.w * 0.95f, x.h * 0.05f, 8, darker(x.col, 0.2f));
    // Rivets every 15% of the height, however long the arm is.
    for (float y = x.h * 0.15f; y < x.h; y += x.h * 0.15f)
        x.c.circle(x.w / 2, y, x.w * 0.1f, darker(x.col, 0.25f));
}

void wheel(Ctx& x) {
    float r = std::min(x.w, x.h) / 2;
    // Each bar crosses the whole wheel and makes two teeth, so eight bars at steps of 22.5 degrees
    // give sixteen evenly spaced. The disc then hides their middles.
    for (int i = 0; i < 8; ++i)
        x.c.turnedRect(x.w / 2, x.h / 2, r * 2 - 2, r * 0.35f, 22.5f * float(i), 2,
                       darker(x.col, 0.2f));
    x.c.circle(x.w / 2, x.h / 2, r * 0.75f, x.col);
    x.c.circle(x.w / 2, x.h / 2, r * 0.25f, darker(x.col, 0.5f));
}

void finger(Ctx& x) {
    x.c.roundRect(x.w * 0.25f, x.h * 0.15f, x.w * 0.75f, x.h, x.w * 0.25f, x.col);
    // The point overlaps the finger by 5% of the height, so no gap shows between them.
    x.c.polygon({{x.w * 0.25f, x.h * 0.2f}, {x.w * 0.5f, 0}, {x.w * 0.75f, x.h * 0.2f}},
                darker(x.col, 0.3f));
}

void glow(Ctx& x) {
    float cx = x.w / 2, cy = x.h / 2, r = std::min(x.w, x.h) / 2;
    for (int y = 0; y < int(x.h); ++y)
        for (int i = 0; i < int(x.w); ++i) {
            // The distance from the centre to the middle of the pixel, divided by the half sizes,
            // so that 1 is the edge of an ellipse filling the canvas.
            float d =
                std::hypot((float(i) + 0.5f - cx) / (x.w / 2), (float(y) + 0.5f - cy) / (x.h / 2));
            // The strength falls off as the square of 1 - d, raised by 1.4 and capped at 1: d =
            // 0.5 gives 0.35, while d = 0.1 would give 1.13 and gets 1. The gain makes the middle
            // solid.
            if (d < 1)
                x.c.blend(i, y, x.col, (1 - d) * (1 - d) * 1.4f > 1 ? 1 : (1 - d) * (1 - d) * 1.4f);
        }
    x.c.circle(cx, cy, r * 0.2f, withAlpha(kWhite, 0.8f));
}

void ball(Ctx& x) {
    float r = std::min(x.w, x.h) / 2 - 2;
    rimmedEllipse(x.c, x.w / 2, x.h / 2, r, r, x.col, 4);
    x.c.ellipse(x.w * 0.38f, x.h * 0.34f, r * 0.3f, r * 0.2f, withAlpha(kWhite, 0.6f));
}

void shot(Ctx& x) {
    x.c.roundRect(0, 0, x.w, x.h, x.w / 2, x.col);
    x.c.roundRect(x.w * 0.3f, x.h * 0.08f, x.w * 0.7f, x.h * 0.92f, x.w * 0.2f, kWhite);
}

void vacuum(Ctx& x) {
    // The mouth child sits at 0.689, 0.906 from the bottom left: the nozzle ends there.
    x.c.line(x.w * 0.45f, x.h * 0.6f, x.w * 0.69f, x.h * 0.12f, x.w * 0.12f,
             {0.35f, 0.35f, 0.4f, 1});
    // The row is counted from the top, so 0.906 from the bottom becomes 1 - 0.906 = 0.094.
    x.c.ellipse(x.w * 0.69f, x.h * 0.094f, x.w * 0.12f, x.h * 0.06f, kInk);
    // The body is painted after the hose and covers its lower end.
    rimmedRoundRect(x.c, x.w * 0.05f, x.h * 0.5f, x.w * 0.8f, x.h * 0.98f, 30, x.col, 4);
    x.c.circle(x.w * 0.2f, x.h * 0.95f, x.w * 0.07f, kInk);
    x.c.circle(x.w * 0.65f, x.h * 0.95f, x.w * 0.07f, kInk);
    x.c.text(x.fonts, x.e.label, x.w * 0.42f, x.h * 0.74f, x.w * 0.65f, x.h * 0.14f, kWhite);
}

// ---- whole pictures

void closeup(Ctx& x) {
    x.c.verticalGradient(lighter(x.col, 0.6f), lighter(x.col, 0.3f));
    head(x.c, 330, 500, 300, 440);
    Rgba hair{0.42f, 0.27f, 0.15f, 1};
    for (int i = 0; i < 500; ++i) {
        float hx = x.dice.range(60, 600), hy = x.dice.range(90, 760);
        // Hairs keep to an ellipse 20 pixels inside the head on each axis, so none starts at its
        // outline. Rejected points are not replaced, so fewer than 500 hairs may appear.
        if (std::hypot((hx - 330) / 280, (hy - 500) / 420) > 1) continue;
        if (std::fabs(hx - 330) < 90 && std::fabs(hy - 537) < 40) continue;  // the patch's place
        x.c.line(hx, hy, hx + x.dice.range(-4, 4), hy - 10, 2.5f, hair);
    }
    // The patch is centred on (330, 537), like the bare area above, but is only 58 by 18 to each
    // side of it. The margin leaves room for a hair's length of 10 and its sideways drift.
    x.c.roundRect(272, 519, 388, 555, 8, {0.97f, 0.7f, 0.65f, 1});
    for (float ex : {250.0f, 410.0f}) arc(x.c, ex, 850, 34, 16, 0.1f * kPi, 0.9f * kPi, 6, kInk);
    x.c.text(x.fonts, x.e.path.find("2.png") != std::string::npos ? "Patient 2" : "Patient 1",
             x.w / 2, 40, 300, 50, kWhite);
}

// The front of the machine in fixed pixels, so the opening and the tray stay where they are
// whatever the size of the canvas.
void machineview(Ctx& x) {
    x.c.verticalGradient(lighter(x.col, 0.3f), darker(x.col, 0.3f));
    rimmedRoundRect(x.c, 60, 200, 580, 900, 40, x.col, 8);
    x.c.circle(303, 431, 60, darker(x.col, 0.4f));
    x.c.roundRect(200, 700, 450, 840, 16, {0.9f, 0.85f, 0.75f, 1});  // where the strands stand
    for (float kx : {150.0f, 490.0f}) x.c.circle(kx, 600, 26, lighter(x.col, 0.4f));
    label(x, 110, 80);
}

void skin(Ctx& x) {
    // Lies over the planted hairs: half transparent, so the hairs show through it.
    x.c.fill(withAlpha(x.col, 0.45f));
    // Small darker spots, translucent too, break up the even tint without hiding what lies below.
    for (int i = 0; i < 300; ++i)
        x.c.circle(x.dice.range(0, x.w), x.dice.range(0, x.h), x.dice.range(1.5f, 3),
                   withAlpha(darker(x.col, 0.3f), 0.35f));
}

// Track bars of the capsule maze (size, centre, rotation clockwise), as laid out by the game.
struct Bar {
    float w, h, x, y, rotation;
};
// Centres count y upwards from the design's lower left corner; maze turns them over when it draws.
constexpr std::array<Bar, 36> kMazeBars{{
    {270, 30, 122, 730, -37}, {270, 30, 480, 254, -37}, {270, 30, 524, 162, -37},
    {220, 30, 510, 744, 30},  {30, 180, 586, 428, 0},   {10, 200, 498, 492, -10},
    {30, 130, 132, 490, 0},   {180, 30, 150, 252, 40},  {190, 30, 104, 184, 40},
    {30, 130, 44, 456, 0},    {250, 30, 306, 706, -5},  {210, 30, 318, 806, 0},
    {170, 30, 132, 632, -47}, {170, 30, 488, 660, 40},  {240, 30, 298, 96, 10},
    {180, 30, 284, 184, 8},   {180, 30, 314, 626, 0},   {30, 210, 180, 338, -40},
    {170, 30, 322, 262, 0},   {170, 30, 458, 328, -50}, {80, 30, 442, 608, 25},
    {140, 30, 184, 586, -40}, {30, 75, 62, 544, 15},    {30, 100, 572, 564, -15},
    {30, 100, 64, 348, -15},  {30, 130, 22, 582, -10},  {30, 150, 36, 316, 5},
    {30, 150, 594, 612, 10},  {30, 80, 288, 224, 19},   {30, 80, 460, 638, 19},
    {30, 90, 156, 610, 0},    {30, 80, 350, 756, 19},   {30, 90, 296, 762, 0},
    {30, 80, 356, 134, 19},   {30, 90, 248, 136, 0},    {30, 80, 306, 146, 19},
}};

// The first pass draws every bar 10 pixels larger in the full colour, and the second lays the pale
// inside over them, leaving 5 pixels of wall. With two passes, crossing bars open into each other
// instead of being closed by walls. On a canvas 900 high, a bar at y 730 is drawn at row 170.
void maze(Ctx& x) {
    // The picture's lower-left corner lies at design point (0, 0): image y = height - y.
    for (int pass = 0; pass < 2; ++pass)
        for (const Bar& b : kMazeBars)
            x.c.turnedRect(b.x, x.h - b.y, b.w + (pass ? 0.0f : 10.0f), b.h + (pass ? 0.0f : 10.0f),
                           b.rotation, 15, pass ? withAlpha(lighter(x.col, 0.6f), 0.55f) : x.col);
}

void card(Ctx& x) {
    rimmedRoundRect(x.c, 0, 0, x.w, x.h, 12, {0.98f, 0.97f, 0.92f, 1}, 4);
    float cx = x.w / 2, cy = x.h * 0.5f;
    x.c.circle(cx, cy, x.w * 0.26f, kSkin);
    bool longHair = x.e.has("long");
    int n = styleNumber(x.e);
    // The hair's circle is wider than the face, 0.3 against 0.26 of the width, and is cut a little
    // above the centre, so it frames the forehead and leaves the face free.
    x.c.shape(
        0, 0, x.w, x.h,
        [&](Point p) { return capSdf(p, cx, cy, x.w * 0.3f, x.w * 0.3f, cy - x.w * 0.05f); },
        x.col);
    // As in hairlong, an odd style number has the longer side locks, so that card and hair agree.
    if (longHair) {
        x.c.roundRect(cx - x.w * 0.34f, cy - 8, cx - x.w * 0.22f,
                      cy + x.h * (n % 2 ? 0.38f : 0.28f), 6, x.col);
        x.c.roundRect(cx + x.w * 0.22f, cy - 8, cx + x.w * 0.34f,
                      cy + x.h * (n % 2 ? 0.38f : 0.28f), 6, x.col);
    } else if (n % 3 == 0) {
        // Short styles divisible by 3 get spikes, as in haircap. Four of them, 16 pixels wide and
        // 16 apart, stand side by side from cx - 32 to cx + 32.
        for (int i = 0; i < 4; ++i)
            x.c.polygon({{cx - 24 + 16.0f * float(i) - 8, cy - 22},
                         {cx - 24 + 16.0f * float(i) + 8, cy - 22},
                         {cx - 24 + 16.0f * float(i), cy - 44}},
                        x.col);
    }
    x.c.text(x.fonts, x.e.label, x.w * 0.82f, x.h * 0.86f, 30, 24, kInk, false);
}

// ---- particle textures (white, tinted by the emitter)

void sparkle(Ctx& x) {
    // Used as the centre on both axes, so the picture should be square. The star alternates
    // between points at the edges and a waist 4 pixels from the centre.
    float c = x.w / 2;
    x.c.polygon({{c, 0},
                 {c + 4, c - 4},
                 {x.w, c},
                 {c + 4, c + 4},
                 {c, x.h},
                 {c - 4, c + 4},
                 {0, c},
                 {c - 4, c - 4}},
                withAlpha(x.col, 0.9f));
    x.c.circle(c, c, 5, x.col);
}

void droplet(Ctx& x) {
    x.c.ellipse(x.w / 2, x.h / 2, x.w * 0.3f, x.h * 0.45f, withAlpha(x.col, 0.9f));
}

void puff(Ctx& x) {
    for (int y = 0; y < int(x.h); ++y)
        for (int i = 0; i < int(x.w); ++i) {
            // The distance is divided by half the width on both axes, so the puff stays round.
            float d = std::hypot(float(i) + 0.5f - x.w / 2, float(y) + 0.5f - x.h / 2) / (x.w / 2);
            // Fades from 0.8 at the centre to 0 at the edge, with 0.2 halfway, so unlike glow it
            // needs no cap.
            if (d < 1) x.c.blend(i, y, x.col, 0.8f * (1 - d) * (1 - d));
        }
}

// Ties the word used in the manifest's look column to the function that draws it.
struct StyleEntry {
    const char* name;
    Style draw;
};
// The count must match the rows exactly: extra rows do not compile, and missing ones would leave
// null names for findStyle to compare. The word "static" has a function of another name because it
// is a C++ keyword.
constexpr std::array<StyleEntry, 69> kStyles{{
    {"backdrop", backdrop},
    {"panel", panel},
    {"button", button},
    {"round", round},
    {"arrow", arrow},
    {"digit", digit},
    {"cloud", cloud},
    {"figure", figure},
    {"portrait", portrait},
    {"tv", tv},
    {"face", face},
    {"eyes", eyes},
    {"haircap", haircap},
    {"hairlong", hairlong},
    {"tuft", tuft},
    {"hairlock", hairlock},
    {"strands", strands},
    {"strand", strand},
    {"patch", patch},
    {"blob", blob},
    {"flakes", flakes},
    {"blister", blister},
    {"splat", splat},
    {"dots", dots},
    {"strip", strip},
    {"stroke", stroke},
    {"bug", bug},
    {"germ", germ},
    {"cell", cell},
    {"speck", speck},
    {"scissors", scissors},
    {"syringe", syringe},
    {"injector", injector},
    {"pen", pen},
    {"cap", cap},
    {"stand", stand},
    {"clipper", clipper},
    {"picker", picker},
    {"tweezers", tweezers},
    {"cutter", cutter},
    {"tube", tube},
    {"shower", shower},
    {"hand", hand},
    {"soap", soap},
    {"bubble", bubble},
    {"roll", roll},
    {"bottle", bottle},
    {"drop", drop},
    {"pill", pill},
    {"ring", ring},
    {"bowl", bowl},
    {"screen", screen},
    {"static", tvStatic},
    {"gun", gun},
    {"claw", claw},
    {"wheel", wheel},
    {"finger", finger},
    {"glow", glow},
    {"ball", ball},
    {"shot", shot},
    {"vacuum", vacuum},
    {"closeup", closeup},
    {"machineview", machineview},
    {"skin", skin},
    {"maze", maze},
    {"card", card},
    {"sparkle", sparkle},
    {"droplet", droplet},
    {"puff", puff},
}};

// Compares whole names, upper and lower case included, and returns null when none matches, which
// drawPicture reports as an error.
Style findStyle(const std::string& name) {
    for (const auto& s : kStyles)
        if (name == s.name) return s.draw;
    return nullptr;
}

}  // namespace

// Brings channels from 0-255 to 0-1, so 51 becomes 0.2. Alpha is already in that range and passes
// through.
Rgba toRgba(Colour c, float alpha) {
    return {float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, alpha};
}

// The single entry point. `frame` counts from 0, so the last is frameCount - 1. An unknown look
// returns false with the manifest line in `error`, before anything is drawn on the canvas.
bool drawPicture(const Entry& entry, int frame, int frameCount, TextRenderer& fonts, Canvas& canvas,
                 std::string& error) {
    Style style = findStyle(entry.style);
    if (!style) {
        error = "line " + std::to_string(entry.line) + ": unknown look '" + entry.style + "'";
        return false;
    }
    // The values are matched to Ctx's fields by position, so the order here must follow the
    // declaration.
    Ctx ctx{canvas,
            entry,
            fonts,
            frame,
            frameCount,
            Dice(entry.path),
            toRgba(entry.colour),
            float(canvas.width()),
            float(canvas.height())};
    style(ctx);
    return true;
}

}  // namespace assetgen
