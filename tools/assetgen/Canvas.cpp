/*
 * Paints shapes, text and other canvases into a buffer of float colours with straight alpha,
 * meaning the colour is not multiplied by it. Each shape method describes itself as a signed
 * distance function with a bounding box and passes both to shape(), which turns the distance at
 * each pixel centre into coverage. Text and draw() work from existing pixels instead, and all of
 * these end in blend(), which composites and drops whatever falls outside. fill() and
 * verticalGradient() overwrite pixels directly. Values become bytes only in savePng().
 */
#include "tools/assetgen/Canvas.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace assetgen {
namespace {

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Projects p onto the segment and clamps the position to its ends, so beyond an end the distance
// is measured to that end. From (0,0) to (10,0), the point (13,4) gives t = 1.3, clamped to 1, and
// a distance of 5. A segment of no length counts as the point a.
float segmentDistance(Point p, Point a, Point b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2) : 0;
    float ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Takes the point relative to the box centre, with half sizes hx and hy. The box is shrunk by
// radius, the distance to that inner box is taken, and radius is subtracted, which rounds the
// corners. With half sizes 10 and radius 2, the point (13,0) gives 5 - 2 = 3, and the centre gives
// -8 - 2 = -10.
float boxDistance(float px, float py, float hx, float hy, float radius) {
    float qx = std::fabs(px) - hx + radius, qy = std::fabs(py) - hy + radius;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

}  // namespace

// Alpha is mixed like the colours, and t is not clamped. lighter() and darker() pass a target with
// the same alpha, so they leave it unchanged.
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
Rgba lighter(Rgba c, float t) {
    return mix(c, {1, 1, 1, c.a}, t);
}
Rgba darker(Rgba c, float t) {
    return mix(c, {0, 0, 0, c.a}, t);
}
Rgba withAlpha(Rgba c, float a) {
    return {c.r, c.g, c.b, a};
}

TextRenderer::TextRenderer(std::string fontFile) : file_(std::move(fontFile)) {}

// SDL_ttf has to be still running here, so a renderer must be destroyed before TTF_Quit.
TextRenderer::~TextRenderer() {
    for (auto& f : fonts_) TTF_CloseFont(f.second);
}

// The renderer keeps ownership, so callers must not close the font. A failed open is not stored
// and is tried again at the next request.
_TTF_Font* TextRenderer::font(int points) {
    for (auto& f : fonts_)
        if (f.first == points) return f.second;
    TTF_Font* f = TTF_OpenFont(file_.c_str(), points);
    if (f) fonts_.emplace_back(points, f);
    return f;
}

Canvas::Canvas(int width, int height)
    : w_(width), h_(height), px_(size_t(width) * size_t(height), Rgba{0, 0, 0, 0}) {}

void Canvas::fill(Rgba c) {
    std::fill(px_.begin(), px_.end(), c);
}

void Canvas::verticalGradient(Rgba top, Rgba bottom) {
    for (int y = 0; y < h_; ++y) {
        // A canvas one row high takes the top colour; without the test it would divide by zero.
        Rgba c = mix(top, bottom, h_ > 1 ? float(y) / float(h_ - 1) : 0);
        for (int x = 0; x < w_; ++x) px_[size_t(y) * size_t(w_) + size_t(x)] = c;
    }
}

// Source over for straight alpha: each colour is weighted by its own alpha, then divided by the
// resulting alpha. White at alpha 0.5 over opaque black gives opaque mid grey; over an empty pixel
// it stays white at alpha 0.5.
void Canvas::blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float sa = c.a * coverage;
    if (sa <= 0) return;
    Rgba& d = px_[size_t(y) * size_t(w_) + size_t(x)];
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    // Written last, because the three colour lines above need the old alpha.
    d.a = oa;
}

