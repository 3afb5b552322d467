#include "engine/render/SpanBlend.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::spans {
namespace {

// x / 255 rounded down, exact for 0 <= x <= 65534 (every product of two channels).
inline uint32_t div255(uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

struct Mod {
    uint32_t r, g, b, a;
};

inline uint32_t blendOne(uint32_t s, uint32_t d, Mod m) {
    const uint32_t sa = div255((s >> 24) * m.a), ia = 255 - sa;
    const uint32_t r = div255(div255(((s >> 16) & 255) * m.r) * sa);
    const uint32_t g = div255(div255(((s >> 8) & 255) * m.g) * sa);
    const uint32_t b = div255(div255((s & 255) * m.b) * sa);
    return (sa + div255(ia * (d >> 24))) << 24 | (r + div255(ia * ((d >> 16) & 255))) << 16 |
           (g + div255(ia * ((d >> 8) & 255))) << 8 | (b + div255(ia * (d & 255)));
}

inline uint32_t addOne(uint32_t s, uint32_t d, Mod m) {
    const uint32_t sa = div255((s >> 24) * m.a);
    const uint32_t r =
        std::min(255u, div255(div255(((s >> 16) & 255) * m.r) * sa) + ((d >> 16) & 255));
    const uint32_t g =
        std::min(255u, div255(div255(((s >> 8) & 255) * m.g) * sa) + ((d >> 8) & 255));
    const uint32_t b = std::min(255u, div255(div255((s & 255) * m.b) * sa) + (d & 255));
    return (d & 0xff000000u) | r << 16 | g << 8 | b;
}

// SDL's fast loop for an unmodulated blend (see the header).
inline uint32_t overOne(uint32_t s, uint32_t d) {
    const uint32_t a = s >> 24, ia = 255 - a;
    if (a == 0) return d;
    if (a == 255) return s;
    auto channel = [&](int shift) {
        return (((s >> shift) & 255) * a >> 8) + (((d >> shift) & 255) * ia >> 8);
    };
    const uint32_t alpha = (a * 255 >> 8) + ((d >> 24) * ia >> 8);
    return alpha << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

// The source pixels of a row: gathered through a column table, or one after another.
struct Gathered {
    const uint32_t* src;
    const uint32_t* cols;
    uint32_t operator[](int i) const { return src[cols[i]]; }
};
struct Contiguous {
    const uint32_t* src;
    uint32_t operator[](int i) const { return src[i]; }
};

template <Mode M>
inline uint32_t one(uint32_t s, uint32_t d, Mod m) {
    if constexpr (M == Mode::Blend) return blendOne(s, d, m);
    return addOne(s, d, m);
}

#if defined(__SSE2__)
// Two pixels at a time, a channel in each 16-bit lane; the same sums as blendOne / addOne.
inline __m128i div255(__m128i x) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}

const __m128i kAlphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);

// Each pixel's alpha in its four lanes.
inline __m128i alphas(__m128i px) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xff), 0xff);
}

// Two pixels, a channel in each 16-bit lane.
template <Mode M>
inline __m128i pair(__m128i s, __m128i d, __m128i mod) {
    const __m128i c255 = _mm_set1_epi16(255);
    __m128i t = div255(_mm_mullo_epi16(s, mod));
    __m128i sa = alphas(t);
    // Colours times their alpha; the alpha lane times 255 keeps it.
    __m128i by = _mm_or_si128(_mm_andnot_si128(kAlphaLanes, sa), _mm_and_si128(kAlphaLanes, c255));
    __m128i c = div255(_mm_mullo_epi16(t, by));
    if constexpr (M == Mode::Blend)
        return _mm_add_epi16(c, div255(_mm_mullo_epi16(_mm_sub_epi16(c255, sa), d)));
    return _mm_or_si128(_mm_andnot_si128(kAlphaLanes, _mm_min_epi16(_mm_add_epi16(c, d), c255)),
                        _mm_and_si128(kAlphaLanes, d));
}

// Two pixels by overOne's sums but for its two ends (the caller picks those).
inline __m128i overPair(__m128i s, __m128i d) {
    const __m128i c255 = _mm_set1_epi16(255);
    __m128i a = alphas(s);
    __m128i by = _mm_or_si128(_mm_andnot_si128(kAlphaLanes, a), _mm_and_si128(kAlphaLanes, c255));
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, by), 8),
                         _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(c255, a)), 8));
}

