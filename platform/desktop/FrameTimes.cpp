/*
 * Measures what each frame costs to draw and writes it out as lines of text. FrameClock wraps a
 * renderer: it forwards every call, times the span from beginFrame to endFrame and, on request,
 * adds up the pixels covered, keeping its own stack of clips in target pixels. The totals gather
 * in `drawn_` until take() hands them over and resets them. FrameTimes turns such totals into one
 * line a frame and stops writing after the first failure.
 */
#include "platform/desktop/FrameTimes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/render/SdlRenderer.h"

namespace desktop {
namespace {

using Polygon = std::vector<eng::Vec2>;

// One edge of the clip (Sutherland-Hodgman): keeps the part of `in` on the inside of
// coordinate `axis` (0 x, 1 y) against `limit`, below it when `below`.
Polygon clipEdge(const Polygon& in, int axis, float limit, bool below) {
    auto coord = [axis](eng::Vec2 p) { return axis == 0 ? p.x : p.y; };
    auto inside = [&](eng::Vec2 p) { return below ? coord(p) <= limit : coord(p) >= limit; };
    Polygon out;
    // Walks the edges a to b, the last one closing back to the first point. A crossing edge adds
    // its cut point: from x 0 to x 10 with limit 4, t is 0.4 and the point lies at x 4. An empty
    // polygon stays empty.
    for (std::size_t i = 0; i < in.size(); ++i) {
        eng::Vec2 a = in[i], b = in[(i + 1) % in.size()];
        if (inside(a)) out.push_back(a);
        // Past this line the ends lie on different sides, so their coordinates differ and the
        // division below cannot be by zero.
        if (inside(a) == inside(b)) continue;
        float t = (limit - coord(a)) / (coord(b) - coord(a));
        out.push_back(a + (b - a) * t);
    }
    return out;
}

// The shoelace formula. Its sign depends on the winding, which a mirrored transform reverses,
// hence the absolute value.
double area(const Polygon& p) {
    double twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const eng::Vec2 &a = p[i], &b = p[(i + 1) % p.size()];
        twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return std::fabs(twice) / 2;
}

// Boxes that do not overlap intersect to one with negative extents. Each side is clamped on its
// own, as two negative sides would otherwise multiply to a positive area.
double boxArea(PixelBox b) {
    return double(std::max(0.0f, b.x1 - b.x0)) * double(std::max(0.0f, b.y1 - b.y0));
}

PixelBox intersect(PixelBox a, PixelBox b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

}  // namespace

// Area in target pixels of a transformed rectangle inside `clip`. Overlapping quads are counted
// once each by the callers, so the total includes overdraw and can exceed the target's size.
double coveredArea(eng::Size size, const eng::AffineTransform& m, PixelBox clip) {
    if (size.width <= 0 || size.height <= 0) return 0;
    const std::array<eng::Vec2, 4> corners = {m.apply({0, 0}), m.apply({size.width, 0}),
                                              m.apply({size.width, size.height}),
                                              m.apply({0, size.height})};
    if (m.b == 0 && m.c == 0) {  // upright: a box, the usual case
        // Opposite corners are sorted because a negative scale, such as the flipped y axis, swaps
        // them.
        PixelBox box{std::min(corners[0].x, corners[2].x), std::min(corners[0].y, corners[2].y),
                     std::max(corners[0].x, corners[2].x), std::max(corners[0].y, corners[2].y)};
        return boxArea(intersect(box, clip));
    }
    Polygon p(corners.begin(), corners.end());
    p = clipEdge(p, 0, clip.x0, false);
    p = clipEdge(p, 0, clip.x1, true);
    p = clipEdge(p, 1, clip.y0, false);
    p = clipEdge(p, 1, clip.y1, true);
    // Fewer than three points left means that nothing lies inside the clip.
    return p.size() < 3 ? 0 : area(p);
}

// ---- the clock ----

FrameClock::FrameClock(eng::SdlRenderer& inner, bool countPixels)
    : inner_(inner), countPixels_(countPixels) {}

void FrameClock::beginFrame() {
    // Read before the inner call, so the renderer's own start of frame is timed too.
    started_ = std::chrono::steady_clock::now();
    inner_.beginFrame();
    if (!countPixels_) return;
    // The renderer's own mapping: design space (y up) stretched over the whole target.
    float w = float(inner_.targetWidth()), h = float(inner_.targetHeight());
    eng::Size design = eng::Director::get().getWinSize();
    // Flips y: with a design of 640 by 960 on a target of 1280 by 1920, (0, 0) maps to (0, 1920)
    // and (640, 960) to (1280, 0).
    toTarget_ = eng::AffineTransform{w / design.width, 0, 0, -h / design.height, 0, h};
    // The whole target is the bottom clip. It is set anew each frame, so clips left over from the
    // last one are dropped.
    clips_.assign(1, PixelBox{0, 0, w, h});
}

void FrameClock::drawQuad(const eng::DrawQuad& q) {
    inner_.drawQuad(q);
    // Fully transparent quads are skipped by the renderer, so they cover nothing.
    if (countPixels_ && q.color.a != 0)
        drawn_.pixels += coveredArea(q.size, toTarget_ * q.transform, clips_.back());
}

void FrameClock::pushClip(const eng::Rect& designRect) {
    inner_.pushClip(designRect);
    if (!countPixels_) return;
    // Rounded to whole pixels as the renderer rounds it, inside the clip around it.
    eng::Rect r = toTarget_.apply(designRect);
    PixelBox box{float(std::lround(r.minX())), float(std::lround(r.minY())),
                 float(std::lround(r.maxX())), float(std::lround(r.maxY()))};
    // Storing the intersection means the top entry alone describes the visible area, however deep
    // the nesting.
    clips_.push_back(intersect(box, clips_.back()));
}

void FrameClock::popClip() {
    inner_.popClip();
    // The bottom entry is never popped, because drawing reads clips_.back() without a check.
    if (countPixels_ && clips_.size() > 1) clips_.pop_back();
}

void FrameClock::fillScreen(eng::Color4B color) {
    inner_.fillScreen(color);
    // A fill counts as the area of the current clip, not always the whole target.
    if (countPixels_ && color.a != 0) drawn_.pixels += boxArea(clips_.back());
}

void FrameClock::endFrame() {
    inner_.endFrame();
    if (countPixels_) drawn_.uploads += inner_.counts().uploads;
    drawn_.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

// Inside the frame, so its time counts as drawing.
void FrameClock::prepare(const eng::Texture& texture) {
    inner_.prepare(texture);
}

// Frames add to the totals, so figures for a single frame need a call after each endFrame.
FrameClock::Drawn FrameClock::take() {
    return std::exchange(drawn_, Drawn{});
}

// ---- the lines ----

std::unique_ptr<FrameTimes> FrameTimes::open(const std::string& path, bool pixels,
                                             std::string& error) {
    // Standard output is borrowed and must not be closed by the destructor, hence `owned` false.
    if (path == "-") return std::make_unique<FrameTimes>(stdout, false, pixels);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write the frame times '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FrameTimes>(f, true, pixels);
}

FrameTimes::FrameTimes(std::FILE* out, bool owned, bool pixels)
    : out_(out), owned_(owned), pixels_(pixels) {}

FrameTimes::~FrameTimes() {
    bool ok = std::fflush(out_) == 0;
    // The close comes first in the condition so that it runs even when the flush failed.
    if (owned_) ok = std::fclose(out_) == 0 && ok;
    if (!ok && !failed_) eng::logError("the frame times could not be written whole");
}

void FrameTimes::frame(unsigned long number, std::string_view screen, double updateSeconds,
                       FrameClock::Drawn drawn) {
    if (failed_) return;
    // Fields are separated by spaces, so an empty name becomes a dash and blanks inside one become
    // underscores, which keeps the columns countable.
    std::string name = screen.empty() ? std::string("-") : std::string(screen);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    char numbers[96];
    // Seconds become milliseconds with three decimals: 0.0042 is written as 4.200.
    int n = std::snprintf(numbers, sizeof numbers, " %.3f %.3f", updateSeconds * 1e3,
                          drawn.seconds * 1e3);
    std::string line = std::to_string(number) + " " + name + std::string(numbers, std::size_t(n));
    if (pixels_)
        line +=
            " " + std::to_string(std::llround(drawn.pixels)) + " " + std::to_string(drawn.uploads);
    line += "\n";
    // A file is flushed at the end; a reader on standard output gets each line as it comes.
    bool ok = std::fwrite(line.data(), 1, line.size(), out_) == line.size();
    if (ok && !owned_) ok = std::fflush(out_) == 0;
    if (!ok) {
        // Ends all later writing and also keeps the destructor from logging a second error.
        failed_ = true;
        eng::logError("the frame times cannot be written any more: %s", std::strerror(errno));
    }
}

}  // namespace desktop