void Canvas::shape(float x0, float y0, float x1, float y1, const std::function<float(Point)>& sdf,
                   Rgba c) {
    // The box grows by a pixel on each side to leave room for the soft edge and is then cut to the
    // canvas, so a shape wholly outside runs no loop.
    int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    int ix1 = std::min(w_, int(std::ceil(x1)) + 1), iy1 = std::min(h_, int(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Sampled at the pixel centre: a distance of -0.5 or less gives full coverage, 0 gives
            // half, and 0.5 or more gives none.
            float d = sdf({float(x) + 0.5f, float(y) + 0.5f});
            blend(x, y, c, clamp01(0.5f - d));
        }
}

void Canvas::ellipse(float cx, float cy, float rx, float ry, Rgba c) {
    // The distance is exact for a circle and an estimate for other ellipses. With radii 20 and 10,
    // a point one pixel beyond the long end gives (1.05 - 1) * 10 = 0.5, so the edge there is
    // softer.
    float m = std::min(rx, ry);
    shape(
        cx - rx, cy - ry, cx + rx, cy + ry,
        [=](Point p) {
            float k = std::hypot((p.x - cx) / rx, (p.y - cy) / ry);
            return (k - 1) * m;
        },
        c);
}

void Canvas::roundRect(float x0, float y0, float x1, float y1, float radius, Rgba c) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
    // A radius above half the shorter side would turn the inner box inside out; capped, it gives
    // fully round ends.
    radius = std::min({radius, hx, hy});
    shape(
        x0, y0, x1, y1, [=](Point p) { return boxDistance(p.x - cx, p.y - cy, hx, hy, radius); },
        c);
}

void Canvas::turnedRect(float cx, float cy, float w, float h, float degrees, float radius, Rgba c) {
    float a = degrees * std::numbers::pi_v<float> / 180.0f, ca = std::cos(a), sa = std::sin(a);
    // Half the diagonal covers the rectangle at any angle.
    float ext = std::hypot(w, h) / 2 + 1;
    radius = std::min({radius, w / 2, h / 2});
    shape(
        cx - ext, cy - ext, cx + ext, cy + ext,
        [=](Point p) {
            float dx = p.x - cx, dy = p.y - cy;
            // Turns the pixel back into the rectangle's own axes. At 90 degrees u equals dy, so
            // the width runs down the canvas.
            float u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
            return boxDistance(u, v, w / 2, h / 2, radius);
        },
        c);
}

void Canvas::line(float x0, float y0, float x1, float y1, float width, Rgba c) {
    // Half the width is taken off the distance to the segment, which also rounds the ends; a line
    // of no length becomes a dot.
    float r = width / 2;
    shape(
        std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
        [=](Point p) {
            return segmentDistance(p, {x0, y0}, {x1, y1}) - r;
        },
        c);
}

void Canvas::ring(float cx, float cy, float r, float width, Rgba c) {
    // The radius is the middle of the band: radius 10 and width 4 paint from 8 to 12. The box is a
    // little larger than needed.
    float e = r + width;
    shape(
        cx - e, cy - e, cx + e, cy + e,
        [=](Point p) { return std::fabs(std::hypot(p.x - cx, p.y - cy) - r) - width / 2; }, c);
}

void Canvas::polygon(const std::vector<Point>& pts, Rgba c) {
    if (pts.size() < 3) return;
    float x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (auto p : pts) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    shape(
        x0, y0, x1, y1,
        [&pts](Point p) {
            bool inside = false;
            float best = 1e9f;
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                Point a = pts[i], b = pts[j];
                // Even-odd test: each edge crossed to the right of the point flips inside. A level
                // edge never passes the first condition, so the division by b.y - a.y cannot be by
                // zero.
                if ((a.y > p.y) != (b.y > p.y) &&
                    p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                    inside = !inside;
                best = std::min(best, segmentDistance(p, a, b));
            }
            return inside ? -best : best;
        },
        c);
}