template <class Source>
inline __m128i four(const Source& src, int x) {
    return _mm_setr_epi32(int(src[x]), int(src[x + 1]), int(src[x + 2]), int(src[x + 3]));
}

template <Mode M, class Source>
void row(uint32_t* dst, const Source& src, int n, Mod m) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod = _mm_setr_epi16(short(m.b), short(m.g), short(m.r), short(m.a), short(m.b),
                                       short(m.g), short(m.r), short(m.a));
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        __m128i s = four(src, x);
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        __m128i lo = pair<M>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), mod);
        __m128i hi = pair<M>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), mod);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
    }
    for (; x < n; ++x) dst[x] = one<M>(src[x], dst[x], m);
}

template <class Source>
void overRow(uint32_t* dst, const Source& src, int n) {
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        __m128i s = four(src, x);
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        __m128i lo = overPair(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        __m128i hi = overPair(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        __m128i mixed = _mm_packus_epi16(lo, hi);
        __m128i a = _mm_srli_epi32(s, 24);
        __m128i full = _mm_cmpeq_epi32(a, _mm_set1_epi32(255)), none = _mm_cmpeq_epi32(a, zero);
        mixed = _mm_or_si128(_mm_and_si128(full, s), _mm_andnot_si128(full, mixed));
        mixed = _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), mixed);
    }
    for (; x < n; ++x) dst[x] = overOne(src[x], dst[x]);
}
#else
template <Mode M, class Source>
void row(uint32_t* dst, const Source& src, int n, Mod m) {
    for (int x = 0; x < n; ++x) dst[x] = one<M>(src[x], dst[x], m);
}

template <class Source>
void overRow(uint32_t* dst, const Source& src, int n) {
    for (int x = 0; x < n; ++x) dst[x] = overOne(src[x], dst[x]);
}
#endif

// The source position of destination step i of `steps` over `length` source pixels.
inline int sample(int i, int length, int steps) {
    const uint32_t step = (uint32_t(length) << 16) / uint32_t(steps);
    return int((step / 2 + uint32_t(i) * step) >> 16);
}

// The copy's destination clipped, and the source column of each of its pixels.
struct Spans {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const uint32_t* cols = nullptr;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Spans spansOf(const Copy& c) {
    Spans s{std::max(c.dest.x, c.clip.x), std::min(c.dest.x + c.dest.w, c.clip.x + c.clip.w),
            std::max(c.dest.y, c.clip.y), std::min(c.dest.y + c.dest.h, c.clip.y + c.clip.h)};
    if (s.empty()) return s;
    // Kept between copies: a frame makes hundreds of small ones.
    static thread_local std::vector<uint32_t> cols;
    cols.resize(std::size_t(s.x1 - s.x0));
    for (int x = s.x0; x < s.x1; ++x)
        cols[std::size_t(x - s.x0)] =
            uint32_t(c.source.x + sample(x - c.dest.x, c.source.w, c.dest.w));
    s.cols = cols.data();
    return s;
}

const uint32_t* sourceRow(const Copy& c, int y, const uint32_t* source, int sourcePitch) {
    const int sy = c.source.y + sample(y - c.dest.y, c.source.h, c.dest.h);
    return source + std::ptrdiff_t(sy) * sourcePitch;
}

// A row's pixels that show: those whose alpha the fade leaves above 0.
struct Shown {
    int first = 0, last = 0;
};

template <class Source>
Shown shownOf(const Source& src, int n, uint32_t fade) {
    auto clear = [&](int i) { return (src[i] >> 24) * fade < 255; };
    Shown s{0, n};
    while (s.first < s.last && clear(s.first)) ++s.first;
    while (s.last > s.first && clear(s.last - 1)) --s.last;
    return s;
}

// SDL's box around a w x h rectangle turned about (cx, cy), through the turned centres of its
// corner pixels, in whole pixels from the rectangle's top-left; and the turn's sine (negated:
// SDL turns clockwise) and cosine, and the centre, in 16.16.
struct TurnPlan {
    int x = 0, y = 0, w = 0, h = 0;
    int sine = 0, cosine = 0, cx = 0, cy = 0;
};

TurnPlan planOf(int w, int h, double degrees, double cx, double cy) {
    const double radians = degrees * (std::numbers::pi / 180.0);
    const double sn = std::sin(radians), cs = std::cos(radians);
    const double corners[4][2] = {{0.5, 0.5}, {w - 0.5, 0.5}, {0.5, h - 0.5}, {w - 0.5, h - 0.5}};
    double x0 = std::numeric_limits<double>::max(), x1 = -x0, y0 = x0, y1 = x1;
    for (const auto& corner : corners) {
        const double x = corner[0] - cx, y = corner[1] - cy;
        const double tx = (cs * x - sn * y) + cx, ty = (sn * x + cs * y) + cy;
        x0 = std::min(x0, tx);
        x1 = std::max(x1, tx);
        y0 = std::min(y0, ty);
        y1 = std::max(y1, ty);
    }
    TurnPlan p;
    p.x = int(std::floor(x0));
    p.y = int(std::floor(y0));
    p.w = int(std::ceil(x1)) - p.x;
    p.h = int(std::ceil(y1)) - p.y;
    p.sine = int(-sn * 65536.0);
    p.cosine = int(cs * 65536.0);
    p.cx = int(cx * 65536.0);
    p.cy = int(cy * 65536.0);
    return p;
}

template <class Source>
void blendRow(uint32_t* dst, const Source& src, int n, const Copy& c) {
    const Mod m{c.r, c.g, c.b, c.a};
    if (c.mode == Mode::Add)
        row<Mode::Add>(dst, src, n, m);
    else if ((c.r & c.g & c.b & c.a) == 255)
        overRow(dst, src, n);
    else
        row<Mode::Blend>(dst, src, n, m);
}

}  // namespace

void draw(Pixels target, const uint32_t* source, int sourcePitch, const Copy& c) {
    const Spans s = spansOf(c);
    if (s.empty()) return;
    const Mod m{c.r, c.g, c.b, c.a};
    for (int y = s.y0; y < s.y1; ++y) {
        const uint32_t* src = sourceRow(c, y, source, sourcePitch);
        // A pixel whose alpha the fade takes to 0 leaves the target as it is: the row's clear
        // ends are not blended.
        const Shown shown = shownOf(Gathered{src, s.cols}, s.x1 - s.x0, m.a);
        if (shown.first == shown.last) continue;
        uint32_t* dst = target.data + std::ptrdiff_t(y) * target.pitch + s.x0 + shown.first;
        const Gathered from{src, s.cols + shown.first};
        if (c.mode == Mode::Blend)
            row<Mode::Blend>(dst, from, shown.last - shown.first, m);
        else
            row<Mode::Add>(dst, from, shown.last - shown.first, m);
    }
}

void stretch(Pixels target, const uint32_t* source, int sourcePitch, const Copy& c) {
    const Spans s = spansOf(c);
    if (s.empty()) return;
    const int n = s.x1 - s.x0;
    for (int y = s.y0; y < s.y1; ++y) {
        const uint32_t* src = sourceRow(c, y, source, sourcePitch);
        uint32_t* dst = target.data + std::ptrdiff_t(y) * target.pitch + s.x0;
        for (int i = 0; i < n; ++i) dst[i] = src[s.cols[i]];
    }
}

namespace {

// Where steps i = 0, 1, ... of a 16.16 position from `at` by `step` land in whole pixels
// lo <= p < hi: i from `first` up to `last`, excluded.
struct Steps {
    int64_t first = 0, last = 0;
};

Steps stepsWithin(int at, int step, int lo, int hi) {
    const int64_t a = int64_t(lo) << 16, b = (int64_t(hi) << 16) - 1;
    if (step == 0) return at >= a && at <= b ? Steps{0, std::numeric_limits<int>::max()} : Steps{};
    // The steps inside are one run: its ends come from a division in doubles, then exact by
    // stepping (a frame finds thousands of these; an integer division each would show).
    const int64_t enter = step > 0 ? a : b, leave = step > 0 ? b : a;
    auto before = [&](int64_t i) {
        const int64_t p = at + i * step;
        return step > 0 ? p < a : p > b;
    };
    auto after = [&](int64_t i) {
        const int64_t p = at + i * step;
        return step > 0 ? p > b : p < a;
    };
    Steps s{int64_t(std::ceil(double(enter - at) / step)),
            int64_t(std::floor(double(leave - at) / step)) + 1};
    while (before(s.first)) ++s.first;
    while (!before(s.first - 1)) --s.first;
    while (after(s.last - 1)) --s.last;
    while (!after(s.last)) ++s.last;
    return s;
}

// The first and last (excluded) of a table's entries that fall within [lo, hi); the table
// runs up or down.
Steps entriesWithin(const std::vector<int>& table, int lo, int hi) {
    auto outside = [&](int64_t i) {
        const int entry = table[std::size_t(i)];
        return entry < lo || entry >= hi;
    };
    Steps s{0, int64_t(table.size())};
    while (s.first < s.last && outside(s.first)) ++s.first;
    while (s.last > s.first && outside(s.last - 1)) --s.last;
    return s;
}

}  // namespace