void Canvas::blitAlpha(const unsigned char* pixels, int pitch, int bpp, int alphaIndex, int sw,
                       int sh, int x, int y, Rgba c) {
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sw; ++i) {
            // Only the alpha byte is read, as coverage for the colour c. Rows are found through
            // pitch, which may be larger than the width of the pixels.
            unsigned char a = pixels[size_t(j) * size_t(pitch) + size_t(i * bpp + alphaIndex)];
            if (a) blend(x + i, y + j, c, float(a) / 255.0f);
        }
}

void Canvas::text(TextRenderer& fonts, const std::string& s, float cx, float cy, float maxWidth,
                  float maxHeight, Rgba c, bool outline) {
    if (s.empty()) return;
    int points = std::max(6, int(maxHeight * 0.75f));
    TTF_Font* font = nullptr;
    int tw = 0, th = 0;
    // Shrinks by a tenth until the text fits: a maxHeight of 54 starts at 40 points, then 36, 32,
    // 28. After 6 comes 5, which ends the loop, and text that does not fit even at 6 points is not
    // drawn.
    for (; points >= 6; points = points * 9 / 10) {
        font = fonts.font(points);
        if (!font || TTF_SizeUTF8(font, s.c_str(), &tw, &th) != 0) return;
        if (float(tw) <= maxWidth && float(th) <= maxHeight * 1.3f) break;
    }
    if (points < 6 || !font) return;
    SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!glyphs) return;
    // This format stores the bytes as red, green, blue, alpha on every platform, which is why
    // alpha is read at index 3 below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(glyphs);
    if (!rgba) return;
    int x = int(std::lround(cx - float(rgba->w) / 2)),
        y = int(std::lround(cy - float(rgba->h) / 2));
    auto* p = static_cast<const unsigned char*>(rgba->pixels);
    if (outline) {
        int o = std::max(1, points / 14);
        Rgba dark = withAlpha(darker(c, 0.8f), 0.8f);
        // Steps of o visit -o, 0 and o, giving eight shifted dark copies around the centre; at 40
        // points o is 2. They are painted first, so the letters cover their inner parts.
        for (int dy = -o; dy <= o; dy += o)
            for (int dx = -o; dx <= o; dx += o)
                if (dx || dy)
                    blitAlpha(p, rgba->pitch, 4, 3, rgba->w, rgba->h, x + dx, y + dy, dark);
    }
    blitAlpha(p, rgba->pitch, 4, 3, rgba->w, rgba->h, x, y, c);
    SDL_FreeSurface(rgba);
}

void Canvas::draw(const Canvas& other, int x, int y) {
    for (int j = 0; j < other.h_; ++j)
        for (int i = 0; i < other.w_; ++i) blend(x + i, y + j, other.at(i, j), 1);
}

bool Canvas::savePng(const std::string& path, std::string& error) const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = path + ": " + SDL_GetError();
        return false;
    }
    auto* out = static_cast<unsigned char*>(s->pixels);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            Rgba c = at(x, y);
            unsigned char* d = out + size_t(y) * size_t(s->pitch) + size_t(x) * 4;
            // Clamped before the conversion, as a value outside 0 to 1 would wrap in a byte; 0.5
            // rounds to 128.
            d[0] = static_cast<unsigned char>(std::lround(clamp01(c.r) * 255));
            d[1] = static_cast<unsigned char>(std::lround(clamp01(c.g) * 255));
            d[2] = static_cast<unsigned char>(std::lround(clamp01(c.b) * 255));
            d[3] = static_cast<unsigned char>(std::lround(clamp01(c.a) * 255));
        }
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) error = path + ": " + IMG_GetError();
    SDL_FreeSurface(s);
    return ok;
}

// Each byte of the text changes the state, so equal texts give equal sequences on every run. Zero
// is replaced because the shifts in next() could never leave it.
Dice::Dice(const std::string& seedText) : state_(1469598103934665603ull) {
    for (unsigned char ch : seedText) state_ = (state_ ^ ch) * 1099511628211ull;
    if (!state_) state_ = 1;
}

float Dice::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // The top 24 bits fit a float exactly, so the largest result stays just below 1.
    return float(state_ >> 40) / float(1ull << 24);
}

}  // namespace assetgen