bool turn(Pixels target, const uint32_t* source, int sourcePitch, const Turn& t) {
    const double quarters = t.degrees / 90;
    if (double(int(quarters)) == quarters) return false;
    const Copy& c = t.copy;
    const int w = c.dest.w, h = c.dest.h;
    const TurnPlan p = planOf(w, h, t.degrees, t.centreX, t.centreY);
    const int left = c.dest.x + p.x, top = c.dest.y + p.y;
    const int x0 = std::max(left, c.clip.x), x1 = std::min(left + p.w, c.clip.x + c.clip.w);
    const int y0 = std::max(top, c.clip.y), y1 = std::min(top + p.h, c.clip.y + c.clip.h);
    if (x0 >= x1 || y0 >= y1) return true;
    // Where each pixel of the stretched (and mirrored) picture lies in the source, and which
    // of them can show; kept between copies.
    static thread_local std::vector<int> cols, rows;
    static thread_local std::vector<uint32_t> turned;
    cols.resize(std::size_t(w));
    rows.resize(std::size_t(h));
    for (int x = 0; x < w; ++x)
        cols[std::size_t(x)] = c.source.x + sample(t.mirror ? w - 1 - x : x, c.source.w, w);
    for (int y = 0; y < h; ++y) rows[std::size_t(y)] = c.source.y + sample(y, c.source.h, h);
    const Box shows = t.shows.w > 0 && t.shows.h > 0 ? t.shows : c.source;
    const Steps across = entriesWithin(cols, shows.x, shows.x + shows.w);
    const Steps down = entriesWithin(rows, shows.y, shows.y + shows.h);
    if (across.first >= across.last || down.first >= down.last) return true;
    for (int ty = y0; ty < y1; ++ty) {
        // The source position of the box row's first pixel, as SDL finds it, then stepped.
        const double sx = p.x + 0.5 - double(t.centreX);
        const double sy = p.y + (ty - top) + 0.5 - double(t.centreY);
        const int u = int((p.cosine * sx - p.sine * sy) + p.cx - 32768);
        const int v = int((p.sine * sx + p.cosine * sy) + p.cy - 32768);
        // The row's steps that land inside what shows, and inside the clip.
        const Steps along = stepsWithin(u, p.cosine, int(across.first), int(across.last));
        const Steps over = stepsWithin(v, p.sine, int(down.first), int(down.last));
        const int64_t first = std::max({along.first, over.first, int64_t(x0 - left)});
        const int64_t last = std::min({along.last, over.last, int64_t(x1 - left)});
        if (first >= last) continue;
        const int n = int(last - first);
        turned.resize(std::size_t(n));
        int su = u + int(first) * p.cosine, sv = v + int(first) * p.sine;
        for (int i = 0; i < n; ++i, su += p.cosine, sv += p.sine)
            turned[std::size_t(i)] =
                source[std::ptrdiff_t(rows[std::size_t(sv >> 16)]) * sourcePitch +
                       cols[std::size_t(su >> 16)]];
        const Shown shown = shownOf(Contiguous{turned.data()}, n, c.a);
        if (shown.first == shown.last) continue;
        blendRow(target.data + std::ptrdiff_t(ty) * target.pitch + left + int(first) + shown.first,
                 Contiguous{turned.data() + shown.first}, shown.last - shown.first, c);
    }
    return true;
}

}  // namespace eng::spans
